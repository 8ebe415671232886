#include "kv_common/gsm_feature_base.h"

namespace {

constexpr CSourceUnit kUnit{R"(.\kv_gsm_feature_base)"};

void VerifyRoot(bool isThere)
{
    Verify(isThere, GSMRF_E_NO_ROOT, kUnit.At(177));
}

} // namespace

void CGsmFeatureBase::Init(const CWeakRef<IGsmPermUpdate>& permUpdate, IGsmRfControl* rfControl)
{
    Verify(rfControl != nullptr, GSMRF_E_NULL_ARGUMENT, kUnit.At(122));
    if (m_initialised)
        return;
    m_permUpdate = permUpdate;
    m_rfControl = rfControl;
    m_initialised = true;
}

void CGsmFeatureBase::InitFrom(const CGsmFeatureBase& other)
{
    VerifyRoot(other.m_initialised);
    Init(other.m_permUpdate, other.m_rfControl.Get());
    m_records = other.m_records;
}

std::shared_ptr<IGsmPermUpdate> CGsmFeatureBase::GetPermUpdate() const
{
    auto permUpdate = m_initialised ? m_permUpdate.Lock() : nullptr;
    VerifyRoot(permUpdate != nullptr);
    return permUpdate;
}

IGsmRfControl& CGsmFeatureBase::GetRfControl() const
{
    VerifyRoot(m_initialised);
    return *m_rfControl.Get();
}
