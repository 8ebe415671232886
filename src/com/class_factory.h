// The class object of one creatable class.
#pragma once

#include "com/root.h"

// Lives as long as the module. Each reference to it keeps the module loaded.
class CClassFactory final : public IClassFactory {
public:
    using Creator = HRESULT (*)(REFIID iid, void** out);

    CClassFactory(REFCLSID classId, Creator create) : m_classId(classId), m_create(create) {}

    REFCLSID GetClassId() const { return m_classId; }

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override;
    STDMETHODIMP LockServer(BOOL lock) override;

private:
    const CLSID& m_classId;
    Creator m_create;
    std::atomic<ULONG> m_references = 1; // the module's own
};
