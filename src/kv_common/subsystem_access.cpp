#include "kv_common/subsystem_access.h"

#include "diagnostics/error_report.h"

namespace {

constexpr CSourceUnit kUnit{R"(..\kv_common\isetsubsystemaccessimpl)"};

} // namespace

IKvSubsystemAccess* ISetSubsystemAccessImpl::GetSubsystemAccess() const
{
    IKvSubsystemAccess* const access = FindSubsystemAccess();
    if (access == nullptr)
        ThrowHr(SetFrameworkComError(FRAMEWORK_E_NO_SUBSYSTEM_ACCESS), kUnit.At(90));
    return access;
}
