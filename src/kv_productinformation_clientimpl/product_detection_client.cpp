#include "kv_productinformation_clientimpl/product_detection_client.h"

#include "com/event_sink.h"

namespace {

constexpr CSourceUnit kUnit{R"(.\..\kv_productinformation_clientimpl\kv_productdetectionclient)"};

constexpr LONG kEventMask = 0x8000;

ComPtr<IKvProductDetectionSource> GetEventSource(IKvSubsystemAccess* access)
{
    const auto service = GetService<IKvProductInformation>(access, kUnit.At(200));
    const auto getDetection = [&](auto out) { return service->GetProductDetection(out); };
    ComPtr<IUnknown> detection;
    CheckHr(Receive(detection, getDetection, S_OK), kUnit.At(202));

    auto source = Query<IKvProductDetectionSource>(detection.Get());
    Verify(source != nullptr, E_NOINTERFACE, kUnit.At(204));
    return source;
}

} // namespace

class CProductDetectionClient::CProductDetectionEvents final : public CEventSink<IProductDetectionEvents2> {
public:
    CProductDetectionEvents(CComRoot& owner, CProductDetectionClient& client)
        : CEventSink(IID_IProductDetectionEvents2, owner), m_client(client)
    {
    }

    STDMETHODIMP OnProductEvent(VARIANT_BOOL, VARIANT_BOOL, VARIANT_BOOL, LONG, IKvProduct*) override { return S_OK; }

    STDMETHODIMP OnProductChanged(VARIANT_BOOL a, VARIANT_BOOL b, VARIANT_BOOL c, LONG, IKvProduct* product) override
    {
        return Deliver([&] { m_client.OnProductChanged({a != 0, b != 0, c != 0, product}); });
    }

private:
    CProductDetectionClient& m_client;
};

CProductDetectionClient::CProductDetectionClient() = default;

CProductDetectionClient::~CProductDetectionClient()
{
    if (!m_source)
        return;
    m_sink->Disconnect();
    try {
        CallOut([&] { return m_source->Unsubscribe(m_cookie); });
    } catch (...) {
        // The object ends whatever the host makes of it.
    }
}

void CProductDetectionClient::Connect(CComRoot& owner, const ISetSubsystemAccessImpl& access)
{
    if (m_source)
        return;

    const auto source = GetEventSource(access.GetSubsystemAccess());
    const ComPtr<CProductDetectionEvents> sink = new CProductDetectionEvents(owner, *this);
    try {
        CheckHr(CallOut([&] { return source->Subscribe(sink.Get(), kEventMask, &m_cookie); }), kUnit.At(205));
    } catch (...) {
        sink->Disconnect(); // the host may have kept it all the same
        throw;
    }
    m_sink = sink;
    m_source = source;
}
