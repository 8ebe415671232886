#include "host/product_service.h"

#include <utility>

namespace Simulator {

namespace {

// The only events that this host fires.
constexpr LONG kChangeEvents = 0x8000;

VARIANT_BOOL ToVariantBool(bool flag)
{
    return flag ? VARIANT_TRUE : VARIANT_FALSE;
}

template <class List>
bool HasItem(const List& list, LONG index)
{
    return index >= 1 && std::cmp_less_equal(index, list.size());
}

} // namespace

STDMETHODIMP CRadioSystem::GetBandCount(LONG* count)
{
    return m_ledger.Tell(__func__, static_cast<LONG>(m_facts.systems[m_index].bands.size()), count);
}

STDMETHODIMP CRadioSystem::GetBand(LONG index, LONG* band)
{
    const auto& bands = m_facts.systems[m_index].bands;
    return HasItem(bands, index) ? m_ledger.Tell(__func__, bands[index - 1], band) : E_INVALIDARG;
}

STDMETHODIMP CRadioSystem::GetKind(LONG* kind)
{
    return m_ledger.Tell(__func__, m_facts.systems[m_index].kind, kind);
}

STDMETHODIMP CRadioSystems::GetSystemCount(LONG* count)
{
    return m_ledger.Tell(__func__, static_cast<LONG>(m_facts.systems.size()), count);
}

STDMETHODIMP CRadioSystems::GetSystem(LONG index, IKvRadioSystem** system)
{
    if (!HasItem(m_facts.systems, index))
        return E_INVALIDARG;
    return m_ledger.Lend(__func__, &m_systems.try_emplace(index, m_ledger, m_facts, index - 1).first->second, system);
}

STDMETHODIMP CProduct::GetProperty(LONG property, BSTR* text)
{
    if (const auto answer = m_ledger.Book(__func__))
        return *answer;
    *text = property == KV_PROPERTY_RF_CHIP && facts.rfChip ? SysAllocString(facts.rfChip->c_str()) : nullptr;
    return S_OK;
}

STDMETHODIMP CProduct::IsIdentified(VARIANT_BOOL* identified)
{
    return m_ledger.Tell(__func__, ToVariantBool(facts.isIdentified), identified);
}

STDMETHODIMP CProduct::GetProductCode(LONG* code)
{
    return m_ledger.Tell(__func__, facts.code, code);
}

STDMETHODIMP CProduct::GetSystems(IKvRadioSystems** systems)
{
    return m_ledger.Lend(__func__, &m_systems, systems);
}

STDMETHODIMP CProductDetection::Subscribe(IProductDetectionEvents2* sink, LONG mask, DWORD* cookie)
{
    if (const auto answer = m_ledger.Book(__func__))
        return *answer;
    if (mask != kChangeEvents)
        return E_INVALIDARG;
    *cookie = listeners.Add(sink);
    return S_OK;
}

STDMETHODIMP CProductDetection::Unsubscribe(DWORD cookie)
{
    m_ledger.Book(__func__);
    return listeners.Remove(cookie);
}

void CProductService::AnnounceChange(bool a, bool b, bool c, IKvProduct* announced) const
{
    for (const auto& [cookie, sink] : detection.listeners.All())
        sink->OnProductChanged(ToVariantBool(a), ToVariantBool(b), ToVariantBool(c), 0, announced);
}

STDMETHODIMP CProductService::GetProduct(IKvProduct** out)
{
    return m_ledger.Lend(__func__, &product, out);
}

STDMETHODIMP CProductService::GetProductDetection(IUnknown** out)
{
    return m_ledger.Lend(__func__, detection.AsOwn(), out);
}

} // namespace Simulator
