// Making the objects that the root and the features hand out.
#pragma once

#include "com/object.h"

#include <kv_host.h>

HRESULT HandOverAccess(IUnknown* object, IKvSubsystemAccess* access);

// Hands out the object in `cache`, or else a new one, which is given what it shares with its maker (`prepare`),
// cached, and then given `access` unless that is null: a host that calls back for it while it is handed over, as one
// that pumps messages may, gets this same object, whole. On failure `out` is null and nothing is left in the cache.
template <class Class, class Interface, class Prepare>
HRESULT GetOrCreateObject(Interface** out, ComPtr<Class>& cache, IKvSubsystemAccess* access, Prepare&& prepare)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    if (cache)
        return cache->QueryInterface(IID_PPV_ARGS(out));

    ComPtr<Class> object;
    ComPtr<Interface> handed;
    HRESULT hr = CreateInstance(object);
    if (SUCCEEDED(hr))
        hr = object->QueryInterface(IID_PPV_ARGS(handed.GetAddressOf()));
    if (FAILED(hr))
        return hr;
    prepare(*object.Get());
    cache = object;
    if (access != nullptr)
        hr = HandOverAccess(handed.Get(), access);
    if (FAILED(hr)) {
        if (cache == object)
            cache.Reset();
        return hr;
    }
    *out = handed.Detach();
    return S_OK;
}

template <class Class, class Interface>
HRESULT GetOrCreateObject(Interface** out, ComPtr<Class>& cache, IKvSubsystemAccess* access)
{
    return GetOrCreateObject(out, cache, access, [](Class&) {});
}

// A new object on every call.
template <class Class, class Interface>
HRESULT CreateObject(Interface** out, IKvSubsystemAccess* access = nullptr)
{
    ComPtr<Class> object;
    return GetOrCreateObject(out, object, access);
}
