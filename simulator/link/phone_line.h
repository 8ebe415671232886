// What the simulated cmn_vtp.dll asks of the connection that a stream registers with.
// The library is loaded and freed with each stream, so all that has to last lives behind this interface.
#pragma once

#include <unknwn.h>

#include <span>

namespace Simulator {

struct IPhoneLine : IUnknown {
    virtual HRESULT Register(DWORD stream, const wchar_t* client) = 0;
    virtual HRESULT Unregister(DWORD stream) = 0;

    virtual HRESULT GetObjectId(DWORD stream, BYTE& objectId) = 0;
    virtual HRESULT ReleaseObjectId(DWORD stream) = 0;
    virtual HRESULT EnableFilter(DWORD stream, bool enable) = 0;

    virtual HRESULT Clear(DWORD stream) = 0;
    virtual HRESULT Send(DWORD stream, std::span<const BYTE> frame, DWORD timeOut) = 0;
    virtual HRESULT Receive(DWORD stream, std::span<BYTE> buffer, DWORD& length, DWORD timeOut) = 0;
};

} // namespace Simulator

__CRT_UUID_DECL(Simulator::IPhoneLine, 0x3f6d1c52, 0x7a41, 0x4e0b, 0x9c, 0x57, 0x21, 0xd8, 0x6b, 0x40, 0xe3, 0x9a)
