#include "com_collections/double_values.h"

#include "kv_common/create_object.h"
#include "support/hosted.h"
#include "support/recording_log.h"

#include <comutil.h>

using namespace testing;

namespace {

// Admits 10 to 19, and describes the even ones.
bool IsValidTeen(LONG identifier, std::wstring& description)
{
    if (identifier % 2 == 0)
        description = L"even " + std::to_wstring(identifier);
    return identifier >= 10 && identifier <= 19;
}

class DoubleValues : public Test {
protected:
    void SetUp() override
    {
        ASSERT_HR(CreateObject<CDoubleValuesImpl<IsValidTeen>>(m_values.GetAddressOf()), S_OK);
        for (const LONG identifier : {14, 11, 18})
            ASSERT_HR(m_values->Add(identifier, identifier / 2.0), S_OK);
    }

    void TearDown() override
    {
        m_values.Reset();
        EXPECT_FALSE(CModuleLock::IsHeld());
    }

    static std::string Show(IDoubleValue* item)
    {
        LONG identifier = 0;
        auto* name = reinterpret_cast<BSTR>(1); // must be neither read nor freed
        double value = 0;
        item->get_Identifier(&identifier);
        item->get_Name(&name);
        item->get_Value(&value);
        return std::to_string(identifier) + " '" + TakeText(name) + "' " + PrintToString(value);
    }

    Lines Items()
    {
        Lines items;
        for (ComPtr<IDoubleValue> item; m_values->get_Item(LONG(items.size() + 1), item.ReleaseAndGetAddressOf()) == 0;)
            items.push_back(Show(item.Get()));
        return items;
    }

    ComPtr<IDoubleValues> m_values;
};

TEST_F(DoubleValues, KeepTheirOrderAndShareTheirItems)
{
    EXPECT_THAT(Items(), ElementsAre("14 'even 14' 7", "11 '' 5.5", "18 'even 18' 9"));

    ComPtr<IDoubleValue> first;
    ASSERT_HR(m_values->get_Item(1, first.GetAddressOf()), S_OK);
    EXPECT_HR(m_values->Modify(14, -1.25), S_OK);
    double value = 0;
    EXPECT_HR(m_values->GetValue(14, &value), S_OK);
    EXPECT_EQ(value, -1.25);

    EXPECT_HR(m_values->Remove(14), S_OK);
    EXPECT_THAT(Items(), ElementsAre("11 '' 5.5", "18 'even 18' 9"));
    EXPECT_HR(m_values->Clear(), S_OK);
    EXPECT_THAT(Items(), IsEmpty());
    EXPECT_EQ(Show(first.Get()), "14 'even 14' -1.25");
}

TEST_F(DoubleValues, RefuseWithoutChange)
{
    double value = 0;
    EXPECT_HR(m_values->Add(11, 1), 0x840E0C01);
    EXPECT_HR(m_values->Add(20, 1), 0x840E0C02);
    EXPECT_THAT(TakeDescription(), StartsWith("Framework: A value with this identifier does not belong"));
    EXPECT_HR(m_values->GetValue(12, &value), 0x840E0C00);
    EXPECT_HR(m_values->Modify(12, 1), 0x840E0C00);
    EXPECT_HR(m_values->Remove(12), 0x840E0C00);
    EXPECT_HR(m_values->GetValue(11, nullptr), 0x840E0C04);

    ComPtr<IDoubleValue> item;
    ASSERT_HR(m_values->get_Item(1, item.GetAddressOf()), S_OK);
    EXPECT_HR(item->get_Identifier(nullptr), 0x840E0C04);
    EXPECT_HR(item->get_Name(nullptr), 0x840E0C04);
    EXPECT_THAT(Items(), ElementsAre("14 'even 14' 7", "11 '' 5.5", "18 'even 18' 9"));
}

TEST_F(DoubleValues, TraceUnderTheNamesThatStationsKnow)
{
    const CScopedTraceSettings settings(3);
    m_values->Remove(14);
    m_values.Reset();

    const std::string item = "IComValueImpl<struct IDoubleValue,double,&struct _GUID const LIBID_KvUtilityLib>";
    const std::string all = "ICollectionValuesImpl<struct IDoubleValues,struct IDoubleValue,class " + item +
                            ",double,&struct _GUID const LIBID_KvUtilityLib>";
    EXPECT_THAT(ReadLog(FindJournal()->Take()), ElementsAre("3 >" + all + "::Remove", "3 >" + item + "::get_Identifier",
                                                            "3 <" + item + "::get_Identifier", "3 <" + all + "::Remove",
                                                            "3 >" + all + "::Clear", "3 <" + all + "::Clear"));
}

// `arguments` stand last first, as IDispatch takes them.
_variant_t Call(IDispatch* object, std::wstring name, WORD kind, std::vector<_variant_t> arguments)
{
    DISPID id = 0;
    DISPID put = DISPID_PROPERTYPUT;
    LPOLESTR names = name.data();
    DISPPARAMS parameters{arguments.data(), &put, static_cast<UINT>(arguments.size()), kind == DISPATCH_PROPERTYPUT};
    _variant_t result;
    EXPECT_HR(object->GetIDsOfNames(IID_NULL, &names, 1, 0, &id), S_OK);
    EXPECT_HR(object->Invoke(id, IID_NULL, 0, kind, &parameters, &result, nullptr, nullptr), S_OK);
    return result;
}

TEST_F(DoubleValues, ServeAScript)
{
    const CApartment apartment;
    CLSID classId;
    ComPtr<IDispatch> engine;
    ASSERT_HR(CLSIDFromProgID(L"MSScriptControl.ScriptControl", &classId), S_OK);
    ASSERT_HR(CoCreateInstance(classId, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(engine.GetAddressOf())), S_OK);
    Call(engine.Get(), L"Language", DISPATCH_PROPERTYPUT, {L"VBScript"});
    Call(engine.Get(), L"AddObject", DISPATCH_METHOD, {false, static_cast<IDispatch*>(m_values.Get()), L"values"});
    Call(engine.Get(), L"ExecuteStatement", DISPATCH_METHOD, {LR"(
        values.Add 12, 3
        For Each item In values
            text = text & item.Identifier & "=" & item.Value * 2 & " "
        Next
        text = text & values.Count & " " & values.Item(3).Name)"});
    EXPECT_STREQ(Call(engine.Get(), L"Eval", DISPATCH_METHOD, {L"text"}).bstrVal, L"14=14 11=11 18=18 12=6 4 even 18");
}

} // namespace
