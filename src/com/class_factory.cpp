#include "com/class_factory.h"

STDMETHODIMP CClassFactory::QueryInterface(REFIID iid, void** out)
{
    return AnswerQuery(iid == IID_IClassFactory || iid == IID_IUnknown ? this : nullptr, out);
}

STDMETHODIMP_(ULONG) CClassFactory::AddRef()
{
    CModuleLock::Lock();
    return ++m_references;
}

STDMETHODIMP_(ULONG) CClassFactory::Release()
{
    const ULONG left = --m_references;
    CModuleLock::Unlock();
    return left;
}

STDMETHODIMP CClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    return outer != nullptr ? CLASS_E_NOAGGREGATION : m_create(iid, out);
}

STDMETHODIMP CClassFactory::LockServer(BOOL lock)
{
    if (lock)
        CModuleLock::Lock();
    else
        CModuleLock::Unlock();
    return S_OK;
}
