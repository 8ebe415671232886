#include "feature_gsmrxsequence/rx_chips.h"

#include "kv_common/bands.h"

namespace {

using enum ERxWord;

// clang-format off
constexpr CRxIdRun kPelkaBandIds[] = {{100, 102, 100}, {3000, 3008, 100}, {4000, 4018, 100}, {5000, 5006, 100}};
constexpr CRxIdRun kPelkaCommonIds[] = {{1000, 1001}, {2000, 2002}, {4400, 4400}};

constexpr CRxReplyField kPelkaFields[] = {
    {14, 100, AmRegister, 100},
    {16, 101, AmRegister, 100},
    {18, 102, Signed64, 100},
    {20, 1000, Unsigned64},
    {102, 1001, Signed64},
    {22, 2000, Signed64},
    {98, 2001, Signed64},
    {100, 2002, Signed64},
    {24, 3000, Signed64, 100, 9},
    {44, 4000, Unsigned64, 100, 15},
    {74, 4015, Signed, 100, 1, true},
    {76, 4016, AfcSlope, 100, 1, true},
    {80, 4017, Unsigned, 100},
    {78, 4018, Unsigned, 100},
    {78, 4400, Unsigned},
    {84, 5000, Unsigned, 100, 7},
};

// 4017 has no field, so it is not stored.
constexpr CRxStoreRun kPelkaStored[] = {
    {{100, 101, 100}, ERxStore::AmRegister, 4},
    {{3000, 3008, 100}, ERxStore::Offset, 4},
    {{4000, 4000, 100}, ERxStore::Offset, 4},
    {{4018, 4018, 100}, ERxStore::AsIs, 4},
    {{4115, 4116}, ERxStore::AsIs},
    {{4400, 4400}, ERxStore::AsIs},
    {{5000, 5001, 100}, ERxStore::ChannelFilter, 2},
    {{5002, 5002, 100}, ERxStore::ChannelFilterPair, 2},
    {{5004, 5004, 100}, ERxStore::ChannelFilterPair, 2},
    {{5006, 5006, 100}, ERxStore::AsIs, 2},
};

constexpr CRxIdRun kNarrowBandIds[] = {{3000, 3008, 100}, {4000, 4014, 100}};
constexpr CRxIdRun kNarrowCommonIds[] = {{1000, 1001}, {2000, 2002}, {4401, 4401}, {6000, 6004}};

// The frame of the generic chip, read otherwise.
constexpr CRxReplyField kNarrowFields[] = {
    {20, 1000, Signed64},
    {22, 2000, Signed64},
    {24, 3000, Signed64, 100, 9},
    {44, 4000, Signed64, 100, 15},
    {74, 6001, Signed, 0, 1, true},
    {76, 6000, Signed, 0, 1, true},
    {78, 6002, Signed, 0, 1, true},
    {80, 6003, Signed, 0, 1, true},
    {82, 6004, Signed, 0, 1, true},
    {84, 4401, Signed},
    {98, 2001, Signed64},
    {100, 2002, Signed64},
    {102, 1001, Signed64},
};

constexpr CRxStoreRun kNarrowStored[] = {
    {{3000, 3008, 100}, ERxStore::Offset, 4},
    {{4000, 4014, 100}, ERxStore::Offset, 4},
    {{6000, 6004}, ERxStore::AsIs},
};

constexpr CRxIdRun kDxrBandIds[] = {{5400, 5425, 50}, {5620, 5628, 20}};
constexpr CRxIdRun kDxrCommonIds[] = {{5600, 5601}, {5610, 5612}, {5700, 5705}};

// The AFC slopes come before the coarse AFC value.
constexpr CRxReplyField kDxrFields[] = {
    {14, 5600, Signed64},
    {16, 5610, Signed64},
    {18, 5620, Signed64, 20, 9},
    {38, 5400, Signed64, 50, 26},
    {90, 5700, Signed64},
    {92, 5702, Signed64, 0, 3},
    {98, 5701, Signed64},
    {100, 5705, Signed64},
    {102, 5611, Signed64, 0, 2},
    {106, 5601, Signed64},
};
// clang-format on

constexpr std::size_t kAfcDoneAt = 42;
constexpr std::size_t kAfcDaAt = 74;
constexpr std::size_t kShortestNarrowFrame = 43;
constexpr std::uint16_t kChannelList = 0x40;
constexpr std::uint16_t kNarrowChannelList = 0x20;

bool Holds(const CRxIdRun& run, std::size_t bandIndex, std::int32_t id)
{
    const std::int32_t offset = RxIdFor(0, run.bandStep, bandIndex);
    return id >= run.first + offset && id <= run.last + offset;
}

// Tarvo and Morab differ only in their names.
constexpr CRxChip NarrowChip(const char* className, const char* sourceUnit, const char* validatorPrefix)
{
    return {.className = className,
            .sourceUnit = sourceUnit,
            .validatorPrefix = validatorPrefix,
            .bandIds = kNarrowBandIds,
            .commonIds = kNarrowCommonIds,
            .isStepAWord = true,
            .replyLength = 104,
            .fields = kNarrowFields,
            .isReplyChecked = false,
            .afcDoneAt = kAfcDoneAt,
            .afcFedBackAt = CRxChip::kNowhere,
            .shortestFirstFrame = kShortestNarrowFrame,
            .logsWaitFailure = false,
            .channelListTunings = kNarrowChannelList,
            .stored = kNarrowStored,
            .queriesIndexes = false,
            .hasSignedWrite = false};
}

} // namespace

