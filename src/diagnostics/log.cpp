#include "diagnostics/log.h"

void CDLogFunctionTrace::Write(ELogEvent event) const noexcept
{
    try {
        m_log.Write(ELogLevel::Trace, CDLogEventRecord(event, m_name));
    } catch (...) {
        // The guard stands outside every boundary, and a lost trace is no reason to fail a call.
    }
}
