// The connection that a host hands to streams: a simulated phone, a queue for each stream, and a test's controls.
#pragma once

#include "link/phone_line.h"
#include "phone/replies.h"

#include <atomic>
#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <string>

namespace Simulator {

// Reported at once when nothing is queued; the link never sleeps.
inline constexpr auto kReceiveTimedOut = static_cast<HRESULT>(0x84009004);

struct CSentFrame {
    std::wstring client;
    Bytes bytes;
    DWORD sendTimeOut;
    std::optional<DWORD> receiveTimeOut; // of the stream's last wait before its next frame
};

// Made with new, and held by a ComPtr. Safe for many threads.
class CConnection final : public IPhoneLine {
public:
    enum class ECall { Register, GetObjectId, EnableFilter, Clear, Send };

    CPhone& Phone() { return m_phone; }

    // Each reply serves one request, in this order. It runs inside the exchange and may call anything.
    void Script(Reply reply);
    void FailNext(ECall call, HRESULT hr);
    // The next frame received is reported `extra` bytes longer than what is written, as a faulty library would.
    void OverstateNextLength(std::size_t extra);
    // Runs inside every exchange, once its frame has been sent and before the phone answers it, and inside every
    // wait for a reply, before it is handed over.
    void OnEveryFrame(std::function<void()> note) { m_onFrame = std::move(note); }

    // The frames sent since the last call.
    std::vector<CSentFrame> TakeSent();
    // The names of the streams that are registered.
    std::vector<std::wstring> Clients() const;
    std::size_t ObjectIdsInUse() const;

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_references; }
    STDMETHODIMP_(ULONG) Release() override;

private:
    struct CClient {
        std::wstring name;
        BYTE objectId = 0;
        bool filters = false;
        std::deque<Bytes> queue;
        std::optional<std::size_t> lastSent; // its place in m_sent
    };

    HRESULT Register(DWORD stream, const wchar_t* client) override;
    HRESULT Unregister(DWORD stream) override;
    HRESULT GetObjectId(DWORD stream, BYTE& objectId) override;
    HRESULT ReleaseObjectId(DWORD stream) override;
    HRESULT EnableFilter(DWORD stream, bool enable) override;
    HRESULT Clear(DWORD stream) override;
    HRESULT Send(DWORD stream, std::span<const BYTE> frame, DWORD timeOut) override;
    HRESULT Receive(DWORD stream, std::span<BYTE> buffer, DWORD& length, DWORD timeOut) override;

    // Does `action` under the lock, unless the call is due to fail.
    template <class Action>
    HRESULT Perform(ECall call, Action action);

    std::atomic<ULONG> m_references = 0;
    CPhone m_phone;

    mutable std::mutex m_mutex;
    std::map<DWORD, CClient> m_clients;
    std::set<BYTE> m_objectIds;
    std::deque<Reply> m_script;
    std::map<ECall, HRESULT> m_failures;
    std::size_t m_overstatement = 0;
    std::vector<CSentFrame> m_sent;
    std::function<void()> m_onFrame; // set before the connection is handed out
};

} // namespace Simulator
