// The life of a feature, from hand-over to release, on the smallest one that has every part.
#include "kv_common/product_api_feature.h"

#include "feature_gsmrfcontrol/gsmrfcontrol.h"
#include "kv_common/create_object.h"
#include "kv_common/gsm_feature_base.h"
#include "kv_common/security_check_client.h"
#include "kv_productinformation_clientimpl/product_detection_client.h"
#include "kv_productinformation_clientimpl/product_information.h"
#include "support/hosted.h"
#include "support/memory_owner.h"
#include "support/recording_log.h"

#include <wkm_perm_kpl.h>

#include <thread>

using namespace testing;
using namespace Simulator;

namespace {

constexpr CSourceUnit kUnit{"small"};
constexpr HRESULT kHostFailure = static_cast<HRESULT>(0x80041234);

class CSmall final : public CProductApiFeature<CSmall, IGsmRssi>,
                     public CGsmFeatureBase,
                     public CProductDetectionClientImpl<CSmall>,
                     public CSecurityCheckClientImpl<CSmall> {
public:
    static constexpr const char* kTypeName = "class CSmall";

    STDMETHODIMP ReadRssi(LONG, double*) override
    {
        return ComCall("CSmall::Ask", Log(), [&] {
            DemandAccess(kUnit.Here());
            Oxv::ServerApi::Perm::CPmRecordSizeQueryReq request(1, 5);
            Oxv::ServerApi::Perm::CPmRecordSizeQueryResp reply;
            CheckHr(GetDefaultStream()->MsgIO(request, reply), kUnit.Here());
            return S_OK;
        });
    }

    HRESULT Ask() { return ReadRssi(0, nullptr); }

    std::function<void(const CProductNotice&)> onNotice = [](const CProductNotice&) {};

private:
    void OnProductChanged(const CProductNotice& notice) override { onNotice(notice); }
};

class Feature : public Hosted {
protected:
    void TearDown() override { EXPECT_FALSE(CModuleLock::IsHeld()) << "an object or a sink was left over"; }

