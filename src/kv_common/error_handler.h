// Lets a feature report one of its own errors: return Error(code, {inserts}).
#pragma once

#include "diagnostics/error_report.h"

// A base of X, which has a Log().
template <class X>
class CErrorHandler {
public:
    HRESULT Error(HRESULT hr, Inserts inserts = {})
    {
        return SetGsmRfComError(static_cast<X*>(this)->Log(), hr, inserts);
    }
};
