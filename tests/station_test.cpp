// A station's whole work on one phone, run as a host runs it for day after day: with memory that runs out at any
// allocation of the DLL, and with a new root for every phone.
#include "support/dll.h"
#include "support/dll_heap.h"
#include "support/station_run.h"

#include <functional>

using namespace testing;

namespace {

// The DLL's own heap, watched from the moment it is loaded.
class Station : public Test {
protected:
    Station() { DllHeap::Watch("kv_gsmrf_impl.dll"); }

    // A new phone and host for each run, so that every run makes the same calls.
    CStationRun Run()
    {
        Simulator::CHost host;
        PrepareGenericPhone(host);
        host.Log().Settings() = m_hostLog;
        CStationRun run = RunStation(*m_dll.RootFactory().Get(), host);
        EXPECT_TRUE(host.HasEverythingBack());
        if (!run.failedCall.empty())
            run.failedCall += " with " + Code(run.failure);
        return run;
    }

    // The DLL keeps the paths of the four message libraries once it has looked them up, at its first failure with
    // a text from each. These are such failures.
    void LookUpTheErrorTexts()
    {
        Simulator::CHost host;
        ComPtr<IGsmRf> root;
        ASSERT_HR(m_dll.RootFactory()->CreateInstance(nullptr, IID_PPV_ARGS(root.GetAddressOf())), S_OK);
        ComPtr<IGsmRssi> rssi;
        EXPECT_HR(root->get_GsmRssi(rssi.GetAddressOf()), 0x840E0005);
        ASSERT_HR(As<ISetSubsystemAccess>(root)->SetSubsystemAccess(host.Access()), S_OK);
        ASSERT_HR(root->get_GsmRssi(rssi.GetAddressOf()), S_OK);
        double dbm = 0;
        EXPECT_HR(rssi->ReadRssi(3, &dbm), 0x84060600);
        host.Connection().Script(Simulator::Altered([](Simulator::Bytes& frame) { ++frame.at(8); }));
        EXPECT_HR(rssi->ReadRssi(0, &dbm), 0x8400A00C);

        ComPtr<IGsmTxPowerLevelTuning> tuning;
        ComPtr<IDoubleValues> values;
        ASSERT_HR(root->get_GsmTxPowerLevelTuning(tuning.GetAddressOf()), S_OK);
        ASSERT_HR(tuning->CreateDoubleValues(0, 0, 1, values.GetAddressOf()), S_OK);
        EXPECT_HR(values->Add(1, 0), 0x840E0C02);

        // A throw that finds no memory takes its exception from the run-time's reserve, whose lock keeps a block
        // from its first use until the DLL is unloaded.
        DllHeap::FailAfter(1);
        EXPECT_HR(rssi->ReadRssi(0, nullptr), 0x84060602);
        EXPECT_TRUE(DllHeap::HasFailed());
        DllHeap::FailAfter(0);
    }

