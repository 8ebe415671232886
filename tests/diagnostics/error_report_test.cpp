#include "diagnostics/boundary.h"

#include "diagnostics/library_paths.h"
#include "support/recording_log.h"
#include "support/station.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

using namespace testing;

namespace {

constexpr CSourceUnit kUnit{"unit"};

constexpr HRESULT Hr(std::uint32_t code)
{
    return static_cast<HRESULT>(code);
}

// Windows' own words for one of its errors, in the machine's language, as FormatMessage gives them.
std::string WindowsText(std::uint32_t error)
{
    char* buffer = nullptr;
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
    std::string text = length != 0 ? std::string(buffer, length) : "";
    LocalFree(buffer);
    EXPECT_THAT(text, EndsWith("\r\n")) << "Windows has no text for " << Code(error);
    return text.substr(0, text.size() - std::min<std::size_t>(text.size(), 2));
}

class ErrorReport : public Test {
protected:
    CRecordingLog m_log;
    CScopedTraceSettings m_settings{1};
};

TEST_F(ErrorReport, EachReporterFindsTitleAndTextInItsLibrary)
{
    const auto expect = [&](HRESULT returned, std::uint32_t code, const std::string& description) {
        EXPECT_HR(returned, code);
        const CErrorInfo info = TakeErrorInfo();
        EXPECT_EQ(info.description, description);
        EXPECT_EQ(info.source, "");
        EXPECT_THAT(m_log.Take(), ElementsAre("1 " + Code(code) + ": " + description));
    };
    expect(SetGsmRfComError(m_log, Hr(0x84060005), {6102}), 0x84060005,
           "GSM RF: A tuning value (identifier 6102) has no place in this phone's permanent memory.");
    expect(SetGsmRfComError(m_log, Hr(0x84060005)), 0x84060005,
           "GSM RF: A tuning value has no place in this phone's permanent memory.");
    expect(SetGsmRfComError(m_log, Hr(0x84030016)), 0x84030016, "Phone message: The phone's reply ends too early.");
    expect(SetFrameworkComError(m_log, Hr(0x840E0001)), 0x840E0001,
           "Framework: The operation was ended by an internal error.");
    expect(SetUtilityComError(m_log, Hr(0x84050300), {std::string("PMM_RECORD_NOT_FOUND")}), 0x84050300,
           "Permanent memory: The phone could not read the record (PMM_RECORD_NOT_FOUND).");
    expect(Oxv::Communication::SetStreamApiComError(m_log, Hr(0x8400A006), {"VTPSend"}), 0x8400A006,
           "Phone connection: The communication library cmn_vtp.dll lacks a function (VTPSend).");
}

TEST_F(ErrorReport, IsInstalledButNotLoggedBelowLevelOne)
{
    m_settings.level = 0;
    SetGsmRfComError(m_log, Hr(0x84060003));
    EXPECT_EQ(TakeDescription(), "GSM RF: A required argument is missing.");
    EXPECT_THAT(m_log.Take(), IsEmpty());
}

TEST_F(ErrorReport, WithoutATextFallsBackOnTheLastWindowsError)
{
    const auto describe = [&](const char* library, DWORD lastError) {
        SetLastError(lastError);
        EXPECT_HR(SetComError(Hr(0x84060003), library, {}, m_log), 0x84060003);
        return TakeDescription();
    };
    // The last Windows error is read after the search for a text, and so tells why that found none, whatever the
    // error was before. The calling program's words for it come first: Windows' own have inserts, which say nothing
    // without their values.
    const std::string notFound = "The test program's own words for a message that is not in a table.";
    EXPECT_EQ(describe(nullptr, ERROR_SUCCESS), notFound);
    EXPECT_EQ(describe(nullptr, ERROR_ACCESS_DENIED), notFound);
    EXPECT_EQ(describe(R"(C:\no_such_library.dll)", ERROR_SUCCESS), notFound);
    EXPECT_EQ(describe(std::string(300, 'x').c_str(), ERROR_SUCCESS), notFound);
}

TEST_F(ErrorReport, ATextWithoutATitleStandsAlone)
{
    // Windows' errors have the title of their own facility, which the library gives.
    SetComError(ERROR_ACCESS_DENIED | Hr(0x80070000), GetGsmRfLibraryPath().c_str(), {}, m_log);
    EXPECT_EQ(TakeDescription(), "Windows: " + WindowsText(0x80070005));
    SetComError(E_NOTIMPL, GetGsmRfLibraryPath().c_str(), {}, m_log);
    EXPECT_EQ(TakeDescription(), WindowsText(E_NOTIMPL));
}

TEST_F(ErrorReport, AServerErrorBringsItsOwnTextAndItsLocationAsSource)
{
    SetServerApiErrorInfo({kUnit.At(85), Hr(0x84030001), "Empty."});
    const CErrorInfo info = TakeErrorInfo();
    EXPECT_EQ(info.description, "Empty.");
    EXPECT_EQ(info.source, "unit(85) : Error: ");
}

TEST_F(ErrorReport, TheBoundaryTurnsEachExceptionIntoItsCode)
{
    const struct {
        void (*fail)();
        std::uint32_t code;
        Matcher<std::string> description;
    } cases[] = {
        {[] { CheckHr(Hr(0x84009004), kUnit.At(1)); }, 0x84009004, "{none}"},
        {[] { throw Oxv::CQueryInterfaceException("", IID_IUnknown, Hr(0x840E0006)); }, 0x840E0006, "{none}"},
        {[] { Verify(false, Hr(0x84060003), kUnit.At(1)); }, 0x84060003, "GSM RF: A required argument is missing."},
        {[] { Verify(false, Hr(0x840E0002), kUnit.At(1)); }, 0x840E0002, StartsWith("Framework: ")},
        {[] { throw Oxv::CException("text"); }, 0x840E0002, EndsWith("no code of its own.")},
        {[] { throw std::bad_alloc(); }, 0x8007000E, "Windows: " + WindowsText(0x8007000E)},
        {[] { throw std::out_of_range("text"); }, 0x840E0001, EndsWith("internal error.")},
        {[] { throw Oxv::ServerApi::CException(kUnit.At(1), Hr(0x84030003), ""); }, 0x840E0001, StartsWith("Frame")},
        {[] { throw 5; }, 0x840E0003, EndsWith("unknown kind.")},
    };
    for (const auto& [fail, code, description] : cases) {
        SCOPED_TRACE(Code(code));
        SetErrorInfo(0, nullptr);
        EXPECT_HR(UnlockedCall(m_log, [fail = fail] { return fail(), S_OK; }), code);
        EXPECT_THAT(TakeDescription(), description);
    }
}

TEST_F(ErrorReport, AMethodsOwnCatchAllIsReportedInsideItsTrace)
{
    m_settings.level = 3;
    EXPECT_HR(UnlockedCall("X::Tune", m_log, Hr(0x84060003), []() -> HRESULT { throw 5; }), 0x84060003);
    EXPECT_THAT(m_log.Take(),
                ElementsAre("3 >X::Tune", "1 84060003: GSM RF: A required argument is missing.", "3 <X::Tune"));
}

TEST(LibraryPath, IsBesideTheModuleOrInKvLibsOrInTheCommonFolder)
{
    EXPECT_EQ(GetGsmRfLibraryPath(), BinFolder() + R"(\kv_gsmrf_lib.dll)");

    const std::string shared = BinFolder() + R"(\..\kv_libs)";
    std::filesystem::create_directory(shared);
    std::ofstream(shared + R"(\elsewhere.dll)").put('x');
    EXPECT_EQ(GetProductApiLibraryPath("elsewhere.dll"), shared + R"(\elsewhere.dll)");

    // Windows gives a 32-bit process on a 64-bit system the common folder of "Program Files (x86)".
    std::filesystem::remove_all(shared);
    const char* common = std::getenv("CommonProgramFiles");
    ASSERT_NE(common, nullptr);
    EXPECT_EQ(GetProductApiLibraryPath("elsewhere.dll"),
              std::string(common) + R"(\Kalvane\Oxv\Product API Libraries\elsewhere.dll)");
}

} // namespace
