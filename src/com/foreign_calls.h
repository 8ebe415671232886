// Calling objects that are not ours, the host's and the caller's: what a call delivers is kept only when it succeeds.
#pragma once

#include "diagnostics/exceptions.h"
#include "platform/lock.h"

#include <comutil.h>
#include <wrl/client.h>

#include <memory>

using Microsoft::WRL::ComPtr;

// Makes a call into an object that is not ours, the host's or a caller's: what that object does meanwhile, a call
// back into ours included, runs inside the call out, where it never waits for another thread.
template <class Call>
decltype(auto) CallOut(Call&& call)
{
    const CCallOut out;
    return call();
}

// Makes `call(out)` on an object that is not ours, and keeps what it delivers only if it succeeds.
// Success without an object is `ifMissing`.
template <class Interface, class Call>
HRESULT Receive(ComPtr<Interface>& received, Call&& call, HRESULT ifMissing = E_POINTER)
{
    Interface* delivered = nullptr;
    const HRESULT hr = CallOut([&] { return call(&delivered); });
    if (FAILED(hr))
        return hr;
    if (delivered == nullptr)
        return ifMissing;
    *received.ReleaseAndGetAddressOf() = delivered;
    return hr;
}

// Makes `call(out)` for a text, which `received` then owns; what a failed call leaves in `out` is not ours to free.
template <class Call>
HRESULT ReceiveText(_bstr_t& received, Call&& call)
{
    BSTR* const delivered = received.GetAddress();
    const HRESULT hr = CallOut([&] { return call(delivered); });
    if (FAILED(hr))
        *delivered = nullptr;
    return hr;
}

// What a getter delivers; its failure is thrown. A getter that succeeds and writes nothing delivers `unwritten`.
template <class Interface, class Value>
Value ReadProperty(Interface& object, HRESULT (STDMETHODCALLTYPE Interface::*getter)(Value*), CLocation location,
                   Value unwritten = Value{})
{
    Value value = unwritten;
    CheckHr(CallOut([&] { return (object.*getter)(&value); }), location);
    return value;
}

// The same, for a getter that takes an index or a key.
template <class Interface, class Value>
Value ReadProperty(Interface& object, HRESULT (STDMETHODCALLTYPE Interface::*getter)(LONG, Value*), LONG index,
                   CLocation location)
{
    Value value{};
    CheckHr(CallOut([&] { return (object.*getter)(index, &value); }), location);
    return value;
}

// Null when there is no object or it refuses.
template <class Interface>
ComPtr<Interface> Query(IUnknown* object)
{
    ComPtr<Interface> answer;
    if (object != nullptr)
        Receive(answer, [object](Interface** out) { return object->QueryInterface(out); });
    return answer;
}

// Takes over one reference. Copies of the result cost no call to the object, so they may be made under a lock.
template <class Interface>
std::shared_ptr<Interface> ShareReference(Interface* object)
{
    return {object, [](Interface* last) { last->Release(); }};
}
