#include "com_collections/given_values.h"

#include "kv_common/require.h"

#include <memory>

CGivenValues ReadGivenValues(IDoubleValues& values, const CGivenValueSites& sites)
{
    CGivenValues read;
    const auto held = HoldIfOurs(&values);
    try {
        const LONG count = ReadProperty(values, &IDoubleValues::get_Count, sites.count);
        for (LONG i = 1; i <= count; ++i) {
            const auto item = Require<IDoubleValue>([&](auto out) { return values.get_Item(i, out); }, sites.item);
            CGivenValue value{ReadProperty(*item.Get(), &IDoubleValue::get_Identifier, sites.identifier), 0.0, {}};
            if (sites.name) {
                BSTR name = nullptr;
                CheckHr(item->get_Name(&name), *sites.name);
                const std::unique_ptr<OLECHAR, decltype(&SysFreeString)> owner(name, SysFreeString);
                value.name.assign(name, SysStringLen(name));
            }
            value.value = ReadProperty(*item.Get(), &IDoubleValue::get_Value, sites.value);
            read.values.push_back(std::move(value));
        }
    } catch (...) {
        read.failure = std::current_exception();
    }
    return read;
}
