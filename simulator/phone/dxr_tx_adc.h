// The GSM DSP test server's Tx ADC measurement of a Dxr RF engine: one block of readings for each PA mode.
#pragma once

#include "phone/frames.h"

namespace Simulator {

inline constexpr std::uint8_t kDxrTxAdcMeasurement = 147;

Bytes MeasureDxrTxAdc(const Bytes& request);

} // namespace Simulator
