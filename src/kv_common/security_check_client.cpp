#include "kv_common/security_check_client.h"

namespace {

constexpr CSourceUnit kUnit{R"(.\kv_securitycheck_impl)"};

constexpr LONG kTuningAccessLevel = 3;

ComPtr<IKvSecurityCheck> GetSecurityCheck(IKvSubsystemAccess* access)
{
    const auto service = GetService<IKvSecurityCheckService>(access, kUnit.At(86));
    return Require<IKvSecurityCheck>([&](auto out) { return service->GetSecurityObject(out); }, kUnit.At(88));
}

} // namespace

void CSecurityCheckClient::Demand(const ISetSubsystemAccessImpl& access, CLocation location)
{
    if (!m_check)
        m_check = GetSecurityCheck(access.GetSubsystemAccess());
    CheckHr(CallOut([&] { return m_check->DemandAccess(kTuningAccessLevel); }), location);
}
