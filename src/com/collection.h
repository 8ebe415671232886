// The face of a collection of objects: Count, Item from 1, and the enumerator behind For Each.
#pragma once

#include "com/enumerator.h"

#include <vector>

// How an item is handed out: always with a reference for the receiver.
template <class IItem>
struct CInterfaceCopy {
    static IItem* AsInterface(IItem* item)
    {
        item->AddRef();
        return item;
    }

    static VARIANT AsVariant(IItem* item)
    {
        VARIANT variant{};
        variant.vt = VT_DISPATCH;
        variant.pdispVal = AsInterface(item);
        return variant;
    }
};

// A collection makes its items itself, so it may know their class; none is ever null.
template <class ICollection, class IItem, class Item = IItem, const GUID& Library = LIBID_KvGsmRfLib>
class CCollection : public CDual<ICollection, Library> {
public:
    STDMETHODIMP get_Count(LONG* count) override
    {
        return this->ComCall([&] {
            if (count == nullptr)
                return E_POINTER;
            *count = static_cast<LONG>(m_items.size());
            return S_OK;
        });
    }

    STDMETHODIMP get_Item(LONG index, IItem** item) override
    {
        return this->ComCall([&] {
            if (item == nullptr)
                return E_POINTER;
            *item = nullptr;
            if (index < 1)
                return E_INVALIDARG;
            if (std::cmp_greater(index, m_items.size()))
                return E_FAIL;
            *item = Copy::AsInterface(m_items[index - 1].Get());
            return S_OK;
        });
    }

    STDMETHODIMP get__NewEnum(IUnknown** enumerator) override
    {
        return this->ComCall([&] {
            const auto count = [this] { return m_items.size(); };
            const auto copy = [this](std::size_t index) { return Copy::AsVariant(m_items[index].Get()); };
            return CreateEnumerator<IEnumVARIANT, VARIANT>(enumerator, {this, count, copy, &this->CallLock()});
        });
    }

protected:
    // Guarded by the object's lock.
    std::vector<ComPtr<Item>> m_items;

private:
    using Copy = CInterfaceCopy<IItem>;
};
