// The faces of a COM object: a plain interface, a dual one whose IDispatch works from the type library, and a dual one
// that dispatches as a newer one.
#pragma once

#include "com/root.h"

#include <kv_gsmrf_lib.h>

// A face is a base class through which an object answers one interface. Its methods serve under the object's lock.
template <class I>
class CFace : public I, public virtual CServingCalls {
public:
    using Interface = I;
    static constexpr bool kReportsErrors = false;
};

// The registered description of one interface, loaded at the first late-bound call.
class CTypeInfo {
public:
    CTypeInfo(REFGUID library, REFIID iid) : m_library(library), m_iid(iid) {}

    HRESULT Get(UINT index, ITypeInfo** info);
    HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, DISPID* ids);
    HRESULT Invoke(IDispatch* object, DISPID id, WORD kind, DISPPARAMS* arguments, VARIANT* result, EXCEPINFO* error,
                   UINT* badArgument);

private:
    HRESULT Load();

    const GUID& m_library;
    const IID& m_iid;
    CLock m_lock;
    ComPtr<ITypeInfo> m_info;
};

template <class I, const GUID& Library = LIBID_KvGsmRfLib>
class CDual : public CFace<I> {
public:
    static constexpr bool kReportsErrors = true;

    STDMETHODIMP GetTypeInfoCount(UINT* count) override
    {
        if (count == nullptr)
            return E_POINTER;
        *count = 1;
        return S_OK;
    }

    STDMETHODIMP GetTypeInfo(UINT index, LCID, ITypeInfo** info) override { return s_typeInfo.Get(index, info); }

    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override
    {
        return s_typeInfo.GetIDsOfNames(names, count, ids);
    }

    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD kind, DISPPARAMS* arguments, VARIANT* result, EXCEPINFO* error,
                        UINT* badArgument) override
    {
        return s_typeInfo.Invoke(this, id, kind, arguments, result, error, badArgument);
    }

private:
    static inline CTypeInfo s_typeInfo{Library, __uuidof(I)};
};

// A dual interface for which ISupportErrorInfo does not vouch.
template <class I, const GUID& Library = LIBID_KvGsmRfLib>
class CDualWithoutErrorInfo : public CDual<I, Library> {
public:
    static constexpr bool kReportsErrors = false;
};

// The face of an older interface, which a late-bound caller uses as `Newest`, a newer one of the same object: a script
// that holds the object as the older (the root hands out the oldest) reaches every method all the same. `Owner` is the
// class, which has the face of `Newest`.
template <class I, class Newest, class Owner>
class CDualAsNewest : public CFace<I> {
public:
    static constexpr bool kReportsErrors = true;

    STDMETHODIMP GetTypeInfoCount(UINT* count) override { return NewestFace().GetTypeInfoCount(count); }
    STDMETHODIMP GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override
    {
        return NewestFace().GetTypeInfo(index, locale, info);
    }
    STDMETHODIMP GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override
    {
        return NewestFace().GetIDsOfNames(iid, names, count, locale, ids);
    }
    STDMETHODIMP Invoke(DISPID id, REFIID iid, LCID locale, WORD kind, DISPPARAMS* arguments, VARIANT* result,
                        EXCEPINFO* error, UINT* badArgument) override
    {
        return NewestFace().Invoke(id, iid, locale, kind, arguments, result, error, badArgument);
    }

private:
    Newest& NewestFace() { return static_cast<Owner&>(*this); }
};
