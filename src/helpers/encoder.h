// Builds the bytes of one generated request, sub-block or inline record, checking each value against its field.
#pragma once

#include "helpers/coder_base.h"

#include <optional>

namespace Oxv::ServerApi {

// The placeholder of a count or a length that is known only later.
struct CDeferredField {
    std::size_t offset = 0;
    unsigned width = 0;
};

class CEncoder : public CCoderBase {
public:
    static SharedBytes NewBuffer(const char* name);

    // Appends to `buffer`, so that a record is encoded in its place in the enclosing message.
    // Sizes and offsets count from where this encoder began.
    CEncoder(const char* name, CKplVersion version, ECoderMode mode, Bytes& buffer, std::uint8_t resource = 0);

    std::size_t GetSize() const { return m_buffer.size() - m_start; }

    // The stream fills it in.
    void WriteTransactionId() { WriteFiller(8); }
    void WriteId(unsigned width, std::uint32_t id) { WriteUnsigned(width, id); }
    void WriteUnsigned(unsigned width, std::uint32_t value);
    void WriteSigned(unsigned width, std::int32_t value);
    void WriteFiller(unsigned width);
    void AlignPad(unsigned width);

    void BeginSubBlockLength(unsigned width);
    CDeferredField BeginDeferred(unsigned width);
    // Fills in the count. Every list that shares it resolves it, and all must be as long as the first: the decoder
    // reads each of them with the one count.
    void Resolve(CDeferredField field, std::size_t value);

    void EncodeArray(unsigned width, std::span<const std::uint32_t> values);

    template <class Record>
    void EncodeSubBlock(Record& record)
    {
        record.SetKplVersion(GetKplVersion());
        record.Encode(m_buffer);
    }

    template <class Record>
    void EncodeSubBlockList(std::vector<Record>& records)
    {
        for (Record& record : records)
            EncodeSubBlock(record);
    }

    // For a list whose length is fixed by the message.
    void CheckCount(std::size_t expected, std::size_t actual) const;

    // Checks the size, and writes it into the header or the sub-block's length field.
    void Finish();

private:
    void Append(unsigned width, std::uint32_t value);
    void Fill(CDeferredField field, std::size_t value);
    void WriteAt(CDeferredField field, std::uint32_t value);

    Bytes& m_buffer;
    std::size_t m_start;
    CDeferredField m_subBlockLength;
    std::optional<std::size_t> m_count; // as the first list resolved it
};

} // namespace Oxv::ServerApi
