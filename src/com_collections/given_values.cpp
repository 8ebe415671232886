#include "com_collections/given_values.h"

#include "kv_common/require.h"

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
                _bstr_t name;
                CheckHr(ReceiveText(name, [&](BSTR* out) { return item->get_Name(out); }), *sites.name);
                value.name.assign(static_cast<const wchar_t*>(name), name.length());
            }
            value.value = ReadProperty(*item.Get(), &IDoubleValue::get_Value, sites.value);
            read.values.push_back(std::move(value));
        }
    } catch (...) {
        read.failure = std::current_exception();
    }
    return read;
}
