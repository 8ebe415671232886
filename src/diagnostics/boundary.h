// The boundary at which exceptions become HRESULTs, without any lock: for host events, exports, stream operations and
// code outside any object. A COM method of ours is one ComCall instead, its object's own, which also takes the lock.
#pragma once

#include "diagnostics/error_report.h"

HRESULT ExceptionToHResult(IDLogInterface& log, const std::exception& exception) noexcept;
HRESULT CatchAllToHResult(IDLogInterface& log) noexcept;

// Call it from a handler. `catchAll` is the code for an exception that is not a standard one.
HRESULT CurrentExceptionToHResult(IDLogInterface& log, HRESULT catchAll) noexcept;

// The forms without a name write no trace; those with `catchAll` are for methods that have such a code of their own.
template <class Body>
HRESULT UnlockedCall(IDLogInterface& log, HRESULT catchAll, Body&& body) noexcept
{
    try {
        return body();
    } catch (...) {
        return CurrentExceptionToHResult(log, catchAll);
    }
}

template <class Body>
HRESULT UnlockedCall(IDLogInterface& log, Body&& body) noexcept
{
    return UnlockedCall(log, FRAMEWORK_E_UNKNOWN_EXCEPTION, body);
}

template <class Body>
HRESULT UnlockedCall(const CTraceName& name, IDLogInterface& log, HRESULT catchAll, Body&& body) noexcept
{
    const CDLogFunctionTrace trace(name, log);
    return UnlockedCall(log, catchAll, body);
}

template <class Body>
HRESULT UnlockedCall(const CTraceName& name, IDLogInterface& log, Body&& body) noexcept
{
    return UnlockedCall(name, log, FRAMEWORK_E_UNKNOWN_EXCEPTION, body);
}
