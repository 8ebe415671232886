#include "helpers/base_impl.h"

#include <algorithm>

namespace Oxv::ServerApi {

namespace {

constexpr CSourceUnit kUnit{R"(.\helpers\wkm_impl)"};

} // namespace

void CFrameCopy::Append(ByteView bytes)
{
    if (m_spilled.empty() && bytes.size() <= kInlineCapacity - m_inlineSize) {
        std::copy(bytes.begin(), bytes.end(), m_inline.begin() + static_cast<std::ptrdiff_t>(m_inlineSize));
        m_inlineSize += bytes.size();
        return;
    }
    if (m_spilled.empty())
        m_spilled.assign(m_inline.begin(), m_inline.begin() + static_cast<std::ptrdiff_t>(m_inlineSize));
    m_spilled.insert(m_spilled.end(), bytes.begin(), bytes.end());
}

SharedBytes CBaseImpl::GetData()
{
    const ByteView frame = m_rawData.View();
    return SharedBytes(std::make_shared<Bytes>(frame.begin(), frame.end()));
}

Bytes& CBaseImpl::FrameToSend(Bytes& buffer)
{
    buffer.clear();
    Encode(buffer);
    return buffer;
}

void CBaseImpl::Encode(Bytes& buffer)
{
    const ByteView frame = m_rawData.View();
    buffer.insert(buffer.end(), frame.begin(), frame.end());
}

void CBaseImpl::SetData(ByteView)
{
    RaiseError(kUnit.At(371), SERVER_E_NOT_DECODABLE);
}

void RaiseError(CLocation location, HRESULT code, Inserts inserts)
{
    throw CException(location, code, DescribeError(code, inserts));
}

void CheckIndex(std::size_t index, std::size_t count, const char* name)
{
    if (count == 0)
        RaiseError(kUnit.At(85), SERVER_E_EMPTY_LIST, {name, index});
    if (index >= count)
        RaiseError(kUnit.At(89), SERVER_E_INDEX, {name, index, count - 1});
}

void CheckPresent(bool isPresent, const char* name)
{
    if (!isPresent)
        RaiseError(kUnit.At(117), SERVER_E_FIELD_NOT_SET, {name});
}

void RaiseVersionError(CKplVersion version, const char* name, const CLocation& location)
{
    RaiseError(location, SERVER_E_VERSION, {name, version.GetZzz(), version.GetYyy()});
}

} // namespace Oxv::ServerApi
