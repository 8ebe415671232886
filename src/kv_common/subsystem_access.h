// The face through which an object is given the host's subsystem access, and the ways to a service behind it.
#pragma once

#include "com/dual.h"
#include "kv_common/require.h"

#include <kv_host.h>

class ISetSubsystemAccessImpl : public CFace<ISetSubsystemAccess> {
public:
    STDMETHODIMP SetSubsystemAccess(IKvSubsystemAccess* access) final
    {
        return ComCall([&] {
            {
                const std::lock_guard storing(m_accessLock);
                m_access = access;
            }
            return OnSubsystemAccessSet();
        });
    }

    // Null when there is none.
    IKvSubsystemAccess* FindSubsystemAccess() const
    {
        const std::lock_guard reading(m_accessLock);
        return m_access;
    }
    // Reports and throws when there is none.
    IKvSubsystemAccess* GetSubsystemAccess() const;

private:
    virtual HRESULT OnSubsystemAccessSet() noexcept = 0;

    // Without a reference: the host keeps it alive. Under a lock of its own, for it is read not only by the object's
    // calls but by parts that serve under other locks: the connection client, for the root's permanent memory.
    mutable CLock m_accessLock;
    IKvSubsystemAccess* m_access = nullptr;
};

// Throws when the host refuses the service.
template <class Service>
ComPtr<Service> GetService(IKvSubsystemAccess* access, CLocation location)
{
    return Require<Service>([access](Service** out) { return access->GetService(IID_PPV_ARGS(out)); }, location);
}

// Null when there is no access or the host refuses the service.
template <class Service>
ComPtr<Service> FindService(IKvSubsystemAccess* access)
{
    ComPtr<Service> service;
    if (access != nullptr)
        Receive(service, [access](Service** out) { return access->GetService(IID_PPV_ARGS(out)); });
    return service;
}
