// One registered client of the communication library: the only way to the phone.
#pragma once

#include "communicationstream/cmn_vtp_dll.h"
#include "communicationstream/heap.h"
#include "communicationstream/message.h"
#include "platform/lock.h"

#include <optional>

namespace Oxv::Communication {

enum class ETimeOut { Receive = 0, Send = 1 };
enum class EObjectIdFilter : std::uint8_t { Off = 0, On = 1 };

// Serves one exchange at a time and blocks its caller meanwhile; another thread waits for it. An operation called on
// the thread whose operation is under way, from inside the library or the log, fails at once with
// STREAM_E_IN_USE_ON_THIS_THREAD and changes nothing; one called back on a thread inside any call out while another
// thread's operation is under way fails at once with FRAMEWORK_E_CALL_BACK_WOULD_WAIT. Only the constructor throws, and
// only it allocates for a request or a reply that fits the buffers that it keeps. Success is STREAM_S_OK, and a failure
// of the library comes back as it is, without error information from us.
class CStream {
public:
    CStream(IUnknown* connection, const wchar_t* clientName, DWORD receiveBufferSize, IDLogInterface& log);
    ~CStream();

    // Sends a request and decodes the next frame into `response`; then checks that it answers the request.
    HRESULT MsgIO(CMessageInterface& request, CMessageInterface& response);
    HRESULT MsgIO(CMessageInterface& request, CMessageInterface& response, std::uint8_t expectedMessageId);

    // The steps of MsgIO, for a reply that is collected later.
    HRESULT ClearBuffer();
    HRESULT Send(CMessageInterface& request);
    HRESULT Wait(CMessageInterface& response);
    // False, too, when called from inside another operation.
    bool CheckMessage() const;

    HRESULT EnableObjectID(EObjectIdFilter mode);

    HRESULT SetTimeOut(ETimeOut kind, DWORD milliseconds);
    HRESULT GetTimeOut(ETimeOut kind, DWORD* milliseconds);

private:
    // Empty where a frame was too short to hold the id, so that it equals no id that was sent.
    using ReceivedId = std::optional<std::uint8_t>;

    static constexpr DWORD kDefaultTimeOut = 5000;

    // Proof that a step runs inside an operation that has the stream to itself.
    class CHeld {
        friend class CStream;
        CHeld() = default;
    };

    // Runs `operation` with the stream held. A call from inside an operation that this thread has under way is
    // refused: it would code its request into the buffer that the library is reading, and stamp ids over the ones
    // that the outer reply is checked against.
    template <class Operation>
    HRESULT Exclusively(Operation&& operation);

    // The operations of the same names, as steps of one that holds the stream.
    HRESULT MsgIO(const CHeld& held, CMessageInterface& request, CMessageInterface& response);
    HRESULT ClearBuffer(const CHeld& held);
    HRESULT Send(const CHeld& held, CMessageInterface& request);
    HRESULT Wait(const CHeld& held, CMessageInterface& response);
    bool CheckMessage(const CHeld& held) const;

    void DoConstruct(IUnknown* connection, const wchar_t* clientName);
    void Unregister() noexcept;
    void Stamp(Bytes& frame, EMessageType type);
    void NoteIds(ByteView frame, EMessageType type);
    void LogFrame(ByteView frame, const char* text, MessageDirection direction);
    DWORD* FindTimeOut(ETimeOut kind);

    IDLogInterface& m_log;
    CCmnVtpDll m_vtp;

    // Held through each operation, so that the buffers and the state below serve one exchange at a time.
    mutable COwnedLock m_exchange;
    Bytes m_request; // what a generated request is encoded into
    CHeap m_buffer;  // what the library receives into
    DWORD m_handle = 0;
    BYTE m_objectId = 0; // 0 until the library has given one
    bool m_filterOn = false;
    DWORD m_sendTimeOut = kDefaultTimeOut;
    DWORD m_receiveTimeOut = kDefaultTimeOut;

    std::uint8_t m_sentResource = 0;
    std::uint8_t m_sentTransactionId = 0;
    std::optional<std::uint8_t> m_expectedMessageId;
    ReceivedId m_receivedResource = 0;
    ReceivedId m_receivedTransactionId = 0;
    ReceivedId m_receivedMessageId = 0;
};

} // namespace Oxv::Communication
