// What every object through which a host's events reach us has in common.
#pragma once

#include "com/root.h"
#include "diagnostics/boundary.h"

// An object of its own, because a host that is just firing an event may hold it longer than the listener lives.
template <class Interface>
class CEventSink : public Interface, protected CComRoot {
public:
    // From now on events reach nothing.
    void Disconnect() { m_listener.Cut(); }

    STDMETHODIMP QueryInterface(REFIID iid, void** out) final
    {
        return AnswerQuery(iid == m_events || iid == __uuidof(Interface) || iid == IID_IUnknown ? this : nullptr, out);
    }

    // The count is kept for safety, and is none of the host's business: it is always told 1.
    STDMETHODIMP_(ULONG) AddRef() final
    {
        CComRoot::AddRef();
        return 1;
    }

    STDMETHODIMP_(ULONG) Release() final
    {
        CComRoot::Release();
        return 1;
    }

protected:
    CEventSink(REFIID events, CComRoot& listener) : m_events(events), m_listener(listener) {}

    // Runs `handle` while the listener is kept alive. What it throws is reported; the host is always told S_OK.
    template <class Handle>
    HRESULT Deliver(Handle&& handle)
    {
        // The listener may end here, and with it the last reference to this sink.
        const ComPtr<CEventSink> self = this;
        // Not the sink's own ComCall: an event waits for no call, not even another event.
        UnlockedCall(GlobalLog(), [&] {
            if (const auto listener = m_listener.Follow())
                handle();
            return S_OK;
        });
        return S_OK;
    }

private:
    const IID m_events;
    CBackLink m_listener;
};
