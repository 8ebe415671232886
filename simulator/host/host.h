// The simulated host: its subsystem access, the four services behind it, and a phone on its connection.
#pragma once

#include "host/connection_service.h"
#include "host/log_service.h"
#include "host/product_service.h"
#include "host/security_service.h"

namespace Simulator {

// Must outlive every object that is given its subsystem access.
class CHost final : private CLedger, private CPart<IKvSubsystemAccess> {
public:
    CHost() : CPart(Ledger()) {}

    IKvSubsystemAccess* Access() { return this; }
    // Creates the root object by its class id and gives it the subsystem access.
    HRESULT CreateRoot(REFIID iid, void** root);

    CLedger& Ledger() { return *this; }
    CJournal& Log() { return m_log.Journal(); }
    void SetAccessLevel(LONG level) { m_security.SetAccessLevel(level); }

    CHostConnection& Link() { return m_link.connection; }
    CConnection& Connection() { return Link().Current(); }
    CPhone& Phone() { return Connection().Phone(); }

    CProductService& Products() { return m_products; }
    CProductFacts& Product() { return m_products.product.facts; }
    void AnnounceProduct(bool a, bool b, bool c) { m_products.AnnounceChange(a, b, c, &m_products.product); }

    // Whether every reference, subscription and stream registration has been given back.
    bool HasEverythingBack();

private:
    STDMETHODIMP GetService(REFIID service, void** object) override;

    CLogService m_log{Ledger()};
    CConnectionService m_link{Ledger()};
    CProductService m_products{Ledger()};
    CSecurityService m_security{Ledger()};
};

} // namespace Simulator
