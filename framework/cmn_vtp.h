// The exports of the communication library, cmn_vtp.dll, that the sub-system calls. Time-outs are in milliseconds.
#pragma once

#include <unknwn.h>

// The library wants these two as they are; what they mean is its own affair.
inline constexpr DWORD kVtpRegistration = 9;
inline constexpr DWORD kVtpSendMode = 1;

// What VTPReceive returns when no frame came within the time-out.
inline constexpr HRESULT kVtpReceiveTimedOut = static_cast<HRESULT>(0x84009004);

// How the exports are declared. 32-bit builds of the library may pop their arguments or not; the sub-system calls them
// so that either works. A simulated library is built the other way by defining this as __cdecl.
#ifndef LIBRARY_CALL
#define LIBRARY_CALL WINAPI
#endif

extern "C" {

HRESULT LIBRARY_CALL VTPRegister(IUnknown* connection, DWORD* stream, const wchar_t* client, DWORD registration);
HRESULT LIBRARY_CALL VTPUnregister(DWORD stream);

HRESULT LIBRARY_CALL VTPSend(DWORD stream, const BYTE* frame, DWORD length, DWORD type, DWORD mode, DWORD timeOut,
                             void*, void*, void*, DWORD* ticket);
HRESULT LIBRARY_CALL VTPReceive(DWORD stream, BYTE** buffer, DWORD* bufferSize, DWORD* length, DWORD*, DWORD*,
                                DWORD timeOut, void*, void*, void*);
// After it, only frames that arrive later are received.
HRESULT LIBRARY_CALL VTPClearBuffer(DWORD stream);

HRESULT LIBRARY_CALL VTPGetObjectID(DWORD stream, BYTE* objectId);
HRESULT LIBRARY_CALL VTPEnableObjectIDFilter(DWORD stream, BOOL enable);
HRESULT LIBRARY_CALL VTPReleaseObjectID(DWORD stream);
HRESULT LIBRARY_CALL VTPGetUTID(BYTE* transactionId);

} // extern "C"
