#include "communicationstream/stream.h"

#include "diagnostics/boundary.h"

namespace Oxv::Communication {

namespace {

constexpr CSourceUnit kUnit{R"(..\kv_common\communicationstream\stream)"};

// More than any request of a fixed size needs, so that those never make it grow.
constexpr std::size_t kRequestCapacity = 1024;

// Lets go, when it ends, of the block that a request longer than the reserve made the request buffer grow into,
// whether that request was sent or not, and takes the reserve again: between exchanges a stream keeps no more.
// Where even the reserve cannot be had, the next request takes what it needs.
class CRequestReserve {
public:
    explicit CRequestReserve(Bytes& buffer) noexcept : m_buffer(buffer) {}
    CRequestReserve(const CRequestReserve&) = delete;
    CRequestReserve& operator=(const CRequestReserve&) = delete;

    ~CRequestReserve()
    {
        if (m_buffer.capacity() <= kRequestCapacity)
            return;
        Bytes().swap(m_buffer);
        try {
            m_buffer.reserve(kRequestCapacity);
        } catch (const std::bad_alloc&) {
            // The exchange is over; what it reported stands.
        }
    }

private:
    Bytes& m_buffer;
};

// The boundary of the two operations in which messages are coded. Only here does a server error keep its own code.
template <class Body>
HRESULT CodingCall(const char* name, IDLogInterface& log, Body&& body)
{
    return UnlockedCall(name, log, [&] {
        try {
            return body();
        } catch (const ServerApi::CException& exception) {
            if (IsLogged(ELogLevel::Error))
                log.Write(ELogLevel::Error, CDLogErrorRecord(exception.GetCode(), exception.what()));
            SetServerApiErrorInfo(exception);
            return exception.GetCode();
        }
    });
}

} // namespace

CStream::CStream(IUnknown* connection, const wchar_t* clientName, DWORD receiveBufferSize, IDLogInterface& log)
    : m_log(log), m_vtp(log), m_buffer(receiveBufferSize, log)
{
    const CDLogFunctionTrace trace("Oxv::Communication::CStream::CStream", m_log);
    m_request.reserve(kRequestCapacity);
    DoConstruct(connection, clientName);
}

CStream::~CStream()
{
    const CDLogFunctionTrace trace("Oxv::Communication::CStream::~CStream", m_log);
    Unregister();
}

void CStream::DoConstruct(IUnknown* connection, const wchar_t* clientName)
{
    const CDLogFunctionTrace trace("Oxv::Communication::CStream::DoConstruct", m_log);
    try {
        CheckHr(m_vtp.Initialize(), kUnit.Here());
        CheckHr(m_vtp.VTPRegister(connection, &m_handle, clientName, kVtpRegistration), kUnit.Here());

        const HRESULT hr = EnableObjectID(EObjectIdFilter::On);
        if (FAILED(hr))
            Unregister(); // no destructor will do it
        CheckHr(hr, kUnit.Here());
    } catch (const CHrException&) {
        throw;
    } catch (const std::exception& exception) {
        throw std::runtime_error(exception.what());
    }
}

void CStream::Unregister() noexcept
{
    for (const auto step : {m_vtp.VTPReleaseObjectID, m_vtp.VTPUnregister}) {
        try {
            step(m_handle);
        } catch (...) {
            // The stream ends whatever the library makes of it.
        }
    }
}

template <class Operation>
HRESULT CStream::Exclusively(Operation&& operation)
{
    const COwnedLockHold held(m_exchange);
    switch (held.Entry()) {
    case EEntry::Taken:
        return operation(CHeld());
    case EEntry::HeldHere:
        return SetStreamApiComError(m_log, STREAM_E_IN_USE_ON_THIS_THREAD);
    case EEntry::WouldWait:
        break;
    }
    return SetFrameworkComError(m_log, FRAMEWORK_E_CALL_BACK_WOULD_WAIT);
}

HRESULT CStream::MsgIO(CMessageInterface& request, CMessageInterface& response)
{
    return Exclusively([&](const CHeld& held) { return MsgIO(held, request, response); });
}

HRESULT CStream::MsgIO(CMessageInterface& request, CMessageInterface& response, std::uint8_t expectedMessageId)
{
    return Exclusively([&](const CHeld& held) {
        const CDLogFunctionTrace trace("Oxv::Communication::CStream::MsgIO", m_log);
        m_expectedMessageId = expectedMessageId;
        const HRESULT hr = MsgIO(held, request, response);
        m_expectedMessageId.reset();
        return hr;
    });
}

HRESULT CStream::ClearBuffer()
{
    return Exclusively([&](const CHeld& held) { return ClearBuffer(held); });
}

HRESULT CStream::Send(CMessageInterface& request)
{
    return Exclusively([&](const CHeld& held) { return Send(held, request); });
}

HRESULT CStream::Wait(CMessageInterface& response)
{
    return Exclusively([&](const CHeld& held) { return Wait(held, response); });
}

bool CStream::CheckMessage() const
{
    const COwnedLockHold held(m_exchange);
    return held && CheckMessage(CHeld());
}

HRESULT CStream::MsgIO(const CHeld& held, CMessageInterface& request, CMessageInterface& response)
{
    return UnlockedCall("Oxv::Communication::CStream::MsgIO", m_log, [&] {
        CheckHr(ClearBuffer(held), kUnit.Here());
        CheckHr(Send(held, request), kUnit.Here());
        CheckHr(Wait(held, response), kUnit.Here());
        if (response.GetType() != EMessageType::Unchecked && !CheckMessage(held))
            return SetStreamApiComError(m_log, STREAM_E_WRONG_REPLY);
        return STREAM_S_OK;
    });
}

HRESULT CStream::ClearBuffer(const CHeld&)
{
    return UnlockedCall("Oxv::Communication::CStream::ClearBuffer", m_log, [&] {
        m_buffer.Clear();
        CheckHr(m_vtp.VTPClearBuffer(m_handle), kUnit.Here());
        return STREAM_S_OK;
    });
}

HRESULT CStream::Send(const CHeld&, CMessageInterface& request)
{
    return CodingCall("Oxv::Communication::CStream::Send", m_log, [&] {
        const CRequestReserve reserve(m_request);
        const EMessageType type = request.GetType();
        Bytes& frame = request.FrameToSend(m_request);
        Stamp(frame, type);

        // To the library a KPL message is just a Vexlo frame.
        const auto linkType = static_cast<DWORD>(type == EMessageType::Kpl ? EMessageType::Vexlo : type);
        DWORD ticket = 0;
        CheckHr(m_vtp.VTPSend(m_handle, frame.data(), static_cast<DWORD>(frame.size()), linkType, kVtpSendMode,
                              m_sendTimeOut, nullptr, nullptr, nullptr, &ticket),
                kUnit.Here());
        LogFrame(frame, "Message sent", MessageDirection::Out);
        return STREAM_S_OK;
    });
}

HRESULT CStream::Wait(const CHeld&, CMessageInterface& response)
{
    return CodingCall("Oxv::Communication::CStream::Wait", m_log, [&] {
        BYTE* block = m_buffer.GetPointer();
        DWORD size = m_buffer.GetSize();
        // Taken first: the library could change both.
        const ByteView buffer(block, size);

        DWORD length = 0;
        DWORD unread[2] = {};
        const HRESULT received = m_vtp.VTPReceive(m_handle, &block, &size, &length, &unread[0], &unread[1],
                                                  m_receiveTimeOut, nullptr, nullptr, nullptr);
        // A library that fails says nothing of what it wrote.
        m_buffer.NoteWritten(SUCCEEDED(received) ? length : static_cast<DWORD>(buffer.size()));
        CheckHr(received, kUnit.Here());
        if (length > buffer.size())
            return SetStreamApiComError(m_log, STREAM_E_REPLY_TOO_LONG, {length});

        const ByteView frame = buffer.first(length);
        NoteIds(frame, response.GetType());
        response.SetData(frame);
        LogFrame(frame, "Message received", MessageDirection::In);
        return STREAM_S_OK;
    });
}

bool CStream::CheckMessage(const CHeld&) const
{
    const CDLogFunctionTrace trace("Oxv::Communication::CStream::CheckMessage", m_log);
    return m_receivedResource == m_sentResource && m_receivedTransactionId == m_sentTransactionId &&
           (!m_expectedMessageId || m_receivedMessageId == m_expectedMessageId);
}

HRESULT CStream::EnableObjectID(EObjectIdFilter mode)
{
    return Exclusively([&](const CHeld&) {
        return UnlockedCall("Oxv::Communication::CStream::EnableObjectID", m_log, [&] {
            if (m_objectId == 0)
                CheckHr(m_vtp.VTPGetObjectID(m_handle, &m_objectId), kUnit.Here());
            if (mode == EObjectIdFilter::Off || mode == EObjectIdFilter::On)
                m_filterOn = mode == EObjectIdFilter::On;
            CheckHr(m_vtp.VTPEnableObjectIDFilter(m_handle, m_filterOn), kUnit.Here());
            return STREAM_S_OK;
        });
    });
}

HRESULT CStream::SetTimeOut(ETimeOut kind, DWORD milliseconds)
{
    return Exclusively([&](const CHeld&) {
        const CDLogFunctionTrace trace("Oxv::Communication::CStream::SetTimeOut", m_log);
        DWORD* timeOut = FindTimeOut(kind);
        if (timeOut == nullptr)
            return SetStreamApiComError(m_log, STREAM_E_TIME_OUT_KIND);
        *timeOut = milliseconds;
        return STREAM_S_OK;
    });
}

HRESULT CStream::GetTimeOut(ETimeOut kind, DWORD* milliseconds)
{
    return Exclusively([&](const CHeld&) {
        const CDLogFunctionTrace trace("Oxv::Communication::CStream::GetTimeOut", m_log);
        if (milliseconds == nullptr)
            return SetStreamApiComError(m_log, STREAM_E_NULL_POINTER);
        const DWORD* timeOut = FindTimeOut(kind);
        if (timeOut == nullptr)
            return SetStreamApiComError(m_log, STREAM_E_TIME_OUT_KIND);
        *milliseconds = *timeOut;
        return STREAM_S_OK;
    });
}

DWORD* CStream::FindTimeOut(ETimeOut kind)
{
    switch (kind) {
    case ETimeOut::Receive:
        return &m_receiveTimeOut;
    case ETimeOut::Send:
        return &m_sendTimeOut;
    }
    return nullptr;
}

void CStream::Stamp(Bytes& frame, EMessageType type)
{
    Frame::CheckOffset(frame, 0);
    if (type == EMessageType::Kpl) {
        Frame::CheckOffset(frame, Frame::kTransactionId);
        BYTE transactionId = 0;
        CheckHr(m_vtp.VTPGetUTID(&transactionId), kUnit.Here());
        frame[Frame::kTransactionId] = m_sentTransactionId = transactionId;
    }
    if (HasVexloHeader(type)) {
        Frame::CheckOffset(frame, Frame::kSenderObject);
        m_sentResource = frame[Frame::kResource];
        if (m_filterOn)
            frame[Frame::kSenderObject] = m_objectId;
    }
}

void CStream::NoteIds(ByteView frame, EMessageType type)
{
    // A frame that ends inside its header answers nothing, whatever its first bytes say.
    const bool isWhole = frame.size() > (type == EMessageType::Kpl ? Frame::kMessageId : Frame::kSenderObject);
    const auto idAt = [&](std::size_t offset) { return isWhole ? frame[offset] : ReceivedId(); };
    if (HasVexloHeader(type))
        m_receivedResource = idAt(Frame::kResource);
    if (type == EMessageType::Kpl) {
        m_receivedTransactionId = idAt(Frame::kTransactionId);
        m_receivedMessageId = idAt(Frame::kMessageId);
    }
}

void CStream::LogFrame(ByteView frame, const char* text, MessageDirection direction)
{
    if (IsLogged(ELogLevel::Message))
        m_log.Write(ELogLevel::Message, CDLogMessageRecord(frame, text, direction));
}

} // namespace Oxv::Communication
