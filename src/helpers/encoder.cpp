#include "helpers/encoder.h"

namespace Oxv::ServerApi {

namespace {

constexpr CSourceUnit kUnit{R"(.\helpers\encoder)"};

constexpr std::size_t kUsualCapacity = 1000;
constexpr std::size_t kSubBlockAlignment = 4;
constexpr std::size_t kBytesPerKilobyte = 1024;
constexpr CDeferredField kFrameLength{Frame::kLength, 16};

bool FitsUnsigned(unsigned width, std::uint64_t value)
{
    return value >> width == 0;
}

bool FitsSigned(unsigned width, std::int64_t value)
{
    const std::int64_t half = std::int64_t{1} << (width - 1);
    return value >= -half && value < half;
}

} // namespace

SharedBytes CEncoder::NewBuffer(const char* name)
{
    try {
        return NewSharedBytes(kUsualCapacity);
    } catch (const std::bad_alloc&) {
        RaiseError(kUnit.At(739), SERVER_E_NO_MEMORY, {name});
    }
}

CEncoder::CEncoder(const char* name, CKplVersion version, ECoderMode mode, Bytes& buffer, std::uint8_t resource)
    : CCoderBase(name, version, mode), m_buffer(buffer), m_start(buffer.size())
{
    if (IsMessageMode()) {
        m_buffer.insert(m_buffer.end(), Frame::kEmptyHeader.begin(), Frame::kEmptyHeader.end());
        m_buffer[m_start + Frame::kResource] = resource;
    }
}

void CEncoder::WriteUnsigned(unsigned width, std::uint32_t value)
{
    if (!FitsUnsigned(width, value))
        RaiseError(kUnit.At(width == 8 ? 890 : 904), SERVER_E_UNSIGNED_RANGE, {GetName(), value, width});
    Append(width, value);
}

void CEncoder::WriteSigned(unsigned width, std::int32_t value)
{
    if (!FitsSigned(width, value))
        RaiseError(kUnit.At(width == 8 ? 819 : 833), SERVER_E_SIGNED_RANGE, {GetName(), value, width});
    Append(width, static_cast<std::uint32_t>(value));
}

void CEncoder::WriteFiller(unsigned width)
{
    for (unsigned byte = 0; byte < width / 8; ++byte)
        m_buffer.push_back(0);
}

void CEncoder::AlignPad(unsigned width)
{
    while (GetSize() % (width / 8) != 0)
        WriteFiller(8);
}

void CEncoder::BeginSubBlockLength(unsigned width)
{
    if (width > 16)
        RaiseError(kUnit.At(508), SERVER_E_UNSUPPORTED, {GetName(), "32-bit sub block IDs"});
    m_subBlockLength = BeginDeferred(width);
}

CDeferredField CEncoder::BeginDeferred(unsigned width)
{
    const CDeferredField field{GetSize(), width};
    WriteFiller(width);
    return field;
}

void CEncoder::Resolve(CDeferredField field, std::size_t value)
{
    if (m_count && *m_count != value)
        RaiseError(kUnit.At(767), SERVER_E_RECORD_COUNT, {GetName(), *m_count, value});
    m_count = value;
    Fill(field, value);
}

void CEncoder::Fill(CDeferredField field, std::size_t value)
{
    const std::size_t lastByte = field.offset + (field.width - 1) / 8;
    if (lastByte >= GetSize())
        RaiseError(kUnit.At(563), SERVER_E_PLACEHOLDER_OFFSET, {GetName(), lastByte, GetSize()});
    if (!FitsUnsigned(field.width, value))
        RaiseError(kUnit.At(field.width == 8 ? 590 : 601), SERVER_E_PLACEHOLDER_RANGE, {GetName(), field.width, value});
    WriteAt(field, static_cast<std::uint32_t>(value));
}

void CEncoder::EncodeArray(unsigned width, std::span<const std::uint32_t> values)
{
    for (const std::uint32_t value : values)
        WriteUnsigned(width, value);
}

void CEncoder::CheckCount(std::size_t expected, std::size_t actual) const
{
    if (actual != expected)
        RaiseError(kUnit.At(756), SERVER_E_RECORD_COUNT, {GetName(), expected, actual});
}

void CEncoder::Finish()
{
    const std::size_t size = GetSize();
    if (IsMessageMode()) {
        const std::size_t length = size - Frame::kUncountedBytes;
        if (!FitsUnsigned(kFrameLength.width, length))
            RaiseError(kUnit.At(704), SERVER_E_FRAME_TOO_LONG, {GetName(), length / kBytesPerKilobyte});
        Fill(kFrameLength, length);
    } else if (IsSubBlockMode()) {
        if (size % kSubBlockAlignment != 0)
            RaiseError(kUnit.At(714), SERVER_E_SUB_BLOCK_ALIGNMENT, {GetName(), size});
        if (!FitsUnsigned(m_subBlockLength.width, size))
            RaiseError(kUnit.At(m_subBlockLength.width == 8 ? 720 : 729), SERVER_E_SUB_BLOCK_TOO_LONG,
                       {GetName(), size});
        Fill(m_subBlockLength, size);
    }
}

// Byte by byte, most significant first: a field of a request is a few bytes, which a resize and a second pass cost
// more than they write.
void CEncoder::Append(unsigned width, std::uint32_t value)
{
    for (unsigned shift = width; shift != 0; shift -= 8)
        m_buffer.push_back(static_cast<std::uint8_t>(value >> (shift - 8)));
}

void CEncoder::WriteAt(CDeferredField field, std::uint32_t value)
{
    for (std::size_t i = field.width / 8; i-- > 0; value >>= 8)
        m_buffer[m_start + field.offset + i] = static_cast<std::uint8_t>(value);
}

} // namespace Oxv::ServerApi
