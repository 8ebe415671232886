// The Windows surroundings of a test: its folder, its registry, its thread's error information and the simulated log.
#pragma once

#include "simulator/journal/journal.h"
#include "support/hex.h"

#include <gtest/gtest.h>

#include <wrl/client.h>

#include <filesystem>

using Microsoft::WRL::ComPtr;

// Where the test program and all the DLLs are; without a closing backslash.
inline std::string BinFolder()
{
    char program[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, program, MAX_PATH);
    return std::filesystem::path(program).parent_path().string();
}

inline std::string VariantFolder(const std::string& variant)
{
    return BinFolder() + "\\variants\\" + variant;
}

inline GUID Guid(const wchar_t* text)
{
    GUID id{};
    EXPECT_HR(IIDFromString(text, &id), S_OK);
    return id;
}

// Lets the thread create objects by class id.
struct CApartment {
    CApartment() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    ~CApartment() { CoUninitialize(); }
};

// Frees the text.
inline std::string TakeText(BSTR text)
{
    const std::string narrow(text, text + SysStringLen(text));
    SysFreeString(text);
    return narrow;
}

struct CErrorInfo {
    std::string description = "{none}";
    std::string source;
};

// Reading the thread's error information clears it.
inline CErrorInfo TakeErrorInfo()
{
    ComPtr<IErrorInfo> info;
    if (GetErrorInfo(0, info.GetAddressOf()) != S_OK)
        return {};
    BSTR description = nullptr;
    BSTR source = nullptr;
    info->GetDescription(&description);
    info->GetSource(&source);
    return {TakeText(description), TakeText(source)};
}

inline std::string TakeDescription()
{
    return TakeErrorInfo().description;
}

// The journal in a library that somebody else has loaded; null when nobody has.
inline Simulator::CJournal* FindJournal(const std::string& folder = BinFolder())
{
    const HMODULE library = GetModuleHandleA((folder + "\\trace_journal.dll").c_str());
    if (library == nullptr)
        return nullptr;
    return reinterpret_cast<decltype(&GetJournal)>(reinterpret_cast<void*>(GetProcAddress(library, "GetJournal")))();
}

// Gives this process an empty HKEY_LOCAL_MACHINE of its own, so that tests can run side by side in one prefix.
class CScratchRegistry {
public:
    CScratchRegistry()
    {
        EXPECT_EQ(
            RegCreateKeyExA(HKEY_CURRENT_USER, m_name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_key, nullptr),
            ERROR_SUCCESS);
        EXPECT_EQ(RegOverridePredefKey(HKEY_LOCAL_MACHINE, m_key), ERROR_SUCCESS);
    }

    ~CScratchRegistry()
    {
        RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
        RegCloseKey(m_key);
        RegDeleteTreeA(HKEY_CURRENT_USER, m_name.c_str());
    }

    struct CValue {
        DWORD type;
        std::string bytes;
    };

    static CValue Text(const std::string& text) { return {REG_SZ, text + '\0'}; }

    // `key` is below the framework's own.
    void Set(const std::string& key, const char* name, const CValue& value)
    {
        // Windows would add a terminator that it finds just behind the value.
        const std::string bytes = value.bytes + 'x';
        HKEY opened = nullptr;
        RegCreateKeyA(m_key, (R"(Software\Kalvane\OXV\)" + key).c_str(), &opened);
        EXPECT_EQ(RegSetValueExA(opened, name, 0, value.type, reinterpret_cast<const BYTE*>(bytes.data()),
                                 static_cast<DWORD>(value.bytes.size())),
                  ERROR_SUCCESS);
        RegCloseKey(opened);
    }

private:
    std::string m_name = "Software\\gsmrf-test-" + std::to_string(GetCurrentProcessId());
    HKEY m_key = nullptr;
};

// Values that name `folder` in ways that must not be trusted.
inline std::vector<CScratchRegistry::CValue> UnusableFolderValues(const std::string& folder)
{
    const auto padded = [&](std::size_t size) {
        return CScratchRegistry::Text(folder + std::string(size - folder.size(), '\\'));
    };
    return {
        {REG_BINARY, folder + '\0'}, {REG_DWORD, std::string(4, '\0')}, {REG_SZ, folder}, padded(250), padded(5000)};
}
