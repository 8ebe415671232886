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

TEST_F(Root, TriesAgainAfterAFailedHandOver)
{
    m_ledger.Spoil("Subscribe", E_ABORT);
    ComPtr<IGsmRfControl> control;
    ComPtr<IGsmMultiSlot> multiSlot;
    EXPECT_HR(m_root->get_GsmRfControl(control.GetAddressOf()), E_ABORT);
    EXPECT_HR(m_root->get_GsmMultiSlot(multiSlot.GetAddressOf()), 0x84060003);
    ASSERT_TRUE(control && multiSlot);
    EXPECT_HR(multiSlot->Stop(), 0x84060004);

    m_ledger.Mend("Subscribe");
    EXPECT_EQ(Get(m_root, &IGsmRf::get_GsmMultiSlot).Get(), multiSlot.Get());
    EXPECT_NE(Get(m_root, &IGsmRf::get_GsmRfControl).Get(), control.Get());
    EXPECT_HR(multiSlot->Stop(), S_OK);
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
