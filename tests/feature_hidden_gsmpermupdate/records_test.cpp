// The index tables, and values as the fields of a record.
#include "feature_hidden_gsmpermupdate/record_fields.h"

#include "kv_common/numbers.h"
#include "support/hex.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The sums were worked out apart from these tables. A wrong digit anywhere in a table changes its sum, and moves a
// value in every phone's memory.
TEST(IndexTables, HoldEveryIdentifierInItsPlace)
{
    const std::tuple<CIndexRuns, std::size_t, std::int64_t> cases[] = {
        {kPmmPelka2, 436, 342169823850},
        {kPmmSorvelRf, 41, 1193706624},
        {kPmmMorabPlusRf, 255, 29849113144},
        {kPmmTarvoRf, 179, 24126716440},
    };
    for (const auto& [runs, count, expected] : cases) {
        const CIndexTable table = ExpandRuns(runs);
        std::int64_t sum = 0;
        for (const auto& [id, place] : table)
            sum += std::int64_t{id} * (place.record * 1000 + place.offset) * (place.size + 1);
        EXPECT_EQ(table.size(), count);
        EXPECT_EQ(sum, expected);
    }
}

TEST(RecordFields, TakeWhatFitsSignedOrUnsigned)
{
    const std::tuple<std::uint32_t, double, double> limits[] = {
        {1, -128, 255}, {2, -32768, 65535}, {4, -2147483648.0, 4294967295.0}};
    for (const auto& [size, lowest, highest] : limits) {
        EXPECT_TRUE(FitsField(lowest, size) && FitsField(highest, size)) << size;
        for (const double value : {lowest - 0.5, highest + 0.5, double{NAN}, HUGE_VAL, -HUGE_VAL})
            EXPECT_FALSE(FitsField(value, size)) << value;
    }
}

TEST(RecordFields, AreBigEndianAndTruncatedTowardZero)
{
    const std::tuple<double, std::uint32_t, const char*> cases[] = {
        {12.9, 1, "AA 0C AA AA AA"},         {-128, 1, "AA 80 AA AA AA"}, {-0.5, 2, "AA 00 00 AA AA"},
        {-1.9, 2, "AA FF FF AA AA"},         {258, 2, "AA 01 02 AA AA"},  {-2, 4, "AA FF FF FF FE"},
        {4278321924.0, 4, "AA FF 02 03 04"}, {NAN, 0, "AA AA AA AA AA"},
    };
    for (const auto& [value, size, bytes] : cases) {
        Bytes record(5, 0xAA);
        EXPECT_FALSE(PlaceField(record, {0, 1, size}, value));
        EXPECT_EQ(ToHex(record), bytes);
    }

    Bytes record = {0xAA};
    EXPECT_TRUE(PlaceField(record, {0, 3, 2}, 0xFF01));
    EXPECT_EQ(ToHex(record), "AA 00 00 FF 01");
    EXPECT_EQ(ReadField(record, 3, 2), 65281);
    EXPECT_EQ(ReadField(record, 0, 4), 2852126975.0);
    EXPECT_EQ(ReadField(record, 3, 4), 0);
    EXPECT_EQ(ReadField(record, 6, 0), 0);
}

TEST(Truncate, IsDefinedForEveryDouble)
{
    EXPECT_EQ(Truncate(-0x1p63), INT64_MIN);
    for (const double value : {0x1p63, -0x1.1p63, double{NAN}, HUGE_VAL})
        EXPECT_EQ(Truncate(value), 0) << value;
}

} // namespace
