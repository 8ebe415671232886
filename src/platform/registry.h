// Reading paths from HKEY_LOCAL_MACHINE, whatever has been stored there.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

struct CRegistryValue {
    DWORD type = REG_NONE; // also for a value that is too long for a path
    std::string bytes;

    // Nothing unless the value is a properly terminated string.
    std::optional<std::string> Text() const;
};

class CMachineKey {
public:
    explicit CMachineKey(const char* path);
    CMachineKey(const CMachineKey&) = delete;
    CMachineKey& operator=(const CMachineKey&) = delete;
    ~CMachineKey();

    bool IsOpen() const { return m_key != nullptr; }

    // Nothing when the key or the value is missing.
    std::optional<CRegistryValue> Read(const char* name) const;

private:
    HKEY m_key = nullptr;
};
