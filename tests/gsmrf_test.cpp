// The root object: what it answers, and how it makes, shares and lets go of its features.
#include "support/dll.h"

#include <thread>

using namespace testing;

namespace {

using Root = WithRoot;

TEST_F(Root, IsOneObjectBehindFourInterfaces)
{
    const auto rssi = Get(m_root, &IGsmRf::get_GsmRssi);
    EXPECT_EQ(Get(As<IGsmRf2>(m_root), &IGsmRf2::get_GsmRssi).Get(), rssi.Get());
    EXPECT_EQ(Get(As<IGsmRf3>(m_root), &IGsmRf3::get_GsmRssi).Get(), rssi.Get());
    EXPECT_EQ(As<IDispatch>(As<IGsmRfProto>(m_root)).Get(), m_root.Get());

    const auto support = As<ISupportErrorInfo>(m_root);
    for (const IID& iid : {IID_IGsmRf, IID_IGsmRf2, IID_IGsmRf3})
        EXPECT_HR(support->InterfaceSupportsErrorInfo(iid), S_OK);
    for (const IID& iid : {IID_IGsmRfProto, IID_ISetSubsystemAccess})
        EXPECT_HR(support->InterfaceSupportsErrorInfo(iid), S_FALSE);
}

// Objects of a class are numbered one after the other, so a number left out is an object that was made in between.
TEST_F(Root, MakesNothingWithoutAccessOrAPlaceToPutIt)
{
    m_host.Log().Settings() = {3, 0x20};
    const auto numberOfNextRssi = [&] {
        const auto other = NewRoot();
        EXPECT_HR(As<ISetSubsystemAccess>(other)->SetSubsystemAccess(m_host.Access()), S_OK);
        Get(other, &IGsmRf::get_GsmRssi);
        LONG number = 0;
        for (const auto& entry : m_host.Log().Take())
            number = entry.source == "class CGsmRssi" ? entry.id : number;
        return number;
    };

    const LONG before = numberOfNextRssi();
    auto* rssi = reinterpret_cast<IGsmRssi*>(1);
    EXPECT_HR(NewRoot()->get_GsmRssi(&rssi), 0x840E0005);
    EXPECT_EQ(rssi, nullptr);
    EXPECT_THAT(TakeDescription(), HasSubstr("subsystem access"));
    EXPECT_HR(m_root->get_GsmRssi(nullptr), E_POINTER);
    EXPECT_EQ(numberOfNextRssi(), before + 1);
}

// The Dxr Tx tuning uses neither, but is wired to the memory and the RF control as every feature is.
TEST_F(Root, MakesTheRfControlWithTheDxrTxTuningToo)
{
    const auto proto = As<IGsmRfProto>(m_root);
    m_ledger.Spoil("Subscribe", E_ABORT);
    auto* tuning = reinterpret_cast<IGsmDxrTxTuning*>(1);
    EXPECT_HR(proto->get_GsmDxrTxTuning(&tuning), 0x84060003);
    EXPECT_EQ(tuning, nullptr);

    m_ledger.Mend("Subscribe");
    EXPECT_HR(Get(proto, &IGsmRfProto::get_GsmDxrTxTuning)->put_Band(0), S_OK);
    EXPECT_EQ(m_ledger.Count("Subscribe"), 2) << "an RF control that could not subscribe, and one that could";
}

// Each class of each chip, in the order of the root's fields; they end the other way round.
TEST_F(Root, EndsItsFeaturesInTheReverseOfTheirOrder)
{
    SwitchLogOn();
    m_host.Log().Settings() = {3, 0x20};
    Get(m_root, &IGsmRf::get_GsmRfControl);
    for (const wchar_t* chip : {L"04", L"07", L"05", L"06"}) {
        m_host.Product().rfChip = chip;
        Get(m_root, &IGsmRf::get_GsmRxSequence);
    }
    for (const wchar_t* chip : {L"04", L"05", L"07"}) {
        m_host.Product().rfChip = chip;
        Get(m_root, &IGsmRf::get_GsmTxPowerLevelTuning);
    }
    Get(m_root, &IGsmRf::get_GsmTxIqSelfTuning);
    Get(m_root, &IGsmRf::get_GsmMultiSlot);
    Get(m_root, &IGsmRf::get_GsmRssi);
    Get(m_root, &IGsmRf::get_GsmRfInfo);
    Get(As<IGsmRfProto>(m_root), &IGsmRfProto::get_GsmDxrTxTuning);
    Get(As<IGsmRf2>(m_root), &IGsmRf2::get_GsmTxIqTuning);
    ObjectLog();

    FindJournal()->Settings() = {};
    m_root.Reset();
    EXPECT_THAT(ObjectLog(),
                ElementsAre("3 -class CGsmTxIqTuning", "3 -class CGsmDxrTxTuning", "3 -class CGsmRfInfo",
                            "3 -class CGsmRssi", "3 -class CGsmMultiSlot", "3 -class CGsmTxIqSelfTuning",
                            "3 -class CGsmTarvoTxPowerLevelTuning", "3 -class CGsmMorabPlusTxPowerLevelTuning",
                            "3 -class CGsmTxPowerLevelTuning", "3 -class CGsmDxrRxSequence",
                            "3 -class CGsmMorabRxSequence", "3 -class CGsmTarvoRxSequence", "3 -class CGsmRxSequence",
                            "3 -class CGsmRfControl", "3 -class CGsmRf"));
}

TEST_F(Root, MakesTheRfControlWithItsFirstFeatureAndEndsItLast)
{
    SwitchLogOn();
    m_host.Log().Settings() = {3, 0x20};
    Get(m_root, &IGsmRf::get_GsmMultiSlot);
    EXPECT_THAT(ObjectLog(),
                ElementsAre("3 >CGsmRf::get_GsmMultiSlot", "3 >CGsmRf::get_GsmFeatureT", "3 +class CGsmMultiSlot",
                            "3 >CGsmRf::get_GsmRfControl", "3 >CGsmRf::get_GsmFeatureT", "3 +class CGsmRfControl",
                            "3 <CGsmRf::get_GsmFeatureT", "3 <CGsmRf::get_GsmRfControl", "3 <CGsmRf::get_GsmFeatureT",
                            "3 <CGsmRf::get_GsmMultiSlot"));

    FindJournal()->Settings() = {};
    Get(m_root, &IGsmRf::get_GsmRfInfo);
    Get(m_root, &IGsmRf::get_GsmRfControl);
    m_root.Reset();
    EXPECT_THAT(ObjectLog(), ElementsAre("3 +class CGsmRfInfo", "3 -class CGsmRfInfo", "3 -class CGsmMultiSlot",
                                         "3 -class CGsmRfControl", "3 -class CGsmRf"));
}

// A getter that fails hands out nothing, as COM has it. What was made before the failure stays cached.
TEST_F(Root, TriesAgainAfterAFailedHandOver)
{
    SwitchLogOn();
    m_host.Log().Settings() = {3, 0x20};
    m_ledger.Spoil("Subscribe", E_ABORT);
    auto* control = reinterpret_cast<IGsmRfControl*>(1);
    auto* multiSlot = reinterpret_cast<IGsmMultiSlot*>(1);
    EXPECT_HR(m_root->get_GsmRfControl(&control), E_ABORT);
    EXPECT_HR(m_root->get_GsmMultiSlot(&multiSlot), 0x84060003);
    EXPECT_EQ(control, nullptr);
    EXPECT_EQ(multiSlot, nullptr);
    EXPECT_HR(m_dll.CanUnloadNow(), S_FALSE) << "the root keeps the multislot";

    m_ledger.Mend("Subscribe");
    EXPECT_HR(Get(m_root, &IGsmRf::get_GsmMultiSlot)->Stop(), S_OK);
    const Lines log = ObjectLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), "3 +class CGsmMultiSlot"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "3 -class CGsmRfControl"), 2) << "the two that could not subscribe";
}

