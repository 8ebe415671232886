// The whole body of a plain property's getter or setter, in an object that has no log of its own.
#pragma once

#include "diagnostics/boundary.h"

#include <windows.h>

// A null `out` is reported as `nullCode`.
template <class T>
HRESULT ComGet(const CTraceName& name, T* out, const T& field, HRESULT nullCode, CLocation location)
{
    return ComCall(name, GlobalLog(), [&] {
        Verify(out != nullptr, nullCode, location);
        *out = field;
        return S_OK;
    });
}

// Leaves no trace.
template <class T>
HRESULT ComPut(T& field, T value)
{
    field = value;
    return S_OK;
}
