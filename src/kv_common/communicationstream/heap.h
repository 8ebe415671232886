// A stream's receive buffer. It comes from the process heap because the communication library is handed its address.
#pragma once

#include "diagnostics/log.h"

#include <windows.h>

namespace Oxv::Communication {

class CHeap {
public:
    CHeap(DWORD size, IDLogInterface& log);
    CHeap(const CHeap&) = delete;
    CHeap& operator=(const CHeap&) = delete;
    ~CHeap();

    void Clear();
    DWORD GetSize() const;
    BYTE* GetPointer() const;

private:
    DWORD m_size;
    BYTE* m_block = nullptr;
    IDLogInterface& m_log;
};

} // namespace Oxv::Communication
