// Reporting a failure: its text goes to the log and becomes the calling thread's COM error information.
// A reporter returns the HRESULT it was given, even when it found no text or could install none.
#pragma once

#include "diagnostics/exceptions.h"
#include "diagnostics/inserts.h"
#include "diagnostics/log.h"

// Looks for the text in the library at `libraryPath` (which may be null), then among Windows' own.
HRESULT SetComError(HRESULT hr, const char* libraryPath, Inserts inserts, IDLogInterface& log) noexcept;

HRESULT SetGsmRfComError(IDLogInterface& log, HRESULT hr, Inserts inserts = {}) noexcept;
HRESULT SetFrameworkComError(IDLogInterface& log, HRESULT hr, Inserts inserts = {}) noexcept;
HRESULT SetUtilityComError(IDLogInterface& log, HRESULT hr, Inserts inserts = {}) noexcept;

inline HRESULT SetGsmRfComError(HRESULT hr, Inserts inserts = {}) noexcept
{
    return SetGsmRfComError(GlobalLog(), hr, inserts);
}

inline HRESULT SetFrameworkComError(HRESULT hr, Inserts inserts = {}) noexcept
{
    return SetFrameworkComError(GlobalLog(), hr, inserts);
}

// For a failure that comes without a description. That of an earlier failure must not pass for its own.
HRESULT WithoutErrorInfo(HRESULT hr) noexcept;

namespace Oxv::Communication {

HRESULT SetStreamApiComError(IDLogInterface& log, HRESULT hr, Inserts inserts = {}) noexcept;

} // namespace Oxv::Communication

// The exception already holds its text; its location becomes the error's source. Nothing is logged.
void SetServerApiErrorInfo(const Oxv::ServerApi::CException& exception);
