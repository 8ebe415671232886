// Reads one received frame, sub-block or inline record into a generated object, never beyond the bytes it was given.
#pragma once

#include "helpers/coder_base.h"

namespace Oxv::ServerApi {

class CDecoder : public CCoderBase {
public:
    // `data` outlives the decoder. That of a whole message has its header checked here.
    CDecoder(const char* name, CKplVersion version, ECoderMode mode, ByteView data, std::uint8_t resource = 0);

    // Takes the object back to its defaults, but for its version.
    template <class Object>
    void ResetObject(Object& object) const
    {
        // Copied, not moved, so that the object keeps the memory it has.
        const Object fresh;
        object = fresh;
        object.SetKplVersion(GetKplVersion());
    }

    std::uint32_t ReadUnsigned(unsigned width);
    std::int32_t ReadSigned(unsigned width);
    std::uint32_t ReadCount(unsigned width);
    void ReadTransactionId() { ReadUnsigned(8); }
    void ReadSubBlockLength(unsigned width);

    void CheckMessageId(unsigned width, std::uint32_t expected);
    void CheckSubMessageId(unsigned width, std::uint32_t expected);
    void CheckSubBlockId(unsigned width, std::uint32_t expected);

    // Fillers and padding may be missing at the end of the data.
    void SkipFiller(unsigned width);
    void Align(unsigned width);

    void DecodeArray(unsigned width, std::vector<std::uint32_t>& values, std::size_t count);

    // For a sub-block or an inline record alike.
    template <class Record>
    void DecodeSubBlock(Record& record)
    {
        record.SetKplVersion(GetKplVersion());
        m_position += record.Decode(m_data.subspan(m_position));
    }

    template <class Record>
    void DecodeSequenceList(std::vector<Record>& records, std::size_t count)
    {
        records.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
            DecodeSubBlock(records.emplace_back());
    }

    // Sorts sub-blocks that come in any order into the lists of their classes.
    template <class... SubBlock>
    void DecodeSubBlockList(unsigned idWidth, std::size_t count, std::vector<SubBlock>&... lists)
    {
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t id = PeekId(idWidth);
            if (!(DecodeIfKnown(id, lists) || ...))
                RaiseUnknownSubBlockId(id);
        }
    }

    // Returns the number of bytes read. A sub-block must have had just as many as it declared.
    std::size_t Finish() const;

private:
    // From this version on, the ids of versioned sub-blocks are free to mean something else.
    static constexpr CKplVersion kNextProtocol{256, 0};

    template <class SubBlock>
    bool DecodeIfKnown(std::uint32_t id, std::vector<SubBlock>& list)
    {
        bool isKnown = id == SubBlock::kId;
        if constexpr (requires { SubBlock::kFirstVersion; })
            isKnown = isKnown && GetKplVersion() >= SubBlock::kFirstVersion && GetKplVersion() < kNextProtocol;
        if (isKnown)
            DecodeSubBlock(list.emplace_back());
        return isKnown;
    }

    void CheckHeader(std::uint8_t resource) const;
    std::uint32_t PeekId(unsigned width);
    [[noreturn]] void RaiseUnknownSubBlockId(std::uint32_t id) const;
    std::size_t Remaining() const { return m_data.size() - m_position; }

    ByteView m_data;
    std::size_t m_position = 0;
    std::uint32_t m_declaredLength = 0;
};

// The failure of a read past the end of the data, `name` that of the decode, for a reader that takes the fields of a
// frame by their offsets and is to fail as a decoder does.
[[noreturn]] void RaiseEndOfData(const char* name);

} // namespace Oxv::ServerApi
