#include "com/dual.h"

#include <algorithm>

namespace {

constexpr WORD kMajorVersion = 1;
constexpr WORD kMinorVersion = 0;

} // namespace

HRESULT CTypeInfo::Load()
{
    const std::lock_guard lock(m_lock);
    if (m_info)
        return S_OK;

    ComPtr<ITypeLib> library;
    const HRESULT hr = LoadRegTypeLib(m_library, kMajorVersion, kMinorVersion, LOCALE_NEUTRAL, library.GetAddressOf());
    return FAILED(hr) ? hr : library->GetTypeInfoOfGuid(m_iid, m_info.GetAddressOf());
}

HRESULT CTypeInfo::Get(UINT index, ITypeInfo** info)
{
    if (info == nullptr)
        return E_POINTER;
    *info = nullptr;
    if (index != 0)
        return DISP_E_BADINDEX;

    const HRESULT hr = Load();
    return FAILED(hr) ? hr : m_info.CopyTo(info);
}

HRESULT CTypeInfo::GetIDsOfNames(LPOLESTR* names, UINT count, DISPID* ids)
{
    if (names == nullptr || ids == nullptr || count == 0 || std::count(names, names + count, nullptr) != 0)
        return E_INVALIDARG;

    const HRESULT hr = Load();
    return FAILED(hr) ? hr : m_info->GetIDsOfNames(names, count, ids);
}

HRESULT CTypeInfo::Invoke(IDispatch* object, DISPID id, WORD kind, DISPPARAMS* arguments, VARIANT* result,
                          EXCEPINFO* error, UINT* badArgument)
{
    if (arguments == nullptr || (arguments->cArgs != 0 && arguments->rgvarg == nullptr) ||
        (arguments->cNamedArgs != 0 && arguments->rgdispidNamedArgs == nullptr))
        return E_INVALIDARG;

    const HRESULT hr = Load();
    return FAILED(hr) ? hr : m_info->Invoke(object, id, kind, arguments, result, error, badArgument);
}
