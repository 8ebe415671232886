#include "communicationstream/message.h"

#include "diagnostics/error_report.h"

#include <algorithm>
#include <utility>

namespace Oxv::Communication {

namespace {

constexpr std::size_t kUsualCapacity = 1024;

} // namespace

CMessage::CMessage(EMessageType type, IDLogInterface& log)
    : m_log(log), m_data(NewSharedBytes(kUsualCapacity)), m_type(type)
{
}

SharedBytes CMessage::GetData()
{
    UpdateLength();
    return m_data;
}

Bytes& CMessage::FrameToSend(Bytes&)
{
    UpdateLength();
    return *m_data;
}

void CMessage::SetData(ByteView frame)
{
    m_received = 0;
    Frame::CheckOffset(frame, 0);
    SetBytes(0, frame.data(), frame.size());
    m_received = frame.size();
}

ByteView CMessage::GetRawData()
{
    const ByteView frame = *GetData();
    Frame::CheckOffset(frame, 0);
    return frame;
}

HRESULT CMessage::SetBytes(std::size_t offset, const std::uint8_t* bytes, std::size_t count)
{
    if (bytes == nullptr)
        return SetStreamApiComError(m_log, STREAM_E_NULL_POINTER);
    Grow(offset + count);
    std::copy_n(bytes, count, m_data->data() + offset);
    return STREAM_S_OK;
}

HRESULT CMessage::SetHeaderByte(std::int32_t index, std::uint8_t value)
{
    if (index < 0 || std::cmp_greater(index, Frame::kMessageId))
        return SetStreamApiComError(m_log, STREAM_E_HEADER_INDEX);
    ByteAt(index) = value;
    return STREAM_S_OK;
}

CMessage& CMessage::AppendByte(std::uint32_t value)
{
    m_data->push_back(static_cast<std::uint8_t>(value));
    return *this;
}

std::uint8_t& CMessage::ByteAt(std::size_t index)
{
    Grow(index + 1);
    return (*m_data)[index];
}

void CMessage::UpdateLength()
{
    if (HasVexloHeader(m_type)) {
        Bytes& frame = *m_data;
        Frame::CheckOffset(frame, Frame::kLength + 1);
        const std::size_t length = frame.size() - Frame::kUncountedBytes;
        frame[Frame::kLength] = static_cast<std::uint8_t>(length >> 8);
        frame[Frame::kLength + 1] = static_cast<std::uint8_t>(length);
    }
}

void CMessage::Grow(std::size_t size)
{
    if (size > m_data->size())
        m_data->resize(size);
}

} // namespace Oxv::Communication

HRESULT CheckServiceNotAuthenticated(const Oxv::Communication::CKplMessage& reply)
{
    constexpr std::uint8_t kNotAuthenticated = 23;
    const ByteView frame = reply.GetReceived();
    if (Frame::IsCommonMessage(frame) && frame[Frame::kSubMessageId] == kNotAuthenticated)
        return SetGsmRfComError(SERVER_E_NOT_AUTHENTICATED);
    return 0;
}
