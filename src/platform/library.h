// Loading DLLs, and finding the module that this code is part of.
#pragma once

#include "platform/library_function.h"

#include <windows.h>

#include <memory>
#include <string>
#include <type_traits>

// A loaded DLL, freed with this object. Empty when the load failed; GetLastError then tells why.
class CLibrary {
public:
    CLibrary() = default;

    static CLibrary Load(const std::string& path) { return {path, 0}; }
    // For resources only: none of the library's code runs.
    static CLibrary LoadAsData(const std::string& path) { return {path, LOAD_LIBRARY_AS_DATAFILE}; }

    explicit operator bool() const { return m_module != nullptr; }
    HMODULE Handle() const { return m_module.get(); }

    bool Exports(const char* name) const { return GetProcAddress(Handle(), name) != nullptr; }
    // Empty when the library has no such export.
    template <class Function>
    CLibraryFunction<Function> Find(const char* name) const
    {
        return reinterpret_cast<Function*>(reinterpret_cast<void (*)()>(GetProcAddress(Handle(), name)));
    }

private:
    CLibrary(const std::string& path, DWORD flags);

    struct CFree {
        void operator()(HMODULE module) const { FreeLibrary(module); }
    };
    std::unique_ptr<std::remove_pointer_t<HMODULE>, CFree> m_module;
};

// No library is ever found at a path that fails this test.
inline bool FitsMaxPath(const std::string& path)
{
    return path.size() < MAX_PATH;
}

HMODULE ThisModule();

// Ends in a backslash.
std::string ThisModuleFolder();
