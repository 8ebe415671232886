#include "host/host.h"

#include <kv_gsmrf_lib.h>

namespace Simulator {

HRESULT CHost::CreateRoot(REFIID iid, void** root)
{
    ComPtr<ISetSubsystemAccess> object;
    HRESULT hr = CoCreateInstance(CLSID_GsmRf, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(object.GetAddressOf()));
    if (SUCCEEDED(hr))
        hr = object->SetSubsystemAccess(Access());
    return FAILED(hr) ? hr : object->QueryInterface(iid, root);
}

bool CHost::HasEverythingBack()
{
    return references == 0 && Link().CountLeftovers() == 0 && m_products.detection.listeners.All().empty();
}

STDMETHODIMP CHost::GetService(REFIID service, void** object)
{
    IUnknown* found = nullptr;
    if (service == IID_IKvDiagnosticLogService)
        found = &m_log;
    else if (service == IID_IKvConnectionService)
        found = &m_link;
    else if (service == IID_IKvProductInformation)
        found = &m_products;
    else if (service == IID_IKvSecurityCheckService)
        found = &m_security;
    return Lend(service, found, reinterpret_cast<IUnknown**>(object));
}

} // namespace Simulator