constinit const CRxChip kPelkaRx{.className = "CGsmRxSequence",
                                 .sourceUnit = R"(feature_gsmrxsequence\gsmrxsequence)",
                                 .validatorPrefix = "",
                                 .bandIds = kPelkaBandIds,
                                 .commonIds = kPelkaCommonIds,
                                 .isStepAWord = true,
                                 .replyLength = 104,
                                 .fields = kPelkaFields,
                                 .isReplyChecked = true,
                                 .afcDoneAt = kAfcDoneAt,
                                 .afcFedBackAt = kAfcDaAt,
                                 .shortestFirstFrame = CRxChip::kNoSecondWait,
                                 .logsWaitFailure = true,
                                 .channelListTunings = kChannelList,
                                 .stored = kPelkaStored,
                                 .queriesIndexes = true,
                                 .hasSignedWrite = true};

constinit const CRxChip kTarvoRx =
    NarrowChip("CGsmTarvoRxSequence", R"(feature_gsmrxsequence\gsmtarvorxsequence)", "Tarvo");
constinit const CRxChip kMorabRx =
    NarrowChip("CGsmMorabRxSequence", R"(feature_gsmrxsequence\gsmmorabrxsequence)", "Morab");

// It stores nothing, and tells no AFC result for later settings.
constinit const CRxChip kDxrRx{.className = "CGsmDxrRxSequence",
                               .sourceUnit = R"(feature_gsmrxsequence\gsmdxrrxsequence)",
                               .validatorPrefix = "Dxr",
                               .bandIds = kDxrBandIds,
                               .commonIds = kDxrCommonIds,
                               .isStepAWord = false,
                               .replyLength = 108,
                               .fields = kDxrFields,
                               .isReplyChecked = false,
                               .afcDoneAt = CRxChip::kNowhere,
                               .afcFedBackAt = CRxChip::kNowhere,
                               .shortestFirstFrame = CRxChip::kNoSecondWait,
                               .logsWaitFailure = true,
                               .channelListTunings = kChannelList,
                               .stored = {},
                               .queriesIndexes = false,
                               .hasSignedWrite = false};

std::size_t RxBandIndex(std::int32_t band)
{
    for (std::size_t i = 0; i < kBands.size(); ++i) {
        if (kBands[i].code == band)
            return i;
    }
    return kRxBandCount;
}

bool IsBandId(const CRxChip& chip, std::size_t bandIndex, std::int32_t id)
{
    for (const CRxIdRun& run : chip.bandIds) {
        if (Holds(run, bandIndex, id))
            return true;
    }
    return false;
}

bool IsCommonId(const CRxChip& chip, std::int32_t id)
{
    for (const CRxIdRun& run : chip.commonIds) {
        if (Holds(run, 0, id))
            return true;
    }
    return false;
}

const CRxStoreRun* FindStoreRun(const CRxChip& chip, std::int32_t id)
{
    for (const CRxStoreRun& run : chip.stored) {
        for (std::size_t band = 0; band < run.bands; ++band) {
            if (Holds(run.ids, band, id))
                return &run;
        }
    }
    return nullptr;
}
