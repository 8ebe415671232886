#include "com/root.h"

#include <climits>

namespace {

// Far below zero: references taken while an object ends neither revive it nor end it again.
constexpr long kEnding = LONG_MIN / 2;

constexpr CSourceUnit kUnit{R"(com\root)"};

} // namespace

HRESULT RefuseCallBack(IDLogInterface& log) noexcept
{
    return SetFrameworkComError(log, FRAMEWORK_E_CALL_BACK_WOULD_WAIT);
}

CReentrantHold Hold(CReentrantLock& lock)
{
    CReentrantHold held(lock);
    if (!held)
        ThrowHr(RefuseCallBack(GlobalLog()), kUnit.Here());
    return held;
}

ULONG CComRoot::Release()
{
    const long left = --m_references;
    if (left == 0) {
        m_references = kEnding;
        // Nobody else can be calling: the object's own lock is not needed.
        UnlockedCall(GlobalLog(), [this] {
            FinalRelease();
            return S_OK;
        });
        delete this;
    }
    return left;
}

ComPtr<CComRoot> CBackLink::Follow()
{
    const std::lock_guard lock(m_lock);
    long references = m_target != nullptr ? m_target->m_references.load() : 0;
    while (references > 0 && !m_target->m_references.compare_exchange_weak(references, references + 1)) {
    }

    ComPtr<CComRoot> target;
    if (references > 0)
        *target.GetAddressOf() = m_target;
    return target;
}

void CBackLink::Cut()
{
    const std::lock_guard lock(m_lock);
    m_target = nullptr;
}

HRESULT AnswerQuery(IUnknown* found, void** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = found;
    if (found == nullptr)
        return E_NOINTERFACE;
    found->AddRef();
    return S_OK;
}
