// The collections of numbered values in which tuning values cross the COM boundary.
#pragma once

#include "com/collection.h"

#include <kv_utility_lib.h>

#include <string>

class IComValueImpl final : public CComObject<CDual<IDoubleValue, LIBID_KvUtilityLib>> {
public:
    IComValueImpl(LONG identifier, std::wstring name, double value)
        : m_identifier(identifier), m_name(std::move(name)), m_value(value)
    {
    }

    STDMETHODIMP get_Identifier(LONG* identifier) override;
    STDMETHODIMP get_Name(BSTR* name) override;
    STDMETHODIMP get_Value(double* value) override;

    // For the collection that holds it, which reaches it directly and not through a COM method.
    void SetValue(double value)
    {
        const CReentrantHold serving = Hold(CallLock());
        m_value = value;
    }

private:
    const LONG m_identifier;
    const std::wstring m_name;
    double m_value;
};

// Keeps its values in the order of adding, each identifier at most once.
class ICollectionValuesImpl
    : public CComObject<CCollection<IDoubleValues, IDoubleValue, IComValueImpl, LIBID_KvUtilityLib>> {
public:
    STDMETHODIMP Add(LONG identifier, double value) final;
    STDMETHODIMP GetValue(LONG identifier, double* value) final;
    STDMETHODIMP Modify(LONG identifier, double value) final;
    STDMETHODIMP Remove(LONG identifier) final;
    STDMETHODIMP Clear() final;

private:
    using Position = decltype(m_items)::iterator;

    // Whether the identifier belongs here. The description, empty at first, becomes the value's name.
    virtual bool IsValid(LONG identifier, std::wstring& description) const = 0;

    void FinalRelease() final { Clear(); }
    Position Find(LONG identifier);
    Position FindPresent(LONG identifier);
};

// Admits the identifiers from `first` to `last`, both included. Its values have no descriptions.
class CRangeValues final : public ICollectionValuesImpl {
public:
    CRangeValues(LONG first, LONG last) : m_first(first), m_last(last) {}

private:
    bool IsValid(LONG identifier, std::wstring&) const override
    {
        return identifier >= m_first && identifier <= m_last;
    }

    const LONG m_first;
    const LONG m_last;
};

template <bool (*Validator)(LONG identifier, std::wstring& description)>
class CDoubleValuesImpl final : public ICollectionValuesImpl {
    bool IsValid(LONG identifier, std::wstring& description) const override
    {
        return Validator(identifier, description);
    }
};
