// sim_host.dll, which gives scripts the simulated host. A script may drop the host before the objects that it got
// from it, so a host is never destroyed and the DLL never offers to be unloaded.
#include "host/host.h"

#include <initguid.h>
#include <sim_host.h>

using namespace Simulator;

namespace {

template <class Interface>
class CImmortal : public Interface {
public:
    // Succeeds without counting a reference, since the count means nothing here. An interface that
    // is not offered gives a null pointer and E_NOINTERFACE.
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        // Only an Interface that derives from IDispatch answers to IID_IDispatch. The script host
        // does and the class factory does not, which is settled at compile time.
        const bool isDispatch = std::is_base_of_v<IDispatch, Interface> && iid == IID_IDispatch;
        *out = iid == IID_IUnknown || iid == __uuidof(Interface) || isDispatch ? this : nullptr;
        return *out != nullptr ? S_OK : E_NOINTERFACE;
    }

    // The count is a constant 1 and Release deletes nothing, so an object may be static, as
    // g_factory is, or made with new and kept.
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
};

class CScriptHost final : public CImmortal<ISimulatedHost> {
public:
    explicit CScriptHost(ITypeInfo* info) : m_info(info) {}

    STDMETHODIMP CreateRoot(IDispatch** root) override { return m_host.CreateRoot(IID_PPV_ARGS(root)); }

    STDMETHODIMP put_RfChip(BSTR code) override
    {
        // The length is the BSTR's own, so a null character inside the code does not cut it short.
        m_host.Product().rfChip.emplace(code, SysStringLen(code));
        return S_OK;
    }

    STDMETHODIMP put_AccessLevel(LONG level) override
    {
        m_host.SetAccessLevel(level);
        return S_OK;
    }

    STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }

    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override
    {
        // Names and calls are both resolved by the type information, so what a script can reach is
        // what the type library declares for ISimulatedHost.
        return m_info->GetIDsOfNames(names, count, ids);
    }

    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD kind, DISPPARAMS* arguments, VARIANT* result, EXCEPINFO* error,
                        UINT* badArgument) override
    {
        // The type information unpacks the arguments and calls the matching method of this object
        // through its vtable.
        return m_info->Invoke(this, id, kind, arguments, result, error, badArgument);
    }

private:
    // Holds a reference of its own, because the one in CreateInstance ends when that call returns.
    ComPtr<ITypeInfo> m_info;
    CHost m_host;
};

class CFactory final : public CImmortal<IClassFactory> {
public:
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override
    {
        // A host cannot be made as part of an outer object.
        if (outer != nullptr)
            return CLASS_E_NOAGGREGATION;

        ComPtr<ITypeLib> library;
        ComPtr<ITypeInfo> info;
        // Version 1.0 of the type library has to be registered on the machine. If it is not, the
        // error is returned and no host is made.
        HRESULT hr = LoadRegTypeLib(LIBID_SimHostLib, 1, 0, LOCALE_NEUTRAL, library.GetAddressOf());
        if (SUCCEEDED(hr))
            hr = library->GetTypeInfoOfGuid(IID_ISimulatedHost, info.GetAddressOf());
        return FAILED(hr) ? hr : (new CScriptHost(info.Get()))->QueryInterface(iid, out);
    }

    STDMETHODIMP LockServer(BOOL) override { return S_OK; }
};

CFactory g_factory;

} // namespace

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv)
{
    return rclsid == CLSID_SimulatedHost ? g_factory.QueryInterface(riid, ppv) : CLASS_E_CLASSNOTAVAILABLE;
}
