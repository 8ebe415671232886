#include "com_collections/given_values.h"

#include "kv_common/require.h"

void WalkGivenValues(IDoubleValues& values, const CGivenValueSites& sites,
                     const std::function<void(const CGivenValue&)>& each)
{
    const CHeld held(values);
    const LONG count = held.Read(&IDoubleValues::get_Count, sites.count);
    for (LONG i = 1; i <= count; ++i) {
        const auto item = Require<IDoubleValue>([&](auto out) { return held->get_Item(i, out); }, sites.item);
        CGivenValue value{ReadProperty(*item.Get(), &IDoubleValue::get_Identifier, sites.identifier), 0.0, {}};
        if (sites.name) {
            _bstr_t name;
            CheckHr(ReceiveText(name, [&](BSTR* out) { return item->get_Name(out); }), *sites.name);
            value.name.assign(static_cast<const wchar_t*>(name), name.length());
        }
        value.value = ReadProperty(*item.Get(), &IDoubleValue::get_Value, sites.value);
        each(value);
    }
}

CGivenValues ReadGivenValues(IDoubleValues& values, const CGivenValueSites& sites)
{
    CGivenValues read;
    try {
        WalkGivenValues(values, sites, [&](const CGivenValue& value) { read.values.push_back(value); });
    } catch (...) {
        read.failure = std::current_exception();
    }
    return read;
}
