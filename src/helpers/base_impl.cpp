#include "helpers/base_impl.h"

namespace Oxv::ServerApi {

namespace {

constexpr CSourceUnit kUnit{R"(.\helpers\wkm_impl)"};

} // namespace

SharedBytes CBaseImpl::GetData()
{
    return SharedBytes(std::make_shared<Bytes>(m_rawData));
}

void CBaseImpl::Encode(Bytes& buffer)
{
    buffer.insert(buffer.end(), m_rawData.begin(), m_rawData.end());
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

void CheckVersion(CKplVersion version, CKplVersion first, const char* name, CLocation location)
{
    if (version < first)
        RaiseError(location, SERVER_E_VERSION, {name, version.GetZzz(), version.GetYyy()});
}

} // namespace Oxv::ServerApi
