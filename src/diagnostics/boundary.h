// The boundary at which exceptions become HRESULTs. Every COM method and every stream operation is one ComCall.
#pragma once

#include "diagnostics/error_report.h"

HRESULT ExceptionToHResult(IDLogInterface& log, const std::exception& exception) noexcept;
HRESULT CatchAllToHResult(IDLogInterface& log) noexcept;

// Call it from a handler. `catchAll` is the code for an exception that is not a standard one.
HRESULT CurrentExceptionToHResult(IDLogInterface& log, HRESULT catchAll) noexcept;

// The forms without a name write no trace; those with `catchAll` are for methods that have such a code of their own.
template <class Body>
HRESULT ComCall(IDLogInterface& log, HRESULT catchAll, Body&& body) noexcept
{
    try {
        return body();
    } catch (...) {
        return CurrentExceptionToHResult(log, catchAll);
    }
}

template <class Body>
HRESULT ComCall(IDLogInterface& log, Body&& body) noexcept
{
    return ComCall(log, FRAMEWORK_E_UNKNOWN_EXCEPTION, body);
}

template <class Body>
HRESULT ComCall(const CTraceName& name, IDLogInterface& log, HRESULT catchAll, Body&& body) noexcept
{
    const CDLogFunctionTrace trace(name, log);
    return ComCall(log, catchAll, body);
}

template <class Body>
HRESULT ComCall(const CTraceName& name, IDLogInterface& log, Body&& body) noexcept
{
    return ComCall(name, log, FRAMEWORK_E_UNKNOWN_EXCEPTION, body);
}
