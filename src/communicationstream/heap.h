// A stream's receive buffer. It comes from the process heap because the communication library is handed its address.
#pragma once

#include "diagnostics/log.h"

#include <windows.h>

#include <algorithm>

namespace Oxv::Communication {

class CHeap {
public:
    CHeap(DWORD size, IDLogInterface& log);
    CHeap(const CHeap&) = delete;
    CHeap& operator=(const CHeap&) = delete;
    ~CHeap();

    // Zeros as much of the block as a receive can have written since the last time, so that a library which claims
    // more than it wrote hands over zeros there, never the bytes of an earlier frame.
    void Clear();
    // After a receive: how many bytes the library says that it wrote. More than fit means the whole block.
    void NoteWritten(DWORD length) noexcept { m_written = std::max(m_written, std::min(length, m_size)); }
    DWORD GetSize() const;
    BYTE* GetPointer() const;

private:
    DWORD m_size;
    BYTE* m_block = nullptr;
    DWORD m_written = 0; // bytes from the start that can hold something since the last Clear
    IDLogInterface& m_log;
};

} // namespace Oxv::Communication
