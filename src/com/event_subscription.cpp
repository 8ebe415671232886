#include "com/event_subscription.h"

#include "com/event_sink.h"
#include "com/foreign_calls.h"

class CEventSubscription::CSink final : public CEventSink<IDispatch> {
public:
    CSink(REFIID events, CComRoot& listener, Handler handler)
        : CEventSink(events, listener), m_handler(std::move(handler))
    {
    }

    STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }

    STDMETHODIMP Invoke(DISPID event, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return Deliver([&] { m_handler(event); });
    }

private:
    const Handler m_handler;
};

CEventSubscription::CEventSubscription() = default;

CEventSubscription::~CEventSubscription()
{
    Unadvise();
}

HRESULT CEventSubscription::Advise(IUnknown* source, REFIID events, CComRoot& listener, Handler handler) noexcept
{
    return UnlockedCall(GlobalLog(), [&] {
        Unadvise();
        const auto container = Query<IConnectionPointContainer>(source);
        if (!container)
            return E_NOINTERFACE;

        ComPtr<IConnectionPoint> point;
        HRESULT hr = Receive(point, [&](auto out) { return container->FindConnectionPoint(events, out); });
        if (FAILED(hr))
            return hr;

        m_sink = new CSink(events, listener, std::move(handler));
        hr = CallOut([&] { return point->Advise(m_sink.Get(), &m_cookie); });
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
        CallOut([&] { return m_point->Unadvise(m_cookie); });
    m_point.Reset();
    m_sink.Reset();
}
