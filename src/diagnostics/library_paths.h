// Where the framework's message libraries are installed.
#pragma once

#include <string>

// Beside this module, else in ..\kv_libs, else in the common folder, whether it is there or not.
// Empty when Windows cannot name that folder.
std::string GetProductApiLibraryPath(const char* fileName);

// Each is looked up once in the life of the module.
const std::string& GetGsmRfLibraryPath();
const std::string& GetFrameworkLibraryPath();

inline constexpr const char* kUtilityLibrary = "kv_utility_lib.dll";
