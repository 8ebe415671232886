// A communication library that does as little as a library can, so that the benchmark sees what the DLL itself
// costs: it answers each request with a canned reply of the same message and transaction, copied into the caller's
// buffer, and allocates nothing. It serves one exchange at a time and ignores the connection that it is given.
#include "communicationstream/frame.h"

#include <cmn_vtp.h>

#include <algorithm>
#include <array>
#include <span>

namespace {

constexpr DWORD kStream = 1;
constexpr BYTE kObjectId = 0x40;

// From the phone to our object, for the GSM DSP test server, with the transaction id still to be filled in.
constexpr std::array<BYTE, 10> kRfStopReply = {0x00, 0x10, 0x00, 0xF1, 0x00, 0x04, kObjectId, 0x00, 0x00, 0x0F};
constexpr std::array<BYTE, 12> kRssiReply = {0x00,      0x10, 0x00, 0xF1, 0x00, 0x06,
                                             kObjectId, 0x00, 0x00, 0x0A, 0xFF, 0x80}; // -2 dBm

// The reply to the request last sent, until it is received or the buffer is cleared.
std::span<const BYTE> g_reply;
BYTE g_transactionId = 0;
BYTE g_lastTransactionId = 0;

std::span<const BYTE> CannedReply(std::span<const BYTE> request)
{
    if (request.size() <= Frame::kMessageId || request[Frame::kResource] != kRssiReply[Frame::kResource])
        return {};
    switch (request[Frame::kMessageId]) {
    case kRfStopReply[Frame::kMessageId]:
        return kRfStopReply;
    case kRssiReply[Frame::kMessageId]:
        return kRssiReply;
    default:
        return {};
    }
}

} // namespace

HRESULT WINAPI VTPRegister(IUnknown*, DWORD* stream, const wchar_t*, DWORD registration)
{
    if (registration != kVtpRegistration)
        return E_INVALIDARG;
    *stream = kStream;
    return S_OK;
}

HRESULT WINAPI VTPUnregister(DWORD)
{
    return S_OK;
}

HRESULT WINAPI VTPSend(DWORD, const BYTE* frame, DWORD length, DWORD, DWORD, DWORD, void*, void*, void*, DWORD* ticket)
{
    const std::span request(frame, length);
    g_reply = CannedReply(request);
    if (g_reply.empty())
        return E_NOTIMPL; // a request that the benchmark does not time
    g_transactionId = request[Frame::kTransactionId];
    *ticket = 0;
    return S_OK;
}

HRESULT WINAPI VTPReceive(DWORD, BYTE** buffer, DWORD* bufferSize, DWORD* length, DWORD*, DWORD*, DWORD, void*, void*,
                          void*)
{
    if (g_reply.empty())
        return kVtpReceiveTimedOut;
    if (g_reply.size() > *bufferSize)
        return E_OUTOFMEMORY;
    std::copy(g_reply.begin(), g_reply.end(), *buffer);
    (*buffer)[Frame::kTransactionId] = g_transactionId;
    *length = static_cast<DWORD>(g_reply.size());
    g_reply = {};
    return S_OK;
}

HRESULT WINAPI VTPClearBuffer(DWORD)
{
    g_reply = {};
    return S_OK;
}

HRESULT WINAPI VTPGetObjectID(DWORD, BYTE* objectId)
{
    *objectId = kObjectId;
    return S_OK;
}

HRESULT WINAPI VTPEnableObjectIDFilter(DWORD, BOOL)
{
    return S_OK;
}

HRESULT WINAPI VTPReleaseObjectID(DWORD)
{
    return S_OK;
}

HRESULT WINAPI VTPGetUTID(BYTE* transactionId)
{
    *transactionId = ++g_lastTransactionId;
    return S_OK;
}

// Stands for every export that has to exist but is never called.
extern "C" HRESULT NotImplemented()
{
    return E_NOTIMPL;
}
