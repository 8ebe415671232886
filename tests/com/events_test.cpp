#include "com/connection_points.h"
#include "com/event_subscription.h"
#include "com/object.h"
#include "support/hex.h"

#include <gmock/gmock.h>

#include <olectl.h>

#include <thread>

using namespace testing;

namespace {

class CSource final : public CComObject<CEventSource<IGsmRfEvents>> {};
class CSilentSource final : public CComObject<CConnectionPointContainer> {};

class CListener final : public CComObject<IUnknown> {
public:
    HRESULT Listen(IUnknown* source, CEventSubscription::Handler handler)
    {
        return subscription.Advise(source, DIID_IGsmRfEvents, *this, std::move(handler));
    }

    CEventSubscription subscription;
};

class Events : public Test {
protected:
    void SetUp() override { ASSERT_HR(m_source->FindConnectionPoint(DIID_IGsmRfEvents, m_point.GetAddressOf()), S_OK); }

    void TearDown() override
    {
        m_listener.Reset();
        EXPECT_THAT(Sinks(), IsEmpty());
        m_source.Reset();
        m_point.Reset();
        EXPECT_FALSE(CModuleLock::IsHeld()) << "an object was left over";
    }

    std::vector<ComPtr<IDispatch>> Sinks() const
    {
        ComPtr<IEnumConnections> connections;
        EXPECT_HR(m_point->EnumConnections(connections.GetAddressOf()), S_OK);
        std::vector<ComPtr<IDispatch>> sinks;
        for (CONNECTDATA connection; connections->Next(1, &connection, nullptr) == S_OK; connection.pUnk->Release())
            sinks.push_back(Query<IDispatch>(connection.pUnk));
        return sinks;
    }

    static void Fire(const ComPtr<IDispatch>& sink, DISPID event)
    {
        EXPECT_HR(sink->Invoke(event, IID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr), S_OK);
    }

    ComPtr<IConnectionPointContainer> m_source = new CSource;
    ComPtr<IConnectionPoint> m_point;
    ComPtr<CListener> m_listener = new CListener;
};

TEST_F(Events, AConnectionPointKnowsItsContainerAndRefusesWhatDoesNotFit)
{
    IID events{};
    ComPtr<IConnectionPointContainer> container;
    EXPECT_HR(m_point->GetConnectionInterface(&events), S_OK);
    EXPECT_TRUE(events == DIID_IGsmRfEvents);
    EXPECT_HR(m_point->GetConnectionPointContainer(container.GetAddressOf()), S_OK);
    EXPECT_EQ(container.Get(), m_source.Get());
    EXPECT_FALSE(Query<IConnectionPointContainer>(m_point.Get()));

    ComPtr<IEnumConnectionPoints> points;
    IConnectionPoint* found[2] = {};
    ULONG count = 0;
    ASSERT_HR(container->EnumConnectionPoints(points.GetAddressOf()), S_OK);
    EXPECT_HR(points->Next(2, found, &count), S_FALSE);
    ASSERT_THAT(found, ElementsAre(m_point.Get(), nullptr));
    found[0]->Release();

    DWORD cookie = 5;
    EXPECT_HR(container->FindConnectionPoint(IID_IDispatch, found), CONNECT_E_NOCONNECTION);
    EXPECT_HR(m_point->Advise(container.Get(), &cookie), CONNECT_E_CANNOTCONNECT);
    EXPECT_EQ(cookie, 0U);
    EXPECT_HR(m_point->Advise(nullptr, &cookie), E_POINTER);
    EXPECT_HR(m_point->Unadvise(1), CONNECT_E_NOCONNECTION);
}

TEST_F(Events, ReachTheListenerUntilItUnsubscribes)
{
    std::vector<DISPID> heard;
    const auto handler = [&](DISPID event) {
        heard.push_back(event);
        throw std::runtime_error("must not reach the host");
    };
    ASSERT_HR(m_listener->Listen(m_point.Get(), handler), E_NOINTERFACE);
    ASSERT_HR(m_listener->Listen(ComPtr<IConnectionPointContainer>(new CSilentSource).Get(), handler),
              CONNECT_E_NOCONNECTION);
    ASSERT_HR(m_listener->Listen(m_source.Get(), handler), S_OK);

    const ComPtr<IDispatch> sink = Sinks().at(0);
    EXPECT_THAT((std::array{sink->AddRef(), sink->Release()}), Each(1U));
    EXPECT_HR(sink->GetTypeInfoCount(nullptr), E_NOTIMPL);
    Fire(sink, 3);
    Fire(sink, 99);
    m_listener->subscription.Unadvise();
    EXPECT_THAT(Sinks(), IsEmpty());
    Fire(sink, 4);
    EXPECT_THAT(heard, ElementsAre(3, 99));
}

TEST_F(Events, KeepTheListenerWhileItHandlesOneAndNoLonger)
{
    const auto handler = [this](DISPID) {
        EXPECT_EQ(m_listener.Reset(), 1U);
        EXPECT_THAT(Sinks(), SizeIs(1));
    };
    ASSERT_HR(m_listener->Listen(m_source.Get(), handler), S_OK);

    const ComPtr<IDispatch> sink = Sinks().at(0);
    Fire(sink, 3);
    EXPECT_THAT(Sinks(), IsEmpty());
    Fire(sink, 3);
}

TEST_F(Events, FromAnotherThreadNeverMeetAListenerThatHasEnded)
{
    std::jthread host([this](const std::stop_token& stop) {
        while (!stop.stop_requested()) {
            for (const auto& sink : Sinks())
                Fire(sink, 3);
        }
    });

    std::atomic<int> handled = 0;
    while (handled < 2000) {
        const ComPtr<CListener> listener = new CListener;
        const auto handler = [&handled, self = listener.Get()](DISPID) {
            EXPECT_GT(static_cast<LONG>(self->AddRef()), 1);
            self->Release();
            ++handled;
        };
        ASSERT_HR(listener->Listen(m_source.Get(), handler), S_OK);
        std::this_thread::yield();
    }
    host = {};
}

} // namespace
