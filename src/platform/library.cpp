#include "platform/library.h"

extern "C" IMAGE_DOS_HEADER __ImageBase;

CLibrary::CLibrary(const std::string& path, DWORD flags)
{
    if (path.empty() || !FitsMaxPath(path))
        SetLastError(ERROR_MOD_NOT_FOUND);
    else
        m_module.reset(LoadLibraryExA(path.c_str(), nullptr, flags));
}

HMODULE ThisModule()
{
    return reinterpret_cast<HMODULE>(&__ImageBase);
}

std::string ThisModuleFolder()
{
    // Room for the longest path there is: one that was cut short would name another folder.
    std::string path(UNICODE_STRING_MAX_CHARS, '\0');
    path.resize(GetModuleFileNameA(ThisModule(), path.data(), UNICODE_STRING_MAX_CHARS));
    return path.substr(0, path.rfind('\\') + 1);
}
