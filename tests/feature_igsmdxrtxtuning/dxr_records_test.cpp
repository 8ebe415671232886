// The Dxr records as the DSP reads them.
#include "feature_igsmdxrtxtuning/dxr_records.h"
#include "support/hex.h"
#include "support/recording_log.h"

#include <gmock/gmock.h>

using namespace testing;

using Lines = std::vector<std::string>;

namespace {

std::string HexAt(const Bytes& record, std::size_t offset, std::size_t count)
{
    return ToHex(ByteView(record).subspan(offset, count));
}

TEST(DxrRecords, BelongToTheirBand)
{
    const std::pair<std::int32_t, std::array<std::uint32_t, 3>> cases[] = {
        {0, {10, 14, 6}}, {1, {11, 15, 7}}, {2, {12, 16, 8}}, {6, {9, 13, 5}}};
    for (const auto& [band, records] : cases) {
        const CDxrBandRecords* found = FindDxrBandRecords(band);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ((std::array{found->amAm, found->amPm, found->powerLevels}), records) << band;
    }
    for (const std::int32_t band : {-1, 3, 4, 5, 7})
        EXPECT_EQ(FindDxrBandRecords(band), nullptr) << band;
}

TEST(DxrRecords, KeepAPlaceForEachTable)
{
    CRecordingLog log;
    CDxrTableSet tables;
    tables[1][1] = std::vector<std::int32_t>(32, 0x1234);
    tables[2][0] = std::vector<std::int32_t>{-1, 0x10203};
    const Bytes record = PackDxrTableRecord(tables, "AMAM", log);
    ASSERT_EQ(record.size(), 384u);
    Bytes expected(384, 0);
    for (std::size_t i = 192; i < 256; i += 2) {
        expected[i] = 0x12;
        expected[i + 1] = 0x34;
    }
    expected[256] = expected[257] = 0xFF;
    expected[258] = 0x02;
    expected[259] = 0x03;
    EXPECT_EQ(record, expected) << "(Mid, high) and (High, low) in their places, the others zero";

    EXPECT_TRUE(FitsDxrTableRecord(tables));
    tables[0][0] = std::vector<std::int32_t>(33, 0);
    EXPECT_FALSE(FitsDxrTableRecord(tables));
}

CDxrLevelSet OneLevel(const CDxrPowerLevel& level)
{
    CDxrLevelSet levels;
    levels[0][1] = {level};
    return levels;
}

TEST(DxrRecords, PackEachPowerLevelIntoAScaleAndARampWord)
{
    CRecordingLog log;
    const std::pair<CDxrPowerLevel, std::string> cases[] = {
        {{300, 0xAB, 1, 0, 0x5C}, "05 CA B9 2C"},
        {{1023, 0xFF, 1, 1, 0xFF}, "0F FF FF FF"},
        {{1, 0x1AB, 0x102, 0x101, 0x15C}, "05 CA B4 01"}, // the low byte of all but the ramp, overlapping
        {{0x1FFFF, 0, 0, 0, 0}, "00 00 FF FF"},
    };
    for (const auto& [level, words] : cases) {
        const Bytes record = PackDxrPowerLevelRecord(OneLevel(level), log);
        ASSERT_EQ(record.size(), 276u);
        EXPECT_EQ(HexAt(record, 0, 2) + ' ' + HexAt(record, 46, 2), words);
    }
}

TEST(DxrRecords, PutTheLowPaModeWhereItsRampIsNotZero)
{
    CRecordingLog log;
    CDxrLevelSet levels;
    levels[2][1] = {{100, 0, 1, 0, 1}, {200, 0, 1, 0, 2}, {300, 0, 1, 0, 3}};
    levels[2][0] = {{0, 0, 0, 0, 9}, {50, 0, 0, 0, 5}};
    const Bytes record = PackDxrPowerLevelRecord(levels, log);
    EXPECT_EQ(HexAt(record, 184, 6), "00 10 00 50 00 30");
    EXPECT_EQ(HexAt(record, 184 + 46, 6), "08 64 00 32 09 2C");
    EXPECT_EQ(std::count(record.begin(), record.begin() + 184, 0), 184);

    EXPECT_TRUE(FitsDxrPowerLevelRecord(levels));
    levels[1][0].resize(24, {1, 0, 0, 0, 0});
    EXPECT_FALSE(FitsDxrPowerLevelRecord(levels));
}

// "0, " for each of `count` zero bytes, as the log writes them.
std::string LoggedZeros(std::size_t count)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += "0, ";
    return text;
}

TEST(DxrRecords, LogWhatTheyPackOnlyWhenTracing)
{
    CRecordingLog log;
    CDxrTableSet tables;
    tables[0][1] = std::vector<std::int32_t>{-1, 1023};
    CDxrLevelSet levels;
    levels[1][1] = {{300, 0xAB, 1, 0, 0x5C}};
    levels[1][0] = {{0, 0, 0, 0, 9}, {50, -5, 0, 1, 5}};
    PackDxrTableRecord(tables, "AMPM", log);
    PackDxrPowerLevelRecord(levels, log);
    EXPECT_THAT(log.Take(), IsEmpty());

    const CScopedTraceSettings tracing(3);
    PackDxrTableRecord(tables, "AMPM", log);
    EXPECT_EQ(log.Take(),
              Lines({"3 AMPM Low, PaModeLow, size: (2)0", "3 ", "3 AMPM Low, PaModeHigh, size: (2)2", "3 -1, 1023, ",
                     "3 AMPM Mid, PaModeLow, size: (2)0", "3 ", "3 AMPM Mid, PaModeHigh, size: (2)0", "3 ",
                     "3 AMPM High, PaModeLow, size: (2)0", "3 ", "3 AMPM High, PaModeHigh, size: (2)0", "3 "}));

    // Each position's high PA levels, then its low ones, numbered from 1; then the bytes of the whole record.
    PackDxrPowerLevelRecord(levels, log);
    const std::string mid = "5, ca, 0, 5f, " + LoggedZeros(42) + "b9, 2c, b4, 32, " + LoggedZeros(42);
    EXPECT_EQ(log.Take(),
              Lines({"3 [1] 300, 171, 1, 0, 92", "3 [1] 0, 0, 0, 0, 9", "3 [2] 50, -5, 0, 1, 5",
                     "3 PLEV PM bytes, PaModeHigh, size: (2)276", "3 " + LoggedZeros(92) + mid + LoggedZeros(92)}));
}

TEST(DxrRecords, LayOutTheCommonTxData)
{
    const CDxrCommonTxData data = {{0x0102, 0x0203, 0x0304, 0x0405, 0x0506, 0x0607, 0x0708, 0x10809}, {0x1FF, 2, 3}};
    EXPECT_EQ(ToHex(PackDxrCommonTxRecord(data)), "01 02 02 03 03 04 04 05 05 06 06 07 07 08 08 09 00 FF 00 02 00 03");
}

} // namespace
