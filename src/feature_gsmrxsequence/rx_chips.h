// What sets the Rx tuning sequence of one RF chip apart: the identifiers of its values, where its DSP puts them in
// the reply, and which of them it stores. Everything else is the same for every chip.
#pragma once

#include "kv_common/bands.h"

#include <cstddef>
#include <cstdint>
#include <span>

// A band-dependent identifier is the GSM850 one plus `bandStep` for each band above it, in the order of kBands.
struct CRxIdRun {
    std::int32_t first;
    std::int32_t last;
    std::int32_t bandStep = 0;
};

// How a word of the reply becomes a value. Levels, offsets and AGC values come in 1/64 units.
enum class ERxWord : std::uint8_t {
    Signed64,
    Unsigned64,
    Signed,
    Unsigned,
    AmRegister, // a register value, or the negated count of steps below one
    AfcSlope,
};

// `count` consecutive big-endian words from `offset` on, the first under `id`.
struct CRxReplyField {
    std::size_t offset;
    std::int32_t id;
    ERxWord word;
    std::int32_t bandStep = 0;
    std::size_t count = 1;
    bool needsAfc = false; // only when the DSP reports an AFC result
};

enum class ERxStore : std::uint8_t {
    AmRegister,
    Offset, // 1/64 units, as a 16-bit word
    AsIs,
    ChannelFilter,
    ChannelFilterPair, // stored in one byte together with the next identifier
};

// Identifiers that are stored, and how. `bands` says for how many bands from GSM850 on the run repeats.
struct CRxStoreRun {
    CRxIdRun ids;
    ERxStore store;
    std::size_t bands = 1;
};

struct CRxChip {
    // An offset that no field has: the chip has no such field.
    static constexpr std::size_t kNowhere = 0;

    const char* className;       // in logs and stream registration
    const char* sourceUnit;      // in location texts
    const char* validatorPrefix; // IsValid<prefix>Channel and the like
    std::span<const CRxIdRun> bandIds;
    std::span<const CRxIdRun> commonIds;

    // The reply: its failed step is a word at byte 10, or else only its byte 11.
    bool isStepAWord;
    std::size_t replyLength;
    std::span<const CRxReplyField> fields;
    // Whether the reply is checked as a message of the DSP's server, refusals included, and decoded whole before its
    // failed step is looked at.
    bool isReplyChecked;
    // Where a reply that tells an AFC result says so, and where the measured AFC value lies that later settings use.
    std::size_t afcDoneAt;
    std::size_t afcFedBackAt;

    // A wait that receives fewer bytes than these waits once more, for the reply proper.
    static constexpr std::size_t kNoSecondWait = 0;
    std::size_t shortestFirstFrame;
    // Whether a failed wait for the results is written to the log, with the failure's location.
    bool logsWaitFailure;

    std::uint16_t channelListTunings;
    std::span<const CRxStoreRun> stored; // none: the chip stores nothing
    bool queriesIndexes;                 // before its first write, and after the product has changed
    bool hasSignedWrite;
};

extern const CRxChip kPelkaRx;
extern const CRxChip kTarvoRx;
extern const CRxChip kMorabRx;
extern const CRxChip kDxrRx;

// The position of the band in kBands; kRxBandCount for a band that the sequences do not know.
inline constexpr std::size_t kRxBandCount = kBands.size();
std::size_t RxBandIndex(std::int32_t band);

// The identifier of a run's first value for that band.
constexpr std::int32_t RxIdFor(std::int32_t first, std::int32_t bandStep, std::size_t bandIndex)
{
    return first + bandStep * static_cast<std::int32_t>(bandIndex);
}

bool IsBandId(const CRxChip& chip, std::size_t bandIndex, std::int32_t id);
bool IsCommonId(const CRxChip& chip, std::int32_t id);
// Null when the chip does not store the identifier.
const CRxStoreRun* FindStoreRun(const CRxChip& chip, std::int32_t id);
