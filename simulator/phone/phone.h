// The simulated phone: its servers, behind one entrance.
#pragma once

#include "phone/common_dsp_server.h"
#include "phone/gsm_dsp_server.h"
#include "phone/memory_server.h"

namespace Simulator {

class CPhone {
public:
    // The frames that the phone sends back, in order. It ignores a request that is cut short.
    std::vector<Bytes> Answer(const Bytes& request);

    CMemoryServer& Memory() { return m_memory; }
    CCommonDspServer& CommonDsp() { return m_commonDsp; }
    CGsmDspServer& GsmDsp() { return m_gsmDsp; }

private:
    CMemoryServer m_memory;
    CCommonDspServer m_commonDsp;
    CGsmDspServer m_gsmDsp;
};

} // namespace Simulator
