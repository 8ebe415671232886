#include "com/event_subscription.h"

#include "diagnostics/boundary.h"

// An object of its own, because a host that is just firing an event may hold it longer than the listener lives.
class CEventSubscription::CSink final : public IDispatch, private CComRoot {
public:
    CSink(REFIID events, CComRoot& listener, Handler handler)
        : m_events(events), m_listener(listener), m_handler(std::move(handler))
    {
    }

    void Disconnect() { m_listener.Cut(); }

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        return AnswerQuery(iid == m_events || iid == IID_IDispatch || iid == IID_IUnknown ? this : nullptr, out);
    }

    // The count is kept for safety, and is none of the host's business: it is always told 1.
    STDMETHODIMP_(ULONG) AddRef() override
    {
        CComRoot::AddRef();
        return 1;
    }

    STDMETHODIMP_(ULONG) Release() override
    {
        CComRoot::Release();
        return 1;
    }

    STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }

    STDMETHODIMP Invoke(DISPID event, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        // The handler may end the subscription, and with it the last reference to this sink.
        const ComPtr<CSink> self = this;
        ComCall(GlobalLog(), [&] {
            if (const auto listener = m_listener.Follow())
                m_handler(event);
            return S_OK;
        });
        return S_OK;
    }

private:
    const IID m_events;
    CBackLink m_listener;
    const Handler m_handler;
};

CEventSubscription::CEventSubscription() = default;

CEventSubscription::~CEventSubscription()
{
    Unadvise();
}

HRESULT CEventSubscription::Advise(IUnknown* source, REFIID events, CComRoot& listener, Handler handler) noexcept
{
    return ComCall(GlobalLog(), [&] {
        Unadvise();
        const auto container = Query<IConnectionPointContainer>(source);
        if (!container)
            return E_NOINTERFACE;

        ComPtr<IConnectionPoint> point;
        HRESULT hr = Receive(point, [&](auto out) { return container->FindConnectionPoint(events, out); });
        if (FAILED(hr))
            return hr;

        m_sink = new CSink(events, listener, std::move(handler));
        hr = point->Advise(m_sink.Get(), &m_cookie);
        if (SUCCEEDED(hr))
            m_point = point;
        else
            Unadvise();
        return hr;
    });
}

void CEventSubscription::Unadvise()
{
    if (m_sink)
        m_sink->Disconnect();
    if (m_point)
        m_point->Unadvise(m_cookie);
    m_point.Reset();
    m_sink.Reset();
}
