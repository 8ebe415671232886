// The simulated phone: its servers, behind one entrance.
#pragma once

#include "phone/memory_server.h"

namespace Simulator {

class CPhone {
public:
    // The frames that the phone sends back, in order. It ignores a request that is cut short.
    std::vector<Bytes> Answer(const Bytes& request);

    CMemoryServer& Memory() { return m_memory; }

private:
    CMemoryServer m_memory;
};

} // namespace Simulator
