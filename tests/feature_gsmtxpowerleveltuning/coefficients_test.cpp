// What each identifier of the Tx power tables is.
#include "feature_gsmtxpowerleveltuning/coefficients.h"

#include <gmock/gmock.h>

namespace {

std::vector<std::int32_t> IdsWhere(bool (*is)(std::int32_t))
{
    std::vector<std::int32_t> ids;
    for (std::int32_t id = 6000; id <= 7700; ++id) {
        if (is(id))
            ids.push_back(id);
    }
    return ids;
}

TEST(Coefficients, AreOfOneKindEach)
{
    EXPECT_THAT(IdsWhere(IsBaseId), testing::ElementsAre(6100, 6200, 6300, 6400, 6500, 6600, 6700, 6800, 6900, 7000,
                                                         7100, 7200, 7300, 7400, 7500, 7600));
    EXPECT_THAT(IdsWhere(IsRawValueId),
                testing::ElementsAre(6219, 6221, 6223, 6419, 6421, 6423, 6622, 6624, 6626, 6821, 6823, 6825, 7016, 7018,
                                     7020, 7216, 7218, 7220, 7419, 7421, 7423, 7619, 7621, 7623));
}

TEST(Coefficients, BelongToTheirTablesBandModulationAndPaMode)
{
    const struct {
        std::int32_t id;
        std::optional<std::int32_t> band;
        bool isEdge, isHighPa;
    } cases[] = {
        {6099, {}, false, false}, {6100, 6, false, false}, {6118, 6, false, false},  {6119, {}, false, false},
        {6224, 6, false, true},   {6300, 0, false, false}, {6519, 1, false, false},  {6627, 1, false, true},
        {6718, 2, false, false},  {6826, 2, false, true},  {6827, {}, false, false}, {6915, 6, true, false},
        {7021, 6, true, true},    {7115, 0, true, false},  {7221, 0, true, true},    {7316, 1, true, false},
        {7424, 1, true, true},    {7516, 2, true, false},  {7600, 2, true, true},    {7625, {}, false, false},
    };
    for (const auto& [id, band, isEdge, isHighPa] : cases) {
        EXPECT_EQ(GetBandCodeOfId(id), band) << id;
        EXPECT_EQ(IsEdgeId(id), isEdge) << id;
        EXPECT_EQ(IsHighPaId(id), isHighPa) << id;
    }
}

// The Tarvo chip has no raw values: it takes their identifiers for levels. Its index table gives them no field, so
// nothing that the DLL sends or stores shows it.
TEST(Coefficients, AreRawValuesOnlyOnChipsThatHaveThem)
{
    using enum ECoefficientKind;
    const struct {
        const CTxPowerChip* chip;
        std::int32_t id;
        ECoefficientKind kind;
    } cases[] = {
        {&kPelkaTxPower, 6200, Base},     {&kPelkaTxPower, 6219, RawValue},     {&kPelkaTxPower, 6220, Level},
        {&kPelkaTxPower, 7623, RawValue}, {&kMorabPlusTxPower, 6219, RawValue}, {&kMorabPlusTxPower, 6622, RawValue},
        {&kTarvoTxPower, 6200, Base},     {&kTarvoTxPower, 6219, Level},        {&kTarvoTxPower, 6622, Level},
    };
    for (const auto& [chip, id, kind] : cases)
        EXPECT_EQ(KindOf(*chip, id), kind) << id;
}

TEST(Coefficients, HaveABaseForEachBandModulationAndPaMode)
{
    EXPECT_EQ(GetBaseId(6, 0, 0), 6100);
    EXPECT_EQ(GetBaseId(0, 0, 7), 6400);
    EXPECT_EQ(GetBaseId(2, -1, 1), 7600);
    EXPECT_EQ(GetBaseId(1, 1, 0), 7300);
    for (const std::int32_t band : {-1, 3, 4, 5, 7})
        EXPECT_EQ(GetBaseId(band, 0, 0), std::nullopt);
}

} // namespace
