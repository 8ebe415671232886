// The DLL's module object and its two entry points.
#include "com/class_factory.h"
#include "gsmrf.h"

namespace {

class Ckv_gsmrf_implModule {
public:
    HRESULT GetClassObject(REFCLSID classId, REFIID iid, void** out)
    {
        if (out == nullptr)
            return E_POINTER;
        *out = nullptr;

        for (CClassFactory& factory : m_classMap) {
            if (factory.GetClassId() == classId)
                return factory.QueryInterface(iid, out);
        }
        return CLASS_E_CLASSNOTAVAILABLE;
    }

    static HRESULT CanUnloadNow() { return CModuleLock::IsHeld() ? S_FALSE : S_OK; }

private:
    CClassFactory m_classMap[2] = {
        {CLSID_GsmRf, CreateInstanceAs<CGsmRf>},
        {CLSID_GsmDxrTxTuning, CreateInstanceAs<CGsmDxrTxTuning>},
    };
};

Ckv_gsmrf_implModule g_module;

} // namespace

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv)
{
    return g_module.GetClassObject(rclsid, riid, ppv);
}

STDAPI DllCanUnloadNow()
{
    return Ckv_gsmrf_implModule::CanUnloadNow();
}
