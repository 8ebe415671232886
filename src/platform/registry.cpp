#include "platform/registry.h"

std::optional<std::string> CRegistryValue::Text() const
{
    const auto end = bytes.find('\0');
    const bool isTerminated = end != std::string::npos || bytes.empty();
    if ((type != REG_SZ && type != REG_EXPAND_SZ) || !isTerminated)
        return std::nullopt;
    return bytes.substr(0, end);
}

CMachineKey::CMachineKey(const char* path)
{
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &m_key) != ERROR_SUCCESS)
        m_key = nullptr;
}

CMachineKey::~CMachineKey()
{
    if (IsOpen())
        RegCloseKey(m_key);
}

std::optional<CRegistryValue> CMachineKey::Read(const char* name) const
{
    if (!IsOpen())
        return std::nullopt;

    char bytes[MAX_PATH + 1];
    DWORD size = sizeof bytes;
    DWORD type = REG_NONE;
    switch (RegQueryValueExA(m_key, name, nullptr, &type, reinterpret_cast<BYTE*>(bytes), &size)) {
    case ERROR_SUCCESS:
        return CRegistryValue{type, {bytes, size}};
    case ERROR_MORE_DATA:
        return CRegistryValue{};
    default:
        return std::nullopt;
    }
}
