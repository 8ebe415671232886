// The DSP's Rx tuning sequence: the channels for the band filter calibration, and the results, laid out as the
// phone's RF chip lays them out.
#pragma once

#include "phone/frames.h"

#include <atomic>

namespace Simulator {

// The Dxr engine's results have a frame of their own; every other chip's share one.
enum class ERxLayout { Standard, Dxr };

class CRxSequenceServer {
public:
    static constexpr std::uint8_t kMessageId = 35;

    Bytes Answer(const Bytes& request) const;
    void SetLayout(ERxLayout layout) { m_layout = layout; }

private:
    std::atomic<ERxLayout> m_layout = ERxLayout::Standard;
};

} // namespace Simulator
