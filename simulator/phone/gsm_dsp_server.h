// The server that switches the phone's radio and measures with it.
#pragma once

#include "phone/frames.h"

#include <atomic>

namespace Simulator {

class CGsmDspServer {
public:
    static constexpr std::uint8_t kResource = 241;

    Bytes Answer(const Bytes& request);

private:
    Bytes TellRssi(const Bytes& request) const;

    std::atomic<bool> m_isReceiving = false;
};

} // namespace Simulator
