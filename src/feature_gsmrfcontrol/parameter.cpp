#include "feature_gsmrfcontrol/parameter.h"

HRESULT CParameter::Get(LONG* value) const
{
    return UnlockedCall({m_scope.name, "::get_", m_rule.name}, m_log, [&] {
        Verify(value != nullptr, GSMRF_E_NULL_ARGUMENT, m_scope.unit.At(m_rule.getSite));
        *value = Read();
        return S_OK;
    });
}

HRESULT CParameter::Put(LONG value)
{
    return UnlockedCall({m_scope.name, "::put_", m_rule.name}, m_log, [&] {
        Verify(value >= 0 || m_rule.ifNegative == S_OK, m_rule.ifNegative, m_scope.unit.At(m_rule.putSite));
        if (IsLogged(ELogLevel::Trace))
            m_log.Write(ELogLevel::Trace, CDLogTextRecord(m_rule.note).AppendValue(m_rule.tag, value));
        m_value = value;
        return S_OK;
    });
}

LONG CParameter::Read() const
{
    TraceRead();
    return m_value;
}

void CParameter::TraceRead() const
{
    if (m_scope.tracesReads)
        const CDLogFunctionTrace trace({m_scope.name, "::get_", m_rule.name}, m_log);
}
