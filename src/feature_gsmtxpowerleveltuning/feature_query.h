// The DSP's answer to the question whether it has the GSM feature that the Tx power level tuning asks about.
#pragma once

#include "communicationstream/frame.h"
#include "diagnostics/exceptions.h"

// What the common DSP test server is asked for.
inline constexpr std::uint32_t kGsmFeatureInformation = 0x10;

// Reads the answer, from its Vexlo header on, no further than it goes. False when the DSP reports a status; refuses
// an answer that is cut short or does not hold exactly the one block of GSM features, naming `unit`.
bool IsGsmFeatureSupported(ByteView reply, CSourceUnit unit);
