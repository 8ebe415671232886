#include "helpers/decoder.h"

#include <algorithm>

namespace Oxv::ServerApi {

namespace {

constexpr CSourceUnit kUnit{R"(.\helpers\decoder)"};

constexpr std::uint32_t kLargestCount = 65535;

} // namespace

void RaiseEndOfData(const char* name)
{
    RaiseError(kUnit.At(1400), SERVER_E_END_OF_DATA, {name});
}

CDecoder::CDecoder(const char* name, CKplVersion version, ECoderMode mode, ByteView data, std::uint8_t resource)
    : CCoderBase(name, version, mode), m_data(data)
{
    if (IsMessageMode()) {
        CheckHeader(resource);
        m_position = Frame::kEmptyHeader.size();
    }
}

void CDecoder::CheckHeader(std::uint8_t resource) const
{
    if (m_data.size() < Frame::kEmptyHeader.size())
        RaiseError(kUnit.At(402), SERVER_E_NO_HEADER, {GetName(), Frame::kEmptyHeader.size()});
    if (m_data[Frame::kResource] != resource)
        RaiseError(kUnit.At(406), SERVER_E_RESOURCE, {GetName(), resource, m_data[Frame::kResource]});

    const std::size_t length = m_data.size() - Frame::kUncountedBytes;
    const std::uint32_t declared = MakeWord(m_data[Frame::kLength], m_data[Frame::kLength + 1]);
    if (declared != length)
        RaiseError(kUnit.At(413), SERVER_E_FRAME_LENGTH, {GetName(), length, declared});
}

std::uint32_t CDecoder::ReadUnsigned(unsigned width)
{
    const std::size_t size = width / 8;
    if (size > Remaining())
        RaiseEndOfData(GetName());

    std::uint32_t value = 0;
    for (const std::uint8_t byte : m_data.subspan(m_position, size))
        value = value << 8 | byte;
    m_position += size;
    return value;
}

std::int32_t CDecoder::ReadSigned(unsigned width)
{
    const unsigned spareBits = 32 - width;
    return static_cast<std::int32_t>(ReadUnsigned(width) << spareBits) >> spareBits;
}

std::uint32_t CDecoder::ReadCount(unsigned width)
{
    const std::uint32_t count = ReadUnsigned(width);
    if (count > kLargestCount)
        RaiseError(kUnit.At(226), SERVER_E_COUNT_RANGE, {count, kLargestCount});
    return count;
}

void CDecoder::ReadSubBlockLength(unsigned width)
{
    m_declaredLength = ReadUnsigned(width);
    if (m_declaredLength > m_data.size())
        RaiseError(kUnit.At(815), SERVER_E_SUB_BLOCK_CUT, {GetName(), m_declaredLength, m_data.size()});
}

void CDecoder::CheckMessageId(unsigned width, std::uint32_t expected)
{
    if (const std::uint32_t id = ReadUnsigned(width); id != expected)
        RaiseError(kUnit.At(721), SERVER_E_MESSAGE_ID, {GetName(), expected, id});
}

void CDecoder::CheckSubMessageId(unsigned width, std::uint32_t expected)
{
    if (const std::uint32_t id = ReadUnsigned(width); id != expected)
        RaiseError(kUnit.At(753), SERVER_E_SUB_MESSAGE_ID, {GetName(), expected, id});
}

void CDecoder::CheckSubBlockId(unsigned width, std::uint32_t expected)
{
    if (const std::uint32_t id = ReadUnsigned(width); id != expected)
        RaiseUnknownSubBlockId(id);
}

void CDecoder::SkipFiller(unsigned width)
{
    m_position += std::min<std::size_t>(width / 8, Remaining());
}

void CDecoder::Align(unsigned width)
{
    while (m_position % (width / 8) != 0 && Remaining() != 0)
        ++m_position;
}

void CDecoder::DecodeArray(unsigned width, std::vector<std::uint32_t>& values, std::size_t count)
{
    // The count is the phone's word, and gets no more memory than the frame could fill.
    values.reserve(std::min(count, Remaining()));
    for (std::size_t i = 0; i < count; ++i)
        values.push_back(ReadUnsigned(width));
}

std::size_t CDecoder::Finish() const
{
    if (IsSubBlockMode() && m_position != m_declaredLength)
        RaiseError(kUnit.At(544), SERVER_E_SUB_BLOCK_LENGTH, {GetName(), m_position, m_declaredLength});
    return m_position;
}

std::uint32_t CDecoder::PeekId(unsigned width)
{
    if (Remaining() == 0)
        RaiseError(kUnit.At(498), SERVER_E_MISSING_SUB_BLOCK, {GetName()});
    const std::uint32_t id = ReadUnsigned(width);
    m_position -= width / 8;
    return id;
}

void CDecoder::RaiseUnknownSubBlockId(std::uint32_t id) const
{
    RaiseError(kUnit.At(472), SERVER_E_UNKNOWN_SUB_BLOCK, {GetName(), id});
}

} // namespace Oxv::ServerApi
