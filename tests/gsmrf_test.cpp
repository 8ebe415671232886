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

TEST_F(Root, MakesNothingWithoutAccessOrAPlaceToPutIt)
{
    IGsmRssi* rssi = nullptr;
    EXPECT_HR(NewRoot()->get_GsmRssi(&rssi), 0x840E0005);
    EXPECT_THAT(TakeDescription(), HasSubstr("subsystem access"));
    EXPECT_HR(m_root->get_GsmRssi(nullptr), E_POINTER);
    EXPECT_EQ(m_ledger.Count("GetLogObject"), 1) << "only the root has been given access";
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
                               info->get_BandCount(&count) == S_OK && count == 8 &&
                               info->GetBand(7, &band) == S_OK && band == 7;
            *failures += works ? 0 : 1;
        }
    };
    int failures[2] = {};
    std::thread other(use, 1, -110.25, &failures[1]);
    use(2, -110.5, &failures[0]);
    other.join();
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
