/*
 * Works out where a message library lies; the getters keep the first answer in a static, so a file
 * installed later goes unnoticed.
 */
#include "diagnostics/library_paths.h"

#include "platform/library.h"

#include <shlobj.h>

std::string GetProductApiLibraryPath(const char* fileName)
{
    const std::string folder = ThisModuleFolder();
    // The name is appended directly, so the folder has to end in a separator.
    for (const std::string& path : {folder + fileName, folder + R"(..\kv_libs\)" + fileName}) {
        if (FitsMaxPath(path) && GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES)
            return path;
    }

    char common[MAX_PATH];
    if (SHGetFolderPathA(nullptr, CSIDL_PROGRAM_FILES_COMMON, nullptr, SHGFP_TYPE_CURRENT, common) != S_OK)
        return {};
    return std::string(common) + R"(\Kalvane\Oxv\Product API Libraries\)" + fileName;
}

const std::string& GetGsmRfLibraryPath()
{
    // If the lookup throws, the static stays uninitialised and the next call tries again.
    static const std::string path = GetProductApiLibraryPath("kv_gsmrf_lib.dll");
    return path;
}

const std::string& GetFrameworkLibraryPath()
{
    static const std::string path = GetProductApiLibraryPath("kv_framework_libps.dll");
    return path;
}
