// The server that switches the phone's radio and measures with it.
#pragma once

#include "phone/frames.h"
#include "phone/rx_sequence_server.h"

#include <atomic>

namespace Simulator {

class CGsmDspServer {
public:
    static constexpr std::uint8_t kResource = 241;

    Bytes Answer(const Bytes& request);
    CRxSequenceServer& RxSequence() { return m_rxSequence; }

private:
    Bytes TellRssi(const Bytes& request) const;

    std::atomic<bool> m_isReceiving = false;
    CRxSequenceServer m_rxSequence;
};

} // namespace Simulator