    CLoadedDll m_dll;
    KvTraceSettings m_hostLog{};
};

TEST_F(Station, ExchangesMessagesOfAFixedSizeWithoutTheHeap)
{
    Simulator::CHost host;
    host.Log().Settings() = {-1, 0};
    FindJournal()->Settings() = {-1, 0};
    ComPtr<IGsmRf> root;
    ASSERT_HR(m_dll.RootFactory()->CreateInstance(nullptr, IID_PPV_ARGS(root.GetAddressOf())), S_OK);
    ASSERT_HR(As<ISetSubsystemAccess>(root)->SetSubsystemAccess(host.Access()), S_OK);
    ComPtr<IGsmRfControl> control;
    ComPtr<IGsmRssi> rssi;
    ASSERT_HR(root->get_GsmRfControl(control.GetAddressOf()), S_OK);
    ASSERT_HR(root->get_GsmRssi(rssi.GetAddressOf()), S_OK);
    ComPtr<IGsmRxParameters> rx;
    ComPtr<IGsmTxParameters> tx;
    ASSERT_HR(control->CreateRxParameters(rx.GetAddressOf()), S_OK);
    ASSERT_HR(control->CreateTxParameters(tx.GetAddressOf()), S_OK);
    ASSERT_HR(rx->put_Band(0), S_OK);
    ASSERT_HR(rx->put_Channel(37), S_OK);
    ASSERT_HR(rx->put_MonitorChannel(37), S_OK);
    ASSERT_HR(tx->put_Band(0), S_OK);
    ASSERT_HR(tx->put_Channel(37), S_OK);
    ASSERT_HR(tx->put_PowerLevel(5), S_OK);
    double dbm = 0;

    const std::pair<const char*, std::function<HRESULT()>> calls[] = {
        {"SetRfOff", [&] { return control->SetRfOff(); }},
        {"ReadRssi", [&] { return rssi->ReadRssi(2, &dbm); }},
        {"WriteRx", [&] { return control->WriteRx(rx.Get()); }},
        {"WriteTx", [&] { return control->WriteTx(tx.Get()); }},
    };
    for (const auto& [name, call] : calls) {
        ASSERT_HR(call(), S_OK) << name << " opens its stream";
        const std::int64_t before = DllHeap::Allocations();
        ASSERT_HR(call(), S_OK) << name;
        EXPECT_EQ(DllHeap::Allocations() - before, 0) << name;
    }
}

// Every run makes the same calls, so a byte that each root keeps shows after the second one; fifty also catch what is
// kept only now and then, as by a table that grows in steps. scripts/bench goes on to a thousand.
constexpr int kPhones = 50;

TEST_F(Station, MakesARootForEveryPhoneAndKeepsNothing)
{
    ASSERT_EQ(Run().failedCall, "");
    const std::int64_t inUse = DllHeap::BytesInUse();
    for (int phone = 0; phone < kPhones; ++phone)
        ASSERT_EQ(Run().failedCall, "") << "phone " << phone;
    EXPECT_EQ(DllHeap::BytesInUse(), inUse);
    FindJournal()->Take();
}

// Each shard fails every allocation whose number leaves its index when divided by their count, so that they can run
// side by side. A run makes some 5,000 allocations, each failed in a run of its own: with 64 shards, each shard ends
// in a few seconds, and well inside its limit on a busy machine.
constexpr int kShards = 64;

class EveryAllocation : public Station, public WithParamInterface<int> {};

TEST_P(EveryAllocation, FailsAloneAndLeavesNothingBehind)
{
    // Every record is made, so that the log's allocations fail too.
    FindJournal()->Settings() = {3, 0x20};
    m_hostLog = {3, 0x20};
    LookUpTheErrorTexts();
    ASSERT_EQ(Run().failedCall, "");
    const std::int64_t inUse = DllHeap::BytesInUse();
    const std::int64_t before = DllHeap::Allocations();
    ASSERT_EQ(Run().failedCall, "");
    const std::int64_t count = DllHeap::Allocations() - before;
    ASSERT_GT(count, 1000);
    std::printf("A run makes %lld allocations\n", static_cast<long long>(count));
    std::fflush(stdout);

    int failedCalls = 0;
    for (std::int64_t n = GetParam() + 1; n <= count; n += kShards) {
        DllHeap::FailAfter(n);
        const CStationRun run = Run();

        ASSERT_TRUE(DllHeap::HasFailed()) << "allocation " << n;
        DllHeap::FailAfter(0);
        EXPECT_EQ(run.leftBehind, "") << "allocation " << n << ": " << std::hex << run.failure;
        ASSERT_EQ(DllHeap::BytesInUse(), inUse) << "allocation " << n << " in " << run.failedCall;
        ASSERT_HR(m_dll.CanUnloadNow(), S_OK) << "allocation " << n << " in " << run.failedCall;
        failedCalls += run.failedCall.empty() ? 0 : 1;
        FindJournal()->Take();
    }
    std::printf("%d of those in this shard ended the run with a failed call\n", failedCalls);
}

INSTANTIATE_TEST_SUITE_P(Shards, EveryAllocation, Range(0, kShards));

// On 32-bit Windows nothing in a library says whether its exports pop their arguments (stdcall) or leave them to the
// caller (cdecl). The station's work, exchanges and log records included, goes through with either.
TEST(Libraries, ServeAStationWhetherTheirExportsPopTheirArgumentsOrNot)
{
    const struct {
        std::string link;
        std::string journal;
    } cases[] = {
        {BinFolder(), BinFolder()},
        {VariantFolder("link_cdecl"), VariantFolder("journal_cdecl")},
    };
    for (const auto& [link, journal] : cases) {
        SCOPED_TRACE(link);
        CScratchRegistry registry;
        registry.Set("Communication API", "StreamsDll", CScratchRegistry::Text(link));
        registry.Set("Diagnostic Log", "DiagnosticLogFilesPath", CScratchRegistry::Text(journal));
        registry.Set("OXV Server API", "Message DLL", CScratchRegistry::Text(BinFolder() + "\\kv_server_msg.dll"));
        CLoadedDll dll(journal);
        ASSERT_NE(FindJournal(journal), nullptr);
        FindJournal(journal)->Settings() = {3, 0x20};

        Simulator::CHost host;
        PrepareGenericPhone(host);
        EXPECT_EQ(RunStation(*dll.RootFactory().Get(), host).failedCall, "");
        EXPECT_TRUE(host.HasEverythingBack());
        EXPECT_THAT(ReadLog(FindJournal(journal)->Take()), AllOf(Contains("3 >CGsmMultiSlotBursts::SetBandDefaults"),
                                                                 Contains("3 <CGsmMultiSlotBursts::SetBandDefaults")));
    }
}

} // namespace
