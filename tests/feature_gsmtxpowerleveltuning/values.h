// A collection of numbered values of the host's own making, as a station may pass one in.
#pragma once

#include "support/dll.h"

#include <kv_utility_lib.h>

#include <deque>

class CHostValue final : public CForeign<IDoubleValue> {
public:
    CHostValue(LONG identifier, double value) : m_identifier(identifier), m_value(value) {}

    STDMETHODIMP get_Identifier(LONG* identifier) override { return *identifier = m_identifier, S_OK; }
    STDMETHODIMP get_Name(BSTR* name) override { return *name = nullptr, S_OK; }
    STDMETHODIMP get_Value(double* value) override
    {
        if (FAILED(m_valueRead))
            return m_valueRead;
        return *value = m_value, S_OK;
    }

    void FailValueRead(HRESULT failure) { m_valueRead = failure; }

private:
    LONG m_identifier;
    double m_value;
    HRESULT m_valueRead = S_OK;
};

// Holds what it is given, in order, and admits anything.
class CHostValues final : public CForeign<IDoubleValues> {
public:
    CHostValues(std::initializer_list<std::pair<LONG, double>> values)
    {
        for (const auto& [id, value] : values)
            m_items.emplace_back(id, value);
    }

    STDMETHODIMP get_Count(LONG* count) override { return *count = static_cast<LONG>(m_items.size()), S_OK; }
    STDMETHODIMP get_Item(LONG index, IDoubleValue** item) override
    {
        return m_items.at(static_cast<std::size_t>(index - 1)).QueryInterface(IID_PPV_ARGS(item));
    }
    STDMETHODIMP get__NewEnum(IUnknown**) override { return E_NOTIMPL; }
    STDMETHODIMP Add(LONG, double) override { return E_NOTIMPL; }
    STDMETHODIMP GetValue(LONG, double*) override { return E_NOTIMPL; }
    STDMETHODIMP Modify(LONG, double) override { return E_NOTIMPL; }
    STDMETHODIMP Remove(LONG) override { return E_NOTIMPL; }
    STDMETHODIMP Clear() override { return E_NOTIMPL; }

    // From now on, item `index` (from 1) answers a read of its value with `failure`.
    void FailValueRead(LONG index, HRESULT failure)
    {
        m_items.at(static_cast<std::size_t>(index - 1)).FailValueRead(failure);
    }

private:
    std::deque<CHostValue> m_items;
};

using ValueList = std::vector<std::pair<LONG, double>>;

// What a collection holds, in its order.
inline ValueList Contents(IDoubleValues* values)
{
    ValueList contents;
    ComPtr<IDoubleValue> item;
    for (LONG i = 1; values != nullptr && SUCCEEDED(values->get_Item(i, item.ReleaseAndGetAddressOf())); ++i) {
        item->get_Identifier(&contents.emplace_back().first);
        item->get_Value(&contents.back().second);
    }
    return contents;
}
