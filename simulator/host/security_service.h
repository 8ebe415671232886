// The host's security check, which grants every access level up to the one that is set.
#pragma once

#include "host/part.h"

namespace Simulator {

class CSecurityCheck final : public CPart<IKvSecurityCheck> {
public:
    using CPart::CPart;

    std::atomic<LONG> granted = 3;

private:
    STDMETHODIMP DemandAccess(LONG level) override
    {
        return m_ledger.Book(__func__).value_or(level <= granted ? S_OK : E_ACCESSDENIED);
    }
};

class CSecurityService final : public CPart<IKvSecurityCheckService> {
public:
    using CPart::CPart;

    void SetAccessLevel(LONG level) { m_check.granted = level; }

private:
    STDMETHODIMP GetSecurityObject(IKvSecurityCheck** check) override
    {
        return m_ledger.Lend(__func__, &m_check, check);
    }

    CSecurityCheck m_check{m_ledger};
};

} // namespace Simulator
