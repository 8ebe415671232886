/*
 * Checks how the RF info object builds its band list and when it reads the DSP version. Refresh
 * takes the bands from the host's system lists and falls back on the product code when there are
 * none or a list call fails; the newer interface then also reads the version from the phone. Both
 * interfaces work on the same state but report failures differently. A product notice can void the
 * version, so the tests alternate notices, refreshes and queries.
 */
#include "support/dll.h"

using namespace testing;
using namespace Simulator;

namespace {

constexpr const char* kVersionRead = "F1: A0 08 00";

class RfInfo : public WithRoot {
protected:
    // Joins the band codes in list order, one digit each, so "0235" means bands 0, 2, 3 and 5. The
    // order is part of what the tests check, and an empty text means an empty list.
    std::string Bands()
    {
        std::string codes;
        for (LONG i = 0, band = 0; i < Get(m_info, &IGsmRfInfo::get_BandCount); ++i) {
            EXPECT_HR(m_info2->GetBand(i, &band), S_OK);
            codes += std::to_string(band);
        }
        return codes;
    }

    // The version, or the code of the failure.
    std::string Version()
    {
        LONG version = 0;
        const HRESULT hr = m_info2->get_DspVersion(&version);
        return FAILED(hr) ? Code(hr) : std::to_string(version);
    }