    // Hands the access over itself, so that it keeps the object also when that fails.
    ComPtr<CSmall> Create(HRESULT expected = S_OK)
    {
        ComPtr<CSmall> created;
        EXPECT_HR(CreateInstance(created), S_OK);
        EXPECT_HR(created->SetSubsystemAccess(m_host.Access()), expected);
        return created;
    }
};

TEST_F(Feature, LogsItsWholeLifeAtTheHostsWriter)
{
    const CScopedTraceSettings global(3);
    m_host.Log().Settings() = {3, 0x20};
    auto feature = Create();
    EXPECT_HR(feature->Ask(), S_OK);
    m_host.Link().Reconnect();
    feature.Reset();

    const auto entries = m_host.Log().Take();
    EXPECT_THAT(entries, Each(Field(&CLogEntry::source, "class CSmall")));
    const std::string client = "CConnectionClientImpl<class CSmall>::";
    EXPECT_THAT(ReadLog(entries),
                ElementsAre("3 +class CSmall", "3 >CSmall::Ask", "3 >" + client + "InitDefaultStream",
                            "3 <" + client + "InitDefaultStream", EndsWith("Out - Message sent"),
                            EndsWith("In - Message received"), "3 <CSmall::Ask",
                            "3 >" + client + "OnConnectionInitialized", "3 <" + client + "OnConnectionInitialized",
                            "3 >" + client + "ReleaseAllStreams", "3 <" + client + "ReleaseAllStreams",
                            "3 -class CSmall"));
}

TEST_F(Feature, AsksTheHostForEachThingOnceAndOnlyWhenItNeedsIt)
{
    const auto feature = Create();
    EXPECT_HR(feature->SetSubsystemAccess(m_host.Access()), S_OK);
    EXPECT_EQ(m_ledger.Count("Subscribe"), 1);
    EXPECT_EQ(m_ledger.Count(IID_IKvConnectionService) + m_ledger.Count(IID_IKvSecurityCheckService), 0);

    EXPECT_HR(feature->Ask(), S_OK);
    m_host.Link().Fire(2);
    m_host.Link().Fire(4);
    EXPECT_HR(feature->Ask(), S_OK);
    EXPECT_THAT(m_host.Connection().Clients(), ElementsAre(L"class CSmall"));
    for (const char* call : {"GetHostConnection", "Advise", "GetCommunicationConnection", "GetSecurityObject"})
        EXPECT_EQ(m_ledger.Count(call), 1) << call;
}

TEST_F(Feature, SendsNothingWhileItsDemandIsRefused)
{
    const auto feature = Create();
    EXPECT_HR(feature->Ask(), S_OK);
    m_host.SetAccessLevel(2);
    EXPECT_HR(feature->Ask(), E_ACCESSDENIED);
    m_ledger.Spoil("DemandAccess", S_FALSE);
    EXPECT_HR(feature->Ask(), S_OK);
    EXPECT_THAT(Sent(), SizeIs(2));
}

TEST_F(Feature, NeedsSubsystemAccess)
{
    ComPtr<CSmall> feature;
    ASSERT_HR(CreateInstance(feature), S_OK);
    EXPECT_HR(feature->SetSubsystemAccess(nullptr), 0x840E0005);
    EXPECT_HR(feature->Ask(), 0x840E0005);
    EXPECT_EQ(TakeDescription(), "Framework: The host has not given the object its subsystem access.");
}

TEST_F(Feature, SurvivesEveryLapseOfTheHostAndRecovers)
{
    // What the hand-over and an exchange give when a call fails, and when it succeeds without delivering.
    const struct {
        CHostCall call;
        std::uint32_t handOver[2];
        std::uint32_t exchange[2];
    } cases[] = {
        {IID_IKvDiagnosticLogService, {}, {}},
        {"GetLogObject", {}, {}},
        {IID_IKvDiagnosticLogWrite, {}, {}},
        {IID_IKvProductInformation, {0x80041234, 0x80004003}, {}},
        {"GetProductDetection", {0x80041234, 0x80004002}, {}},
        {IID_IKvProductDetectionSource, {0x80004002, 0x80004002}, {}},
        {IID_IKvSecurityCheckService, {}, {0x80041234, 0x80004003}},
        {"GetSecurityObject", {}, {0x80041234, 0x80004003}},
        {IID_IKvConnectionService, {}, {0x80041234, 0x80004003}},
        {"GetHostConnection", {}, {0x80041234, 0x840E0006}},
        {IID_IConnectionPointContainer, {}, {}},
        {"FindConnectionPoint", {}, {}},
        {IID_IKvCommunication, {}, {0x840E0006, 0x840E0006}},
        {"GetCommunicationConnection", {}, {0x80041234, 0x80004003}},
    };
    for (const auto& [call, handOver, exchange] : cases) {
        for (const int succeeds : {0, 1}) {
            SCOPED_TRACE(PrintToString(call.key) + (succeeds ? " delivers nothing" : " fails"));
            m_ledger.Spoil(call, succeeds ? S_OK : kHostFailure);
            const auto feature = Create(handOver[succeeds]);
            EXPECT_HR(feature->Ask(), exchange[succeeds]);
            EXPECT_THAT(Sent(), SizeIs(exchange[succeeds] == 0 ? 1 : 0));

            m_ledger.Mend(call);
            EXPECT_HR(feature->Ask(), S_OK);
            Sent();
        }
    }
}

TEST_F(Feature, EndsOnlySubscriptionsThatWereMade)
{
    m_ledger.Spoil("Subscribe", kHostFailure);
    m_ledger.Spoil("Advise", kHostFailure);
    EXPECT_HR(Create(kHostFailure)->Ask(), S_OK);
    EXPECT_EQ(m_ledger.Count("Unsubscribe") + m_ledger.Count("Unadvise"), 0);
}

TEST_F(Feature, MovesToANewConnectionWhenTheExchangeUnderWayHasEnded)
{
    const auto feature = Create();
    CConnection& first = m_host.Connection();
    Script({Meanwhile([&] {
        m_host.Link().Reconnect();
        EXPECT_THAT(first.Clients(), SizeIs(1));
    })});
    EXPECT_HR(feature->Ask(), S_OK);
    EXPECT_THAT(first.Clients(), IsEmpty());

    // A stream that is just being opened on the old connection must not stay in use either.
    CConnection& second = m_host.Connection();
    m_ledger.During("GetCommunicationConnection", [&] { m_host.Link().Reconnect(); });
    EXPECT_HR(feature->Ask(), S_OK);
    EXPECT_HR(feature->Ask(), S_OK);

    EXPECT_THAT(first.TakeSent(), SizeIs(1));
    EXPECT_THAT(second.TakeSent(), SizeIs(1));
    EXPECT_THAT(Sent(), SizeIs(1));
}

TEST_F(Feature, ReportsAnUnusableNewConnectionAtOnce)
{
    const auto feature = Create();
    EXPECT_HR(feature->Ask(), S_OK);
    m_ledger.Spoil(IID_IKvCommunication, E_NOINTERFACE);
    m_host.Link().Fire(3);
    EXPECT_EQ(TakeDescription(), "Framework: The host offers no connection to the phone.");
    EXPECT_HR(feature->Ask(), 0x840E0006);
}

TEST_F(Feature, ComesToNoHarmFromEventsOnAnotherThread)
{
    // Held throughout, or the test would spend its time loading the library.
    const auto bystander = std::make_unique<Oxv::Communication::CStream>(&m_host.Connection(), L"", 16, GlobalLog());
    std::atomic<int> fired = 0;
    const std::jthread host([&](const std::stop_token& stop) {
        for (; !stop.stop_requested(); ++fired) {
            m_host.Link().Fire(3);
            m_host.AnnounceProduct(true, true, true);
        }
    });
    for (int life = 0; life < 20 || fired < 1000; ++life) {
        const auto feature = Create();
        for (int exchange = 0; exchange < 20; ++exchange)
            ASSERT_HR(feature->Ask(), S_OK);
    }
}

TEST_F(Feature, HearsOfProductChangesUntilItEnds)
{
    auto feature = Create();
    Lines heard;
    feature->onNotice = [&](const CProductNotice& notice) {
        heard.push_back(PrintToString(std::tuple(notice.a, notice.b, notice.c, notice.product != nullptr)));
        throw std::runtime_error("must not reach the host");
    };
    const auto sink = m_host.Products().detection.listeners.All().begin()->second;
    EXPECT_EQ(Query<IProductDetectionEvents2>(sink.Get()).Get(), sink.Get());
    EXPECT_FALSE(Query<IDispatch>(sink.Get()));

    m_host.AnnounceProduct(true, false, true);
    EXPECT_HR(sink->OnProductEvent(-1, -1, -1, 0, nullptr), S_OK);
    EXPECT_HR(sink->OnProductChanged(0, 1, 0, 0, nullptr), S_OK);
    feature.Reset();
    EXPECT_HR(sink->OnProductChanged(-1, -1, -1, 0, nullptr), S_OK);
    EXPECT_THAT(heard, ElementsAre("(true, false, true, true)", "(false, true, false, false)"));
}

TEST_F(Feature, IsCachedOnlyAfterItsHandOver)
{
    ComPtr<CSmall> cache;
    ComPtr<IGsmRssi> out[3];
    int prepared = 0;
    const auto prepare = [&](CSmall&) { ++prepared; };
    m_ledger.Spoil("Subscribe", kHostFailure);
    EXPECT_HR(GetOrCreateObject(out[0].GetAddressOf(), cache, m_host.Access(), prepare), kHostFailure);
    EXPECT_TRUE(!out[0] && !cache);

    m_ledger.Mend("Subscribe");
    EXPECT_HR(GetOrCreateObject(out[1].GetAddressOf(), cache, m_host.Access(), prepare), S_OK);
    EXPECT_HR(GetOrCreateObject(out[2].GetAddressOf(), cache, m_host.Access(), prepare), S_OK);
    EXPECT_HR(GetOrCreateObject(static_cast<IGsmRssi**>(nullptr), cache, m_host.Access(), prepare), E_POINTER);
    EXPECT_EQ(out[1].Get(), out[2].Get());
    EXPECT_EQ(m_ledger.Count("GetLogObject"), 2);
    EXPECT_EQ(prepared, 2) << "each object that was made, once";
    EXPECT_EQ(cache.Reset(), 2U);
}

TEST_F(Feature, CannotBeMadeOfAClassThatTakesNoAccess)
{
    using CPlain = CComObject<IUnknown>;
    ComPtr<IUnknown> out;
    EXPECT_HR(CreateObject<CPlain>(out.GetAddressOf(), m_host.Access()), 0x840E0007);
    EXPECT_THAT(TakeDescription(), HasSubstr("cannot be given subsystem access"));
    EXPECT_HR(CreateObject<CPlain>(out.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(out.Reset(), 0U);
}

TEST_F(Feature, LearnsTheRfChipFromTheHost)
{
    const std::pair<std::optional<std::wstring>, ERfChip> cases[] = {
        {L"05", ERfChip::MorabPlus}, {L"0612", ERfChip::Sorvel}, {L"07 B", ERfChip::Tarvo}, {L"08", ERfChip::Pelka},
        {L"105", ERfChip::Pelka},    {L"0", ERfChip::Pelka},     {L"", ERfChip::Pelka},     {{}, ERfChip::Pelka},
    };
    for (const auto& [text, chip] : cases) {
        m_host.Product().rfChip = text;
        EXPECT_EQ(ReadRfChip(m_host.Access()), chip) << PrintToString(text);
    }

    m_host.Product().rfChip = L"07";
    for (const CHostCall& call : {CHostCall(IID_IKvProductInformation), {"GetProduct"}, {"GetProperty"}}) {
        m_ledger.Spoil(call, kHostFailure);
        EXPECT_EQ(ReadRfChip(m_host.Access()), ERfChip::Pelka);
        m_ledger.Mend(call);
    }
}

TEST_F(Feature, KeepsTheRfControlButNotTheMemoryOfAReleasedRoot)
{
    ComPtr<CMemoryOwner> root = new CMemoryOwner;
    const auto memory = root->parts.To<IGsmPermUpdate>(root->pelka);
    CGsmFeatureBase base;
    CGsmFeatureBase child;
    EXPECT_HR(Try([&] { base.Init(memory, nullptr); }), 0x84060003);
    EXPECT_HR(Try([&] { base.GetRfControl(); }), 0x84060004);
    EXPECT_HR(Try([&] { base.GetPermUpdate(); }), 0x84060004);
    EXPECT_HR(Try([&] { child.InitFrom(base); }), 0x84060004);

    ComPtr<IGsmRfControl> control;
    ASSERT_HR(CreateObject<CGsmRfControl>(control.GetAddressOf(), m_host.Access()), S_OK);
    base.Init(memory, control.Get());
    control.Reset();
    child.InitFrom(base);
    auto inUse = child.GetPermUpdate();
    EXPECT_EQ(inUse.get(), &root->pelka);
    EXPECT_EQ(root.Reset(), 1U) << "the root must last as long as the operation";
    inUse.reset();

    EXPECT_HR(Try([&] { child.GetPermUpdate(); }), 0x84060004);
    EXPECT_HR(child.GetRfControl().SetRfOff(), S_OK);
}

} // namespace
