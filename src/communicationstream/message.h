// What a stream sends and receives, and the plain message in which a feature builds or reads a frame by hand.
#pragma once

#include "communicationstream/frame.h"
#include "diagnostics/hresult.h"
#include "diagnostics/log.h"

namespace Oxv::Communication {

enum class EMessageType : std::uint32_t {
    Unchecked = 2, // a reply that is not compared with its request
    Vexlo = 3,
    Kpl = 5,
};

constexpr bool HasVexloHeader(EMessageType type)
{
    return type == EMessageType::Vexlo || type == EMessageType::Kpl;
}

class CMessageInterface {
public:
    virtual ~CMessageInterface() = default;

    virtual SharedBytes GetData() = 0;
    // The frame to send, which the stream stamps: the message's own bytes, or those that it encodes into `buffer`.
    virtual Bytes& FrameToSend(Bytes& buffer) = 0;
    virtual void SetData(ByteView frame) = 0;
    virtual EMessageType GetType() const = 0;

    virtual void SetTimeStamp(std::uint64_t) {}
    virtual std::uint64_t GetTimeStamp() const { return 0; }
};

// Its bytes grow, with zeros, as far as they are used, and never shrink.
class CMessage : public CMessageInterface {
public:
    CMessage(EMessageType type, IDLogInterface& log);

    // Shares the message's own bytes, after bringing their length field up to date.
    SharedBytes GetData() override;
    // Its own bytes, as GetData has them.
    Bytes& FrameToSend(Bytes& buffer) override;
    // Leaves what lay beyond the end of `frame`. Read a reply through GetReceived().
    void SetData(ByteView frame) override;
    EMessageType GetType() const override { return m_type; }

    void SetTimeStamp(std::uint64_t stamp) override { m_timeStamp = stamp; }
    std::uint64_t GetTimeStamp() const override { return m_timeStamp; }

    std::size_t GetSize() const { return m_data->size(); }
    ByteView GetRawData();
    // The frame of the last SetData, and nothing that was there before it.
    ByteView GetReceived() const { return ByteView(*m_data).first(m_received); }

    HRESULT SetBytes(std::size_t offset, const std::uint8_t* bytes, std::size_t count);
    // Up to the message id.
    HRESULT SetHeaderByte(std::int32_t index, std::uint8_t value);
    CMessage& AppendByte(std::uint32_t value);
    std::uint8_t& ByteAt(std::size_t index);

private:
    void Grow(std::size_t size);
    void UpdateLength();

    IDLogInterface& m_log;
    SharedBytes m_data;
    std::size_t m_received = 0;
    EMessageType m_type;
    std::uint64_t m_timeStamp = 0;
};

class CVexloMessage : public CMessage {
public:
    CVexloMessage(EMessageType type, IDLogInterface& log) : CMessage(type, log)
    {
        SetBytes(0, Frame::kEmptyHeader.data(), Frame::kEmptyHeader.size());
    }
};

class CKplMessage : public CVexloMessage {
public:
    explicit CKplMessage(IDLogInterface& log) : CVexloMessage(EMessageType::Kpl, log) {}
};

} // namespace Oxv::Communication

// Reports and returns the error when the phone has refused a request for want of authentication; otherwise 0.
HRESULT CheckServiceNotAuthenticated(const Oxv::Communication::CKplMessage& reply);
