// Asking the host for the right to switch the radio or to change what the phone stores.
#pragma once

#include "kv_common/subsystem_access.h"

class CSecurityCheckClient {
public:
    void Demand(const ISetSubsystemAccessImpl& access, CLocation location);

private:
    // The host's object is kept, never its answer.
    ComPtr<IKvSecurityCheck> m_check;
};

// A base of the feature X.
template <class X>
class CSecurityCheckClientImpl {
protected:
    // The first step of a guarded operation. Throws the host's refusal.
    void DemandAccess(CLocation location) { m_client.Demand(static_cast<X&>(*this), location); }

private:
    CSecurityCheckClient m_client;
};
