// The whole body of a plain property's getter or setter.
#pragma once

#include "diagnostics/boundary.h"

#include <windows.h>

// A null `out` is reported as `nullCode`.
template <class T>
HRESULT ComGet(const char* name, IDLogInterface& log, T* out, const T& field, HRESULT nullCode, CLocation location)
{
    return ComCall(name, log, [&] {
        Verify(out != nullptr, nullCode, location);
        *out = field;
        return S_OK;
    });
}

template <class T>
HRESULT ComPut(const char* name, IDLogInterface& log, T& field, T value)
{
    const CDLogFunctionTrace trace(name, log);
    field = value;
    return S_OK;
}
