// The host's connection to the phone, and its events.
#pragma once

#include "host/part.h"
#include "link/connection.h"

namespace Simulator {

// Is its own connection point, which nobody here can tell.
class CHostConnection final : public CPart<IOpaque, IKvCommunication, IConnectionPointContainer, IConnectionPoint> {
public:
    explicit CHostConnection(CLedger& ledger) : CPart(ledger) { m_connections.push_back(NewConnection()); }

    // Earlier ones stay valid for as long as the host lives.
    CConnection& Current();
    // Takes a new connection, with a new phone behind it, and announces it.
    void Reconnect();
    void Fire(DISPID event);

    // Subscriptions, streams, object ids and references to connections that have not been given back.
    std::size_t CountLeftovers();

private:
    ComPtr<CConnection> NewConnection();

    STDMETHODIMP GetCommunicationConnection(IUnknown** connection) override;

    STDMETHODIMP FindConnectionPoint(REFIID events, IConnectionPoint** point) override;
    STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) override;
    STDMETHODIMP Unadvise(DWORD cookie) override;

    STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
    STDMETHODIMP GetConnectionInterface(IID*) override { return E_NOTIMPL; }
    STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer**) override { return E_NOTIMPL; }
    STDMETHODIMP EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }

    CListeners<IDispatch> m_listeners;
    std::mutex m_mutex;
    std::vector<ComPtr<CConnection>> m_connections;
};

class CConnectionService final : public CPart<IKvConnectionService> {
public:
    using CPart::CPart;

    CHostConnection connection{m_ledger};

private:
    STDMETHODIMP GetHostConnection(IUnknown** out) override { return m_ledger.Lend(__func__, connection.AsOwn(), out); }
};

} // namespace Simulator
