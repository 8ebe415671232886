#include "host/connection_service.h"

namespace Simulator {

CConnection& CHostConnection::Current()
{
    const std::lock_guard lock(m_mutex);
    return *m_connections.back().Get();
}

void CHostConnection::Reconnect()
{
    std::unique_lock lock(m_mutex);
    m_connections.push_back(NewConnection());
    lock.unlock();
    Fire(DISPID_CONNECTION_INITIALIZED);
}

// Each frame that the phone is sent, and each wait for one it sends, is a call out, as a call to the host is.
ComPtr<CConnection> CHostConnection::NewConnection()
{
    ComPtr<CConnection> connection = new CConnection;
    connection->OnEveryFrame([this] { m_ledger.NoteCallOut(); });
    return connection;
}

void CHostConnection::Fire(DISPID event)
{
    DISPPARAMS none{};
    for (const auto& [cookie, sink] : m_listeners.All())
        sink->Invoke(event, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr);
}

std::size_t CHostConnection::CountLeftovers()
{
    std::size_t count = m_listeners.All().size();
    const std::lock_guard lock(m_mutex);
    for (const auto& connection : m_connections) {
        connection->AddRef();
        const ULONG lent = connection->Release() - 1;
        count += lent + connection->Clients().size() + connection->ObjectIdsInUse();
    }
    return count;
}

STDMETHODIMP CHostConnection::GetCommunicationConnection(IUnknown** connection)
{
    return m_ledger.Lend(__func__, &Current(), connection);
}

STDMETHODIMP CHostConnection::FindConnectionPoint(REFIID events, IConnectionPoint** point)
{
    return m_ledger.Lend(__func__, events == DIID__IConnectionEvents ? this : nullptr, point);
}

STDMETHODIMP CHostConnection::Advise(IUnknown* sink, DWORD* cookie)
{
    if (const auto answer = m_ledger.Book(__func__))
        return *answer;
    ComPtr<IDispatch> events;
    if (FAILED(sink->QueryInterface(DIID__IConnectionEvents, reinterpret_cast<void**>(events.GetAddressOf()))))
        return CONNECT_E_CANNOTCONNECT;
    *cookie = m_listeners.Add(events.Get());
    return S_OK;
}

STDMETHODIMP CHostConnection::Unadvise(DWORD cookie)
{
    m_ledger.Book(__func__);
    return m_listeners.Remove(cookie);
}

} // namespace Simulator
