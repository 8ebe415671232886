// The face through which a host subscribes to an object's events.
#pragma once

#include "com/dual.h"

#include <ocidl.h>

#include <map>
#include <memory>

// Has an identity of its own, as COM demands, but lives inside its container and shares its references.
class CConnectionPoint final : public IConnectionPoint {
public:
    CConnectionPoint(IConnectionPointContainer& container, REFIID events) : m_container(container), m_events(events) {}

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override { return m_container.AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return m_container.Release(); }

    STDMETHODIMP GetConnectionInterface(IID* iid) override;
    STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer** container) override;
    STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) override;
    STDMETHODIMP Unadvise(DWORD cookie) override;
    STDMETHODIMP EnumConnections(IEnumConnections** connections) override;

    REFIID GetEvents() const { return m_events; }

private:
    using Sink = std::shared_ptr<IUnknown>;

    IConnectionPointContainer& m_container;
    const IID& m_events;
    CLock m_lock;
    std::map<DWORD, Sink> m_sinks;
    DWORD m_lastCookie = 0;
};

// As it is, a container that has no connection point.
class CConnectionPointContainer : public CFace<IConnectionPointContainer> {
public:
    STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints** points) override;
    STDMETHODIMP FindConnectionPoint(REFIID events, IConnectionPoint** point) override;

protected:
    virtual CConnectionPoint* GetPoint() { return nullptr; }
};

template <class IEvents>
class CEventSource : public CConnectionPointContainer {
protected:
    CConnectionPoint* GetPoint() override { return &m_point; }

private:
    CConnectionPoint m_point{*this, __uuidof(IEvents)};
};