    ComPtr<IGsmRfInfo> m_info = Get(m_root, &IGsmRf::get_GsmRfInfo);
    ComPtr<IGsmRfInfo2> m_info2 = As<IGsmRfInfo2>(m_info);
};

TEST_F(RfInfo, TakesTheHostsListsWithoutAskingThePhone)
{
    EXPECT_EQ(Bands(), "");
    // Host band 1 gives 03 and host band 0 gives 67, as the single lists below confirm. The system
    // marked 2 starts with 0, so 67 would lead the result if it counted.
    m_host.Product().systems = {{2, {0, 1}}, {1, {1, 4, 2}}, {1, {-1, 3, 0}}};
    EXPECT_HR(m_info->Refresh(), S_OK);
    EXPECT_EQ(Bands(), "03142567");

    for (const auto& [band, codes] : {std::pair{0, "67"}, {1, "03"}}) {
        m_host.Product().systems = {{1, {band}}};
        EXPECT_HR(m_info2->Refresh(), S_OK);
        EXPECT_EQ(Bands(), codes);
    }
    EXPECT_EQ(Version(), "84060704");
    EXPECT_THAT(Sent(), IsEmpty());
}

TEST_F(RfInfo, KnowsTheBandsOfEachProductCode)
{
    const std::pair<std::vector<LONG>, const char*> cases[] = {
        {{8}, "03"},
        {{12, 28}, "25"},
        {{13, 15, 27}, "0134"},
        {{14}, "0235"},
        {{23, 30, 31, 37, 40}, "012345"},
        {{24, 26}, "6275"},
        {{25, 32, 35}, "612745"},
        {{29, 33, 34, 36, 38, 39, 41}, "60127345"},
        {{-1, 7, 9, 11, 16, 22, 42}, ""},
    };
    for (const auto& [products, codes] : cases) {
        for (const LONG product : products) {
            m_host.Product().code = product;
            EXPECT_HR(m_info->Refresh(), S_OK);
            EXPECT_EQ(Bands(), codes) << product;
        }
    }
    EXPECT_THAT(Sent(), IsEmpty());
}

TEST_F(RfInfo, FallsBackOnTheProductCodeWhenTheListsFail)
{
    m_host.Product() = {.code = 8, .systems = {{1, {2}}}};
    for (const CHostCall& call : {CHostCall(IID_IKvProductBands),
                                  {"GetSystems"},
                                  {"GetSystemCount"},
                                  {"GetSystem"},
                                  {"GetKind"},
                                  {"GetBandCount"},
                                  {"GetBand"}}) {
        m_ledger.Spoil(call, E_FAIL);
        EXPECT_HR(m_info->Refresh(), S_OK);
        EXPECT_EQ(Bands(), "03") << call.key;
        m_ledger.Mend(call);
    }
}

TEST_F(RfInfo, DiffersBetweenItsInterfacesWhenTheHostKnowsTooLittle)
{
    m_host.Product().code = 8;
    m_info->Refresh();
    // GetProduct answers S_OK here without being of use. IGsmRfInfo hides this and keeps the old
    // list, while IGsmRfInfo2 returns an error. When GetProductCode fails instead, the list is
    // emptied, so the bands of an earlier code do not linger.
    m_ledger.Spoil("GetProduct", S_OK);
    EXPECT_HR(m_info->Refresh(), S_OK);
    EXPECT_HR(m_info2->Refresh(), 0x84060700);
    EXPECT_EQ(Bands(), "03");

    m_ledger.Mend("GetProduct");
    m_ledger.Spoil("GetProductCode", E_FAIL);
    EXPECT_HR(m_info->Refresh(), S_OK);
    EXPECT_EQ(Bands(), "");
    EXPECT_HR(m_info2->Refresh(), 0x84060705);

    As<ISetSubsystemAccess>(m_info)->SetSubsystemAccess(nullptr);
    EXPECT_HR(m_info->Refresh(), 0x84060700);
    EXPECT_HR(m_info2->Refresh(), 0x84060700);
    EXPECT_THAT(Sent(), IsEmpty());
}

TEST_F(RfInfo, ReadsTheVersionOnceForEachPhone)
{
    Script({Answer(Hex("A1 02 C8 05"))});
    EXPECT_HR(m_info2->Refresh(), S_OK);
    m_host.AnnounceProduct(false, true, false);
    m_host.Product().code = 8;
    EXPECT_HR(m_info2->Refresh(), S_OK);
    // The version is C8, the third byte of the reply, and it bears on the bands: for product code
    // 8, version 200 gives 60127345 and the phone's usual 27 gives 03. The notice above, with just
    // its second flag set, left the version in place.
    EXPECT_EQ(Version() + ' ' + Bands(), "200 60127345");
    EXPECT_THAT(Sent(), ElementsAre(kVersionRead));

    for (const bool isFirstFlag : {true, false}) {
        m_host.AnnounceProduct(isFirstFlag, false, !isFirstFlag);
        EXPECT_EQ(Version(), "84060704");
        EXPECT_HR(m_info2->Refresh(), S_OK);
        EXPECT_EQ(Version() + ' ' + Bands(), "27 03");
    }

    m_host.AnnounceProduct(true, true, true);
    Script({Meanwhile([&] { m_host.AnnounceProduct(true, true, true); })});
    EXPECT_HR(m_info2->Refresh(), S_OK);
    EXPECT_EQ(Version(), "84060704") << "that version was the former phone's";
}

// A Refresh called back inside the version read finds the stream in use: it has read nothing, and says so.
TEST_F(RfInfo, RefusesARefreshCalledBackInsideTheVersionRead)
{
    HRESULT inner = S_OK;
    Script({Meanwhile([&] { inner = m_info2->Refresh(); })});
    EXPECT_HR(m_info2->Refresh(), S_OK);
    EXPECT_HR(inner, 0x8400A00F);
    EXPECT_EQ(Version(), "27");
    EXPECT_THAT(Sent(), ElementsAre(kVersionRead));
}

TEST_F(RfInfo, GivesUpOnTheVersionUntilThePhoneChanges)
{
    for (const Reply& failure : {Silence(), Answer(Hex("A1 00"))}) {
        m_host.AnnounceProduct(true, false, false);
        Script({failure});
        // The second builds the list again; the third has nothing to do.
        for (const LONG code : {29, 8, 12}) {
            m_host.Product().code = code;
            EXPECT_HR(m_info2->Refresh(), S_OK);
        }
        // Code 12 alone would give 25, so the 03 of code 8 shows that the third Refresh left the
        // list as it was. The failure is remembered too, which is why three refreshes send one
        // read.
        EXPECT_EQ(Version() + ' ' + Bands(), "84060701 03");
        EXPECT_THAT(Sent(), ElementsAre(kVersionRead));
    }
}

TEST_F(RfInfo, AnswersSmallQuestionsAndRefusesWithoutADescription)
{
    std::string flags;
    for (LONG band = -1, flag = 0; band <= 8; ++band) {
        EXPECT_HR(m_info->IsEdgeBand(band, &flag), S_OK);
        flags += std::to_string(flag);
    }
    // The digits stand for bands -1 to 8, so the ones fall on 3, 4, 5 and 7. Bands out of range
    // give 0, not an error.
    EXPECT_EQ(flags, "0000111010");
    EXPECT_EQ(Get(m_info, &IGsmRfInfo::get_EdgeSupported), 1);

    m_info->Refresh();
    EXPECT_EQ(Version(), "84060704"); // leaves a description behind
    // The index is checked before the pointer: 8 is past the end and gives 0x84060703 even with
    // null, while 7 gets as far as the null check. After these refusals the description left by
    // get_DspVersion is gone.
    EXPECT_HR(m_info->GetBand(-1, nullptr), 0x84060703);
    EXPECT_HR(m_info->GetBand(8, nullptr), 0x84060703);
    for (const HRESULT hr :
         {m_info->GetBand(7, nullptr), m_info->get_BandCount(nullptr), m_info->IsEdgeBand(3, nullptr),
          m_info->get_EdgeSupported(nullptr), m_info2->get_DspVersion(nullptr)})
        EXPECT_HR(hr, 0x84060702);
    EXPECT_EQ(TakeDescription(), "{none}");

    IConnectionPoint* point = nullptr;
    EXPECT_HR(As<IConnectionPointContainer>(m_info)->FindConnectionPoint(DIID_IGsmRfEvents, &point), 0x80040200);
    EXPECT_HR(As<ISupportErrorInfo>(m_info)->InterfaceSupportsErrorInfo(IID_IGsmRfInfo), S_OK);
    EXPECT_HR(As<ISupportErrorInfo>(m_info)->InterfaceSupportsErrorInfo(IID_IGsmRfInfo2), S_FALSE);
}

} // namespace
