// The simulated communication library. It passes each call on to the line that its stream has registered with.
#include "link/phone_line.h"

#include <cmn_vtp.h>

#include <wrl/client.h>

#include <atomic>
#include <map>
#include <mutex>

using Microsoft::WRL::ComPtr;
using Simulator::IPhoneLine;

namespace {

constexpr DWORD kVexloFrame = 3;

std::atomic<DWORD> g_lastStream = 0;
std::atomic<BYTE> g_lastTransaction = 0;
std::mutex g_mutex;
// Guarded by g_mutex. An entry holds a reference to its line, which keeps the line alive until the
// stream is unregistered.
std::map<DWORD, ComPtr<IPhoneLine>> g_lines;

// Looks up the line of a stream and calls `method` on it, with the stream as the first argument. A
// handle that is not registered gives E_HANDLE, and no line is called.
template <class Method, class... Arguments>
HRESULT Forward(DWORD stream, Method method, Arguments&&... arguments)
{
    std::unique_lock lock(g_mutex);
    const auto found = g_lines.find(stream);
    if (found == g_lines.end())
        return E_HANDLE;
    // The copy keeps the line alive once the lock is gone, even if another thread unregisters the
    // stream during the call.
    const ComPtr<IPhoneLine> line = found->second;
    // The call runs unlocked because it can come back here: a scripted reply runs inside Send and
    // may use any stream, and g_mutex cannot be taken twice by one thread.
    lock.unlock();
    return (line.Get()->*method)(stream, arguments...);
}

} // namespace

HRESULT LIBRARY_CALL VTPRegister(IUnknown* connection, DWORD* stream, const wchar_t* client, DWORD registration)
{
    ComPtr<IPhoneLine> line;
    if (connection == nullptr || registration != kVtpRegistration ||
        FAILED(connection->QueryInterface(line.GetAddressOf())))
        return E_INVALIDARG;

    // The increment is atomic, so two threads get different handles without the lock. The first is
    // 1, and a registration that fails still uses up its number.
    const DWORD handle = ++g_lastStream;
    // The line is asked first and entered in the map only if it agrees, so a refused stream is
    // never found by Forward.
    const HRESULT hr = line->Register(handle, client);
    if (SUCCEEDED(hr)) {
        const std::lock_guard lock(g_mutex);
        g_lines[handle] = line;
        *stream = handle;
    }
    return hr;
}

HRESULT LIBRARY_CALL VTPUnregister(DWORD stream)
{
    const HRESULT hr = Forward(stream, &IPhoneLine::Unregister);
    const std::lock_guard lock(g_mutex);
    // The entry goes whatever the line answered. For an unknown stream this erases nothing and
    // E_HANDLE is returned.
    g_lines.erase(stream);
    return hr;
}

HRESULT LIBRARY_CALL VTPSend(DWORD stream, const BYTE* frame, DWORD length, DWORD type, DWORD mode, DWORD timeOut,
                             void*, void*, void*, DWORD* ticket)
{
    if (type != kVexloFrame || mode != kVtpSendMode || ticket == nullptr)
        return E_INVALIDARG;
    return Forward(stream, &IPhoneLine::Send, std::span(frame, length), timeOut);
}

HRESULT LIBRARY_CALL VTPReceive(DWORD stream, BYTE** buffer, DWORD* bufferSize, DWORD* length, DWORD*, DWORD*,
                                DWORD timeOut, void*, void*, void*)
{
    return Forward(stream, &IPhoneLine::Receive, std::span(*buffer, *bufferSize), *length, timeOut);
}

HRESULT LIBRARY_CALL VTPClearBuffer(DWORD stream)
{
    return Forward(stream, &IPhoneLine::Clear);
}

HRESULT LIBRARY_CALL VTPGetObjectID(DWORD stream, BYTE* objectId)
{
    return Forward(stream, &IPhoneLine::GetObjectId, *objectId);
}

HRESULT LIBRARY_CALL VTPEnableObjectIDFilter(DWORD stream, BOOL enable)
{
    return Forward(stream, &IPhoneLine::EnableFilter, enable != FALSE);
}

HRESULT LIBRARY_CALL VTPReleaseObjectID(DWORD stream)
{
    return Forward(stream, &IPhoneLine::ReleaseObjectId);
}

// The number is shared by all streams and is one byte wide, so 255 is followed by 0.
HRESULT LIBRARY_CALL VTPGetUTID(BYTE* transactionId)
{
    *transactionId = ++g_lastTransaction;
    return S_OK;
}

// Stands for every export that has to exist but is never called.
extern "C" HRESULT NotSimulated()
{
    return E_NOTIMPL;
}
