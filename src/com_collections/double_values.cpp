#include "com_collections/double_values.h"

namespace {

constexpr CSourceUnit kUnit{R"(com_collections\collection_values_impl)"};

// The two classes as stations' logs name them.
constexpr const char* kValue = "IComValueImpl<struct IDoubleValue,double,&struct _GUID const LIBID_KvUtilityLib>::";
constexpr const char* kValues =
    "ICollectionValuesImpl<struct IDoubleValues,struct IDoubleValue,"
    "class IComValueImpl<struct IDoubleValue,double,&struct _GUID const LIBID_KvUtilityLib>,"
    "double,&struct _GUID const LIBID_KvUtilityLib>::";

} // namespace

STDMETHODIMP IComValueImpl::get_Identifier(LONG* identifier)
{
    return ComGet({kValue, "get_Identifier"}, identifier, m_identifier, VALUES_E_NULL_POINTER);
}

STDMETHODIMP IComValueImpl::get_Name(BSTR* name)
{
    return ComCall({kValue, "get_Name"}, GlobalLog(), [&] {
        Verify(name != nullptr, VALUES_E_NULL_POINTER, kUnit.Here());
        *name = SysAllocString(m_name.c_str());
        Verify(*name != nullptr, E_OUTOFMEMORY, kUnit.Here());
        return S_OK;
    });
}

STDMETHODIMP IComValueImpl::get_Value(double* value)
{
    return ComGet({kValue, "get_Value"}, value, m_value, VALUES_E_NULL_POINTER);
}

STDMETHODIMP ICollectionValuesImpl::Add(LONG identifier, double value)
{
    return ComCall({kValues, "Add"}, GlobalLog(), [&] {
        Verify(Find(identifier) == m_items.end(), VALUES_E_DUPLICATE, kUnit.Here());
        std::wstring description;
        Verify(IsValid(identifier, description), VALUES_E_NOT_ADMITTED, kUnit.Here());

        ComPtr<IComValueImpl> item;
        CheckHr(CreateInstance(item, identifier, std::move(description), value), kUnit.Here());
        m_items.push_back(item);
        return S_OK;
    });
}

STDMETHODIMP ICollectionValuesImpl::GetValue(LONG identifier, double* value)
{
    return ComCall({kValues, "GetValue"}, GlobalLog(), [&] { return (*FindPresent(identifier))->get_Value(value); });
}

STDMETHODIMP ICollectionValuesImpl::Modify(LONG identifier, double value)
{
    return ComCall({kValues, "Modify"}, GlobalLog(), [&] {
        (*FindPresent(identifier))->SetValue(value);
        return S_OK;
    });
}

STDMETHODIMP ICollectionValuesImpl::Remove(LONG identifier)
{
    return ComCall({kValues, "Remove"}, GlobalLog(), [&] {
        m_items.erase(FindPresent(identifier));
        return S_OK;
    });
}

STDMETHODIMP ICollectionValuesImpl::Clear()
{
    return ComCall({kValues, "Clear"}, GlobalLog(), [&] {
        m_items.clear();
        return S_OK;
    });
}

ICollectionValuesImpl::Position ICollectionValuesImpl::Find(LONG identifier)
{
    return std::find_if(m_items.begin(), m_items.end(), [identifier](const auto& item) {
        LONG own = 0;
        item->get_Identifier(&own);
        return own == identifier;
    });
}

ICollectionValuesImpl::Position ICollectionValuesImpl::FindPresent(LONG identifier)
{
    const auto found = Find(identifier);
    Verify(found != m_items.end(), VALUES_E_NOT_FOUND, kUnit.Here());
    return found;
}
