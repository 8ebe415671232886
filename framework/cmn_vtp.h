// The exports of the communication library, cmn_vtp.dll, that the sub-system calls. Time-outs are in milliseconds.
#pragma once

#include <unknwn.h>

// The library wants these two as they are; what they mean is its own affair.
inline constexpr DWORD kVtpRegistration = 9;
inline constexpr DWORD kVtpSendMode = 1;

// What VTPReceive returns when no frame came within the time-out.
inline constexpr HRESULT kVtpReceiveTimedOut = static_cast<HRESULT>(0x84009004);

extern "C" {

HRESULT WINAPI VTPRegister(IUnknown* connection, DWORD* stream, const wchar_t* client, DWORD registration);
HRESULT WINAPI VTPUnregister(DWORD stream);

HRESULT WINAPI VTPSend(DWORD stream, const BYTE* frame, DWORD length, DWORD type, DWORD mode, DWORD timeOut, void*,
                       void*, void*, DWORD* ticket);
HRESULT WINAPI VTPReceive(DWORD stream, BYTE** buffer, DWORD* bufferSize, DWORD* length, DWORD*, DWORD*, DWORD timeOut,
                          void*, void*, void*);
// After it, only frames that arrive later are received.
HRESULT WINAPI VTPClearBuffer(DWORD stream);

HRESULT WINAPI VTPGetObjectID(DWORD stream, BYTE* objectId);
HRESULT WINAPI VTPEnableObjectIDFilter(DWORD stream, BOOL enable);
HRESULT WINAPI VTPReleaseObjectID(DWORD stream);
HRESULT WINAPI VTPGetUTID(BYTE* transactionId);

} // extern "C"
