#include "feature_gsmtxpowerleveltuning/feature_query.h"

namespace {

// Offsets in the answer.
constexpr std::size_t kStatusAt = 13;
constexpr std::size_t kBlockCountAt = 15;
constexpr std::size_t kBlockIdAt = 16;
constexpr std::size_t kFeaturesEnd = 24; // the features are a 32-bit number that ends here

constexpr std::uint16_t kGsmFeatureBlock = 22;
constexpr std::uint8_t kFeatureBit = 0x01;

} // namespace

bool IsGsmFeatureSupported(ByteView reply, CSourceUnit unit)
{
    Verify(reply.size() > Frame::kFirstField, STREAM_E_EMPTY_REPLY, unit.Here());
    // Each read first checks that the answer reaches that far.
    const auto reaching = [&](std::size_t end) {
        Verify(end <= reply.size(), SERVER_E_END_OF_DATA, unit.Here());
        return reply;
    };
    const auto byteAt = [&](std::size_t offset) { return reaching(offset + 1)[offset]; };
    const auto wordAt = [&](std::size_t offset) { return ReadBigEndianWord(reaching(offset + 2), offset); };

    if (byteAt(kStatusAt) != 0)
        return false;
    Verify(byteAt(kBlockCountAt) == 1, GSMRF_E_TXPOWER_FEATURE_BLOCKS, unit.Here());
    Verify(wordAt(kBlockIdAt) == kGsmFeatureBlock, SERVER_E_UNKNOWN_SUB_BLOCK, unit.Here());
    return (byteAt(kFeaturesEnd - 1) & kFeatureBit) != 0;
}
