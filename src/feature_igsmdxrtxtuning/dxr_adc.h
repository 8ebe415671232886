// The Tx ADC measurement of the GSM DSP test server. It has no message description: request and reply are laid out
// here byte by byte.
#pragma once

#include "communicationstream/frame.h"

#include <array>
#include <cstdint>
#include <vector>

inline constexpr std::uint8_t kDxrAdcRequestId = 147;
inline constexpr std::uint8_t kDxrAdcReplyId = 195;

struct CDxrAdcSettings {
    std::int32_t band;
    std::array<std::int32_t, 23> entries; // 1 has the phone measure at that power level
    std::int32_t channel;
    std::array<std::int32_t, 9> settings; // Setting1 to Setting9
};

// The bytes after the message id. Each value is sent as its lowest byte or bytes.
Bytes DxrAdcPayload(const CDxrAdcSettings& settings);

struct CDxrAdcReadings {
    std::vector<std::int32_t> low;  // PA mode 0
    std::vector<std::int32_t> high; // PA mode 1
};

enum class EDxrAdcFault {
    None,
    Truncated,    // shorter than its status, its count or its blocks say
    WrongMessage, // not the measurement's reply
    Refused,      // the phone reports a failure
    Layout,       // a block lacks its markers
};

struct CDxrAdcReply {
    EDxrAdcFault fault;
    CDxrAdcReadings readings; // empty unless there is no fault
};

// `frame` is the whole reply as received, header included.
CDxrAdcReply ParseDxrAdcReply(ByteView frame);
