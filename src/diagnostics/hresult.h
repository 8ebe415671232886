// HRESULT and the names of our own codes, without a Windows header.
#pragma once

#include <cstdint>

#ifdef _WIN32
using HRESULT = long;
#else
using HRESULT = std::int32_t;
#endif

#include <error_codes.h>
