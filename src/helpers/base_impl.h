// The base of every generated message class, the checks behind its getters, and the one way it fails.
#pragma once

#include "communicationstream/message.h"
#include "diagnostics/exceptions.h"
#include "diagnostics/inserts.h"

#include <compare>

namespace Oxv::ServerApi {

// The version of a server's messages: major (Zzz), then minor (Yyy).
class CKplVersion {
public:
    constexpr CKplVersion(std::uint16_t zzz, std::uint16_t yyy) : m_zzz(zzz), m_yyy(yyy) {}

    std::uint16_t GetZzz() const { return m_zzz; }
    std::uint16_t GetYyy() const { return m_yyy; }

    auto operator<=>(const CKplVersion&) const = default;

private:
    std::uint16_t m_zzz;
    std::uint16_t m_yyy;
};

// A copy of the frame that a message received. It needs the heap only for a frame longer than a fixed-size reply, and
// once it has the heap, a copy into it keeps that memory, as a vector's does.
class CFrameCopy {
public:
    void Append(ByteView bytes);
    ByteView View() const { return m_spilled.empty() ? ByteView(m_inline).first(m_inlineSize) : ByteView(m_spilled); }

private:
    static constexpr std::size_t kInlineCapacity = 32;

    std::array<std::uint8_t, kInlineCapacity> m_inline{};
    std::size_t m_inlineSize = 0;
    Bytes m_spilled; // all of the bytes, once they outgrew m_inline
};

class CBaseImpl : public Communication::CMessageInterface {
public:
    // A class that is sent encodes itself instead of returning the frame that it received.
    SharedBytes GetData() override;
    Bytes& FrameToSend(Bytes& buffer) override;
    // Appends the message's bytes to `buffer`: a class that is only received appends the frame that it received.
    virtual void Encode(Bytes& buffer);
    // A class that is received decodes the frame instead of failing.
    void SetData(ByteView frame) override;
    Communication::EMessageType GetType() const override { return Communication::EMessageType::Kpl; }

    CKplVersion GetKplVersion() const { return m_version; }
    // A class that exists only from some version on refuses earlier ones.
    virtual void SetKplVersion(CKplVersion version) { m_version = version; }

protected:
    explicit CBaseImpl(CKplVersion version) : m_version(version) {}

    void StoreRawData(ByteView frame) { m_rawData.Append(frame); }

private:
    CFrameCopy m_rawData;
    CKplVersion m_version;
};

// The text of `code` from the server message library.
std::string DescribeError(HRESULT code, Inserts inserts);

// Throws a ServerApi::CException.
[[noreturn]] void RaiseError(CLocation location, HRESULT code, Inserts inserts = {});

// `name` is that of the calling function, for the error's text.
void CheckIndex(std::size_t index, std::size_t count, const char* name);
void CheckPresent(bool isPresent, const char* name);
[[noreturn]] void RaiseVersionError(CKplVersion version, const char* name, const CLocation& location);

// Every decode of a versioned class passes here. The site is taken by reference and read only when the check fails:
// a copy of it would be read back from memory just written, which stalls at each call.
inline void CheckVersion(CKplVersion version, CKplVersion first, const char* name, const CLocation& location)
{
    if (version < first)
        RaiseVersionError(version, name, location);
}

} // namespace Oxv::ServerApi
