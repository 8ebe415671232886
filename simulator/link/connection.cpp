/*
 * Plays the phone's end of the link for each registered stream. Send records the frame, gets
 * replies from the next scripted reply or else from the phone, and queues them for the stream;
 * Receive hands them over one at a time. A stream has to be registered before its other calls, as
 * they look it up in m_clients. One mutex guards the shared state, but the frame note and the
 * replies run outside it, since they may call back into the connection.
 */
#include "link/connection.h"

#include <algorithm>
#include <utility>

namespace Simulator {

namespace {

constexpr BYTE kFirstObjectId = 0x40;
constexpr std::size_t kReceiverObjectAt = 6;

} // namespace

void CConnection::Script(Reply reply)
{
    const std::lock_guard lock(m_mutex);
    m_script.push_back(std::move(reply));
}

// Holds one failure for each kind of call, so a second one set before the first is used replaces
// it.
void CConnection::FailNext(ECall call, HRESULT hr)
{
    const std::lock_guard lock(m_mutex);
    m_failures[call] = hr;
}

void CConnection::OverstateNextLength(std::size_t extra)
{
    const std::lock_guard lock(m_mutex);
    m_overstatement = extra;
}

std::vector<CSentFrame> CConnection::TakeSent()
{
    const std::lock_guard lock(m_mutex);
    // lastSent is an index into m_sent, which is emptied here. Without the reset, a later Receive
    // would write its time-out through an index that no longer fits.
    for (auto& [stream, client] : m_clients)
        client.lastSent.reset();
    return std::exchange(m_sent, {});
}

std::vector<std::wstring> CConnection::Clients() const
{
    const std::lock_guard lock(m_mutex);
    std::vector<std::wstring> names;
    for (const auto& [stream, client] : m_clients)
        names.push_back(client.name);
    return names;
}

std::size_t CConnection::ObjectIdsInUse() const
{
    const std::lock_guard lock(m_mutex);
    return m_objectIds.size();
}

STDMETHODIMP CConnection::QueryInterface(REFIID iid, void** out)
{
    *out = nullptr;
    if (iid != IID_IUnknown && iid != __uuidof(IPhoneLine))
        return E_NOINTERFACE;
    *out = static_cast<IPhoneLine*>(this);
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) CConnection::Release()
{
    // The result of the decrement is kept in a local, because no member may be read after the
    // delete.
    const ULONG left = --m_references;
    if (left == 0)
        delete this;
    return left;
}

template <class Action>
HRESULT CConnection::Perform(ECall call, Action action)
{
    const std::lock_guard lock(m_mutex);
    // Taking the failure out of the map makes it serve once: the next call of that kind succeeds
    // again. The action is skipped, so a failed call changes nothing else.
    if (const auto failure = m_failures.extract(call))
        return failure.mapped();
    action();
    return S_OK;
}

HRESULT CConnection::Register(DWORD stream, const wchar_t* client)
{
    return Perform(ECall::Register, [&] { m_clients[stream].name = client; });
}

HRESULT CConnection::Unregister(DWORD stream)
{
    const std::lock_guard lock(m_mutex);
    m_clients.erase(stream);
    return S_OK;
}

HRESULT CConnection::GetObjectId(DWORD stream, BYTE& objectId)
{
    return Perform(ECall::GetObjectId, [&] {
        objectId = kFirstObjectId;
        // Takes the lowest free id from 0x40 up: with 0x40 and 0x41 in use, the stream gets 0x42.
        while (!m_objectIds.insert(objectId).second)
            ++objectId;
        m_clients.at(stream).objectId = objectId;
    });
}

HRESULT CConnection::ReleaseObjectId(DWORD stream)
{
    const std::lock_guard lock(m_mutex);
    // The stream's id goes back to 0 as its old one is freed for the next stream that asks.
    m_objectIds.erase(std::exchange(m_clients.at(stream).objectId, 0));
    return S_OK;
}

HRESULT CConnection::EnableFilter(DWORD stream, bool enable)
{
    return Perform(ECall::EnableFilter, [&] { m_clients.at(stream).filters = enable; });
}

HRESULT CConnection::Clear(DWORD stream)
{
    return Perform(ECall::Clear, [&] { m_clients.at(stream).queue.clear(); });
}

HRESULT CConnection::Send(DWORD stream, std::span<const BYTE> frame, DWORD timeOut)
{
    const Bytes request(frame.begin(), frame.end());
    Reply scripted;
    const HRESULT hr = Perform(ECall::Send, [&] {
        CClient& client = m_clients.at(stream);
        // The place that the frame is about to take in m_sent. An index stays right when the
        // vector grows, where a pointer would not.
        client.lastSent = m_sent.size();
        m_sent.push_back({client.name, request, timeOut, std::nullopt});
        if (!m_script.empty()) {
            // Moved out under the lock but run later without it, so that the reply may itself call
            // Script or TakeSent.
            scripted = std::move(m_script.front());
            m_script.pop_front();
        }
    });
    if (FAILED(hr))
        return hr;
    if (m_onFrame)
        m_onFrame();

    std::vector<Bytes> replies = scripted ? scripted(request, m_phone) : m_phone.Answer(request);

    const std::lock_guard lock(m_mutex);
    // Looked up again, because the map may have changed while the lock was free.
    CClient& client = m_clients.at(stream);
    for (Bytes& reply : replies) {
        // Byte 6 names the object that the reply is meant for. A frame of six bytes or fewer has
        // none, so it passes the filter.
        const bool isForAnother = reply.size() > kReceiverObjectAt && reply[kReceiverObjectAt] != client.objectId;
        if (!(client.filters && isForAnother))
            client.queue.push_back(std::move(reply));
    }
    return S_OK;
}

HRESULT CConnection::Receive(DWORD stream, std::span<BYTE> buffer, DWORD& length, DWORD timeOut)
{
    if (m_onFrame)
        m_onFrame();
    const std::lock_guard lock(m_mutex);
    CClient& client = m_clients.at(stream);
    // Each wait overwrites the last one, and it is noted even when nothing is queued.
    if (client.lastSent)
        m_sent[*client.lastSent].receiveTimeOut = timeOut;
    if (client.queue.empty())
        return kReceiveTimedOut;

    // A frame that does not fit is reported at its full length, as a faulty library would.
    const Bytes& frame = client.queue.front();
    std::copy_n(frame.begin(), std::min(frame.size(), buffer.size()), buffer.begin());
    // The extra counts for one frame only: with 5 set, a frame of 20 bytes is reported as 25 and
    // the next one correctly. A wait that times out does not use it up.
    length = static_cast<DWORD>(frame.size() + std::exchange(m_overstatement, 0));
    client.queue.pop_front();
    return S_OK;
}

} // namespace Simulator
