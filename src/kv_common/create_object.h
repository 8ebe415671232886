// Making the objects that the root and the features hand out.
#pragma once

#include "com/object.h"

#include <kv_host.h>

HRESULT HandOverAccess(IUnknown* object, IKvSubsystemAccess* access);

// Hands out the object in `cache`, or else a new one, which is given `access` unless that is null.
// When the hand-over fails, the caller gets the new object together with the failure, and nothing is cached.
template <class Class, class Interface>
HRESULT GetOrCreateObject(Interface** out, ComPtr<Class>& cache, IKvSubsystemAccess* access)
try {
    if (out == nullptr)
        return E_POINTER;
    if (cache)
        return cache->QueryInterface(IID_PPV_ARGS(out));

    CHrThrow hr;
    ComPtr<Class> object;
    hr = CreateInstance(object);
    hr = object->QueryInterface(IID_PPV_ARGS(out));
    if (access != nullptr)
        hr = HandOverAccess(*out, access);
    cache = object;
    return S_OK;
} catch (HRESULT failure) {
    return failure;
}

// A new object on every call.
template <class Class, class Interface>
HRESULT CreateObject(Interface** out, IKvSubsystemAccess* access = nullptr)
{
    ComPtr<Class> object;
    return GetOrCreateObject(out, object, access);
}
