#include "com/connection_points.h"

#include "com/enumerator.h"

#include <olectl.h>

#include <vector>

STDMETHODIMP CConnectionPoint::QueryInterface(REFIID iid, void** out)
{
    return AnswerQuery(iid == IID_IConnectionPoint || iid == IID_IUnknown ? this : nullptr, out);
}

STDMETHODIMP CConnectionPoint::GetConnectionInterface(IID* iid)
{
    if (iid == nullptr)
        return E_POINTER;
    *iid = m_events;
    return S_OK;
}

STDMETHODIMP CConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container)
{
    return AnswerQuery(&m_container, reinterpret_cast<void**>(container));
}

STDMETHODIMP CConnectionPoint::Advise(IUnknown* sink, DWORD* cookie)
{
    return UnlockedCall(GlobalLog(), [&] {
        if (cookie != nullptr)
            *cookie = 0;
        if (sink == nullptr || cookie == nullptr)
            return E_POINTER;

        void* events = nullptr;
        if (FAILED(sink->QueryInterface(m_events, &events)) || events == nullptr)
            return CONNECT_E_CANNOTCONNECT;
        const Sink shared = ShareReference(static_cast<IUnknown*>(events));

        const std::lock_guard lock(m_lock);
        m_sinks.emplace(++m_lastCookie, shared);
        *cookie = m_lastCookie;
        return S_OK;
    });
}

STDMETHODIMP CConnectionPoint::Unadvise(DWORD cookie)
{
    std::unique_lock lock(m_lock);
    const auto removed = m_sinks.extract(cookie);
    lock.unlock();
    return removed ? S_OK : CONNECT_E_NOCONNECTION;
}

STDMETHODIMP CConnectionPoint::EnumConnections(IEnumConnections** connections)
{
    return UnlockedCall(GlobalLog(), [&] {
        std::unique_lock lock(m_lock);
        const std::vector<std::pair<DWORD, Sink>> sinks(m_sinks.begin(), m_sinks.end());
        lock.unlock();

        const auto count = [size = sinks.size()] { return size; };
        const auto copy = [sinks](std::size_t index) {
            const auto& [cookie, sink] = sinks[index];
            sink->AddRef();
            return CONNECTDATA{sink.get(), cookie};
        };
        return CreateEnumerator<IEnumConnections, CONNECTDATA>(connections, {this, count, copy});
    });
}

STDMETHODIMP CConnectionPointContainer::EnumConnectionPoints(IEnumConnectionPoints** points)
{
    CConnectionPoint* point = GetPoint();
    const auto count = [point] { return point != nullptr ? 1U : 0U; };
    const auto copy = [point](std::size_t) {
        point->AddRef();
        return point;
    };
    return CreateEnumerator<IEnumConnectionPoints, IConnectionPoint*>(points, {this, count, copy});
}

STDMETHODIMP CConnectionPointContainer::FindConnectionPoint(REFIID events, IConnectionPoint** point)
{
    if (point == nullptr)
        return E_POINTER;
    *point = nullptr;

    CConnectionPoint* own = GetPoint();
    if (own == nullptr || own->GetEvents() != events)
        return CONNECT_E_NOCONNECTION;
    return AnswerQuery(own, reinterpret_cast<void**>(point));
}
