#include "communicationstream/heap.h"

#include "diagnostics/error_report.h"
#include "platform/text.h"

#include <algorithm>

namespace Oxv::Communication {

namespace {

constexpr CSourceUnit kUnit{R"(..\kv_common\communicationstream\heap)"};

} // namespace

CHeap::CHeap(DWORD size, IDLogInterface& log) : m_size(size), m_log(log)
{
    const CDLogFunctionTrace trace("Oxv::Communication::CHeap::CHeap", m_log);
    m_block = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size));
    if (m_block == nullptr) {
        const DWORD error = GetLastError();
        const std::string reason = DescribeWindowsError(error).value_or("");
        ThrowHr(SetStreamApiComError(m_log, STREAM_E_BUFFER_ALLOCATION, {reason, error}), kUnit.Here());
    }
}

CHeap::~CHeap()
{
    const CDLogFunctionTrace trace("Oxv::Communication::CHeap::~CHeap", m_log);
    HeapFree(GetProcessHeap(), 0, m_block);
}

void CHeap::Clear()
{
    const CDLogFunctionTrace trace("Oxv::Communication::CHeap::Clear", m_log);
    std::fill_n(m_block, m_written, 0);
    m_written = 0;
}

DWORD CHeap::GetSize() const
{
    const CDLogFunctionTrace trace("Oxv::Communication::CHeap::GetSize", m_log);
    return m_size;
}

BYTE* CHeap::GetPointer() const
{
    const CDLogFunctionTrace trace("Oxv::Communication::CHeap::GetPointer", m_log);
    return m_block;
}

} // namespace Oxv::Communication
