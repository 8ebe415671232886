#include "diagnostics/error_report.h"

#include "diagnostics/boundary.h"
#include "diagnostics/library_paths.h"
#include "platform/library.h"
#include "platform/text.h"

#include <oleauto.h>
#include <wrl/client.h>

using Microsoft::WRL::ComPtr;

namespace {

constexpr DWORD kTitleBits = 0xFFFF0000; // severity and facility

struct CTexts {
    std::optional<std::string> title;
    std::optional<std::string> text;
};

// The texts of `hr` in the library's message table, or else in this module's and then the system's. The library is
// freed before they are handed back, so that the last Windows error then tells why a text was not found.
CTexts FindTexts(HRESULT hr, const char* libraryPath)
{
    const CLibrary library = libraryPath != nullptr ? CLibrary::LoadAsData(libraryPath) : CLibrary();
    const auto find = [&](DWORD id) {
        return FindMessage(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_FROM_SYSTEM,
                           library ? library.Handle() : ThisModule(), id, LANG_USER_DEFAULT);
    };
    auto text = find(hr);
    return {text ? find(hr & kTitleBits) : std::nullopt, std::move(text)};
}

std::string Describe(HRESULT hr, const char* libraryPath, Inserts inserts)
{
    const auto [title, text] = FindTexts(hr, libraryPath);
    // Then the last Windows error is told, in the calling program's own words where it has some.
    if (!text)
        return DescribeWindowsError(GetLastError(), FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_FROM_SYSTEM)
            .value_or("Unable to get error message");
    return FillInserts((title ? WithoutLineEnd(*title) + ": " : "") + WithoutLineEnd(*text), inserts);
}

bool InstallErrorInfo(const std::string& description, const std::string& source = {})
{
    ComPtr<ICreateErrorInfo> creator;
    ComPtr<IErrorInfo> info;
    return SUCCEEDED(CreateErrorInfo(creator.GetAddressOf())) &&
           SUCCEEDED(creator->SetDescription(ToWide(description).data())) &&
           (source.empty() || SUCCEEDED(creator->SetSource(ToWide(source).data()))) &&
           SUCCEEDED(creator.CopyTo(info.GetAddressOf())) && SUCCEEDED(SetErrorInfo(0, info.Get()));
}

// Finding a library allocates, and so may fail just when there is a failure to report.
HRESULT Report(const std::string& (*findLibrary)(), IDLogInterface& log, HRESULT hr, Inserts inserts) noexcept
{
    const char* path = nullptr;
    try {
        path = findLibrary().c_str();
    } catch (...) {
        // Windows' own texts are still there to be searched.
    }
    return SetComError(hr, path, inserts, log);
}

const std::string& GetUtilityLibraryPath()
{
    static const std::string path = GetProductApiLibraryPath(kUtilityLibrary);
    return path;
}

const std::string& GetStreamLibraryPath()
{
    static const std::string path = ThisModuleFolder() + "oxvcommunicationstreamapi_msg.dll";
    return path;
}

} // namespace

HRESULT SetComError(HRESULT hr, const char* libraryPath, Inserts inserts, IDLogInterface& log) noexcept
{
    try {
        const std::string description = Describe(hr, libraryPath, inserts);
        if (IsLogged(ELogLevel::Error))
            log.Write(ELogLevel::Error, CDLogErrorRecord(hr, description.c_str()));
        InstallErrorInfo(description);
    } catch (...) {
        // No description is better than that of an earlier failure.
        SetErrorInfo(0, nullptr);
    }
    return hr;
}

HRESULT SetGsmRfComError(IDLogInterface& log, HRESULT hr, Inserts inserts) noexcept
{
    return Report(GetGsmRfLibraryPath, log, hr, inserts);
}

HRESULT SetFrameworkComError(IDLogInterface& log, HRESULT hr, Inserts inserts) noexcept
{
    return Report(GetFrameworkLibraryPath, log, hr, inserts);
}

HRESULT SetUtilityComError(IDLogInterface& log, HRESULT hr, Inserts inserts) noexcept
{
    return UnlockedCall(log, [&] { return SetComError(hr, GetUtilityLibraryPath().c_str(), inserts, log); });
}

HRESULT WithoutErrorInfo(HRESULT hr) noexcept
{
    SetErrorInfo(0, nullptr);
    return hr;
}

HRESULT Oxv::Communication::SetStreamApiComError(IDLogInterface& log, HRESULT hr, Inserts inserts) noexcept
{
    const CDLogFunctionTrace trace("Oxv::Communication::SetStreamApiComError", GlobalLog());
    return Report(GetStreamLibraryPath, log, hr, inserts);
}

void SetServerApiErrorInfo(const Oxv::ServerApi::CException& exception)
{
    if (!InstallErrorInfo(exception.what(), exception.GetLocation())) {
        OutputDebugStringA("Warning: Unable to set COM error information object\n");
        SetErrorInfo(0, nullptr);
    }
}
