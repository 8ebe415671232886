// An object that a feature cannot do without, from a host's or a caller's object.
#pragma once

#include "com/foreign_calls.h"
#include "diagnostics/error_report.h"

// Makes `call(out)` and hands out what it delivers. A failure, and success without an object, are thrown.
template <class Interface, class Call>
ComPtr<Interface> Require(Call&& call, CLocation location)
{
    ComPtr<Interface> received;
    CheckHr(Receive(received, call, S_OK), location);
    if (!received)
        ThrowHr(SetGsmRfComError(E_POINTER), location);
    return received;
}