TEST_F(Root, MakesOneObjectForTwoThreads)
{
    ComPtr<IGsmRssi> other;
    std::thread thread;
    m_ledger.During("GetLogObject", [&] {
        thread = std::thread([&] { other = Get(m_root, &IGsmRf::get_GsmRssi); });
        Sleep(100); // time for it to make a second one, if it could
    });
    const auto own = Get(m_root, &IGsmRf::get_GsmRssi);
    thread.join();
    EXPECT_EQ(own.Get(), other.Get());
}

// Each object serves one call at a time, and makes a caller on another thread wait.
TEST_F(Root, LetsTwoThreadsShareAFeature)
{
    const auto rssi = Get(m_root, &IGsmRf::get_GsmRssi);
    const auto info = As<IGsmRfInfo2>(Get(m_root, &IGsmRf::get_GsmRfInfo));
    // Four GSM bands, each with its EDGE code: GSM850's two come last.
    m_host.Product().systems = {{1, {1, 4, 2}}, {1, {3, 0}}};

    // With the receiver off, the simulated phone gives -110 dBm, a quarter of a decibel less for each index.
    const auto use = [&](LONG index, double dbm, int* failures) {
        for (int i = 0; i < 1000; ++i) {
            double read = 0;
            LONG count = 0;
            LONG band = 0;
            const bool works = rssi->ReadRssi(index, &read) == S_OK && read == dbm && info->Refresh() == S_OK &&
                               info->get_BandCount(&count) == S_OK && count == 8 && info->GetBand(7, &band) == S_OK &&
                               band == 7;
            *failures += works ? 0 : 1;
        }
    };
    // The other thread starts from inside this thread's first exchange, so that the two overlap for certain: its first
    // reading does not begin until this one has ended.
    int failures[2] = {};
    std::thread other;
    Lines logWhileHeld;
    SwitchLogOn();
    Script({Meanwhile([&] {
        other = std::thread(use, 1, -110.25, &failures[1]);
        Sleep(100); // time for it to break in, if it could
        logWhileHeld = ObjectLog();
        FindJournal()->Settings() = {-1, 0};
    })});
    use(2, -110.5, &failures[0]);
    other.join();
    EXPECT_THAT(logWhileHeld, Contains("3 >CGsmRssi::ReadRssi").Times(1));
    EXPECT_THAT(failures, ElementsAre(0, 0));
    m_host.Connection().TakeSent();
}

TEST_F(Root, LeavesItsFeaturesWorkingEachOnItsOwnStream)
{
    const auto rssi = Get(m_root, &IGsmRf::get_GsmRssi);
    const auto multiSlot = Get(m_root, &IGsmRf::get_GsmMultiSlot);
    EXPECT_EQ(m_root.Reset(), 0U);

    double dbm = 0;
    EXPECT_HR(rssi->ReadRssi(0, &dbm), S_OK);
    EXPECT_HR(multiSlot->Stop(), S_OK);
    EXPECT_THAT(m_host.Connection().Clients(), ElementsAre(L"class CGsmRssi", L"class CGsmRfControl"));
    EXPECT_HR(m_dll.CanUnloadNow(), S_FALSE);
}

} // namespace
