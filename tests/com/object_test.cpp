#include "com/object.h"

#include "com/collection.h"
#include "support/hex.h"
#include "support/station.h"

#include <gmock/gmock.h>

#include <comutil.h>
#include <initguid.h>
#include <probe.h>

using namespace testing;

namespace {

constexpr CSourceUnit kUnit{"probe"};

class CProbe final : public CComObject<CDual<IProbe, LIBID_ProbeLib>, CDualWithoutErrorInfo<IProbe2, LIBID_ProbeLib>> {
public:
    explicit CProbe(LONG level = 0) : m_level(level) {}

    STDMETHODIMP get_Level(LONG* level) override
    {
        return ComGet("CProbe::get_Level", level, m_level, GSMRF_E_NULL_ARGUMENT);
    }

    STDMETHODIMP put_Level(LONG level) override { return ComPut(m_level, level); }

    STDMETHODIMP Fail(LONG identifier) override
    {
        return ComCall("CProbe::Fail", GlobalLog(), [&] {
            CheckHr(SetGsmRfComError(GSMRF_E_PERM_UNKNOWN_ID, {identifier}), kUnit.Here());
            return S_OK;
        });
    }

private:
    LONG m_level;
};

class CProbes final : public CComObject<CCollection<IProbes, IProbe, CProbe, LIBID_ProbeLib>> {
public:
    void Fill(std::initializer_list<LONG> levels)
    {
        m_items.clear();
        for (const LONG level : levels)
            CreateInstance(m_items.emplace_back(), level);
    }
};

// Tells the steps of its life.
class CMortal final : public CComObject<IUnknown> {
public:
    CMortal(std::string& story, HRESULT construction) : m_story(story), m_construction(construction) {}
    ~CMortal() override { m_story += "destroyed"; }

    HRESULT FinalConstruct() override
    {
        HandAround("constructed ");
        return m_construction;
    }

    void FinalRelease() override
    {
        HandAround("released ");
        throw std::runtime_error("must not leave Release");
    }

private:
    void HandAround(const char* step)
    {
        const ComPtr<CMortal> borrowed = this;
        m_story += step;
    }

    std::string& m_story;
    HRESULT m_construction;
};

class ObjectModel : public Test {
protected:
    static void SetUpTestSuite()
    {
        ComPtr<ITypeLib> library;
        const std::filesystem::path path = BinFolder() + "\\probe.dll";
        ASSERT_HR(LoadTypeLibEx(path.c_str(), REGKIND_REGISTER, library.GetAddressOf()), S_OK);
    }

    void TearDown() override { EXPECT_FALSE(CModuleLock::IsHeld()) << "an object was left over"; }

    template <class Class>
    static ComPtr<Class> Create()
    {
        ComPtr<Class> object;
        EXPECT_HR(CreateInstance(object), S_OK);
        return object;
    }

    // As a script does it.
    static HRESULT Call(IDispatch* object, std::wstring name, WORD kind, std::vector<_variant_t> arguments,
                        VARIANT* result = nullptr, EXCEPINFO* error = nullptr)
    {
        DISPID id = 0;
        DISPID put = DISPID_PROPERTYPUT;
        LPOLESTR names = name.data();
        DISPPARAMS parameters{arguments.data(), &put, static_cast<UINT>(arguments.size()),
                              kind == DISPATCH_PROPERTYPUT};
        const HRESULT hr = object->GetIDsOfNames(IID_NULL, &names, 1, 0, &id);
        return FAILED(hr) ? hr : object->Invoke(id, IID_NULL, 0, kind, &parameters, result, error, nullptr);
    }

    static ComPtr<IEnumVARIANT> Enumerate(IProbes* probes)
    {
        ComPtr<IUnknown> enumerator;
        EXPECT_HR(probes->get__NewEnum(enumerator.GetAddressOf()), S_OK);
        return Query<IEnumVARIANT>(enumerator.Get());
    }

    static std::vector<LONG> NextLevels(IEnumVARIANT* enumerator, ULONG wanted)
    {
        // What a caller's VARIANTs happen to hold must not be freed.
        VARIANT rubbish{};
        rubbish.vt = VT_DISPATCH;
        rubbish.llVal = 1;
        std::vector<VARIANT> items(wanted, rubbish);
        ULONG fetched = 0;
        const HRESULT hr = enumerator->Next(wanted, items.data(), &fetched);
        EXPECT_HR(hr, fetched == wanted ? S_OK : S_FALSE);

        std::vector<LONG> levels(fetched);
        for (ULONG i = 0; i < fetched; ++i) {
            EXPECT_EQ(items[i].vt, VT_DISPATCH);
            Query<IProbe>(items[i].pdispVal)->get_Level(&levels[i]);
            VariantClear(&items[i]);
        }
        return levels;
    }
};

TEST_F(ObjectModel, HasOneIdentityAndItsFirstDualInterfaceAsIDispatch)
{
    const ComPtr<IProbe2> second = Create<CProbe>().Get();
    const auto first = Query<IProbe>(second.Get());
    const auto errors = Query<ISupportErrorInfo>(second.Get());
    ASSERT_TRUE(first && errors);

    EXPECT_EQ(Query<IUnknown>(second.Get()).Get(), first.Get());
    EXPECT_EQ(Query<IUnknown>(errors.Get()).Get(), first.Get());
    EXPECT_EQ(Query<IDispatch>(second.Get()).Get(), first.Get());

    void* out = &out;
    EXPECT_HR(first->QueryInterface(IID_IProbes, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_HR(first->QueryInterface(IID_IProbe, nullptr), E_POINTER);

    EXPECT_HR(errors->InterfaceSupportsErrorInfo(IID_IProbe), S_OK);
    EXPECT_HR(errors->InterfaceSupportsErrorInfo(IID_IProbe2), S_FALSE);
    EXPECT_HR(errors->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
}

TEST_F(ObjectModel, EndsOnceWhetherItsConstructionSucceedsOrNot)
{
    std::string story;
    ComPtr<CMortal> object;
    EXPECT_HR(CreateInstance(object, story, E_ABORT), E_ABORT);
    EXPECT_FALSE(object);
    EXPECT_EQ(std::exchange(story, ""), "constructed released destroyed");

    ASSERT_HR(CreateInstance(object, story, S_OK), S_OK);
    EXPECT_TRUE(CModuleLock::IsHeld());
    EXPECT_HR(object->QueryInterface(IID_ISupportErrorInfo, std::array<void*, 1>().data()), E_NOINTERFACE);
    EXPECT_EQ(story, "constructed ");
    EXPECT_EQ(object.Reset(), 0U);
    EXPECT_EQ(story, "constructed released destroyed");
}

TEST_F(ObjectModel, EachDualInterfaceDispatchesItsOwnMembers)
{
    const auto probe = Create<CProbe>();
    IProbe* first = probe.Get();
    IProbe2* second = probe.Get();
    _variant_t level;

    EXPECT_HR(Call(first, L"level", DISPATCH_PROPERTYPUT, {12.0}), S_OK);
    EXPECT_HR(Call(second, L"Level", DISPATCH_PROPERTYGET, {}, &level), S_OK);
    EXPECT_EQ(level.lVal, 12);
    EXPECT_HR(Call(first, L"Fail", DISPATCH_METHOD, {1L}), DISP_E_UNKNOWNNAME);

    ComPtr<ITypeInfo> info;
    BSTR name = nullptr;
    EXPECT_HR(second->GetTypeInfo(1, 0, info.GetAddressOf()), DISP_E_BADINDEX);
    ASSERT_HR(second->GetTypeInfo(0, 0, info.GetAddressOf()), S_OK);
    info->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr);
    EXPECT_EQ(TakeText(name), "IProbe2");

    EXPECT_HR(first->GetTypeInfoCount(nullptr), E_POINTER);
    EXPECT_HR(first->GetTypeInfo(0, 0, nullptr), E_POINTER);
    EXPECT_HR(first->GetIDsOfNames(IID_NULL, nullptr, 1, 0, nullptr), E_INVALIDARG);
    EXPECT_HR(first->Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYGET, nullptr, nullptr, nullptr, nullptr), E_INVALIDARG);
}

TEST_F(ObjectModel, AFailureReachesEarlyAndLateBoundCallersWithItsText)
{
    const auto probe = Create<CProbe>();
    EXPECT_HR(probe->get_Level(nullptr), 0x84060003);
    EXPECT_EQ(TakeDescription(), "GSM RF: A required argument is missing.");

    EXCEPINFO error{};
    EXPECT_HR(Call(static_cast<IProbe2*>(probe.Get()), L"Fail", DISPATCH_METHOD, {77L}, nullptr, &error),
              DISP_E_EXCEPTION);
    EXPECT_HR(error.scode, 0x84060005);
    EXPECT_THAT(TakeText(error.bstrDescription), StartsWith("GSM RF: A tuning value (identifier 77) has no place"));
}

TEST_F(ObjectModel, ACollectionCountsFromOne)
{
    const auto probes = Create<CProbes>();
    probes->Fill({10, 20});
    LONG number = 0;
    EXPECT_HR(probes->get_Count(&number), S_OK);
    EXPECT_EQ(number, 2);

    auto* item = reinterpret_cast<IProbe*>(1);
    ASSERT_HR(probes->get_Item(2, &item), S_OK);
    probes->Fill({30});
    item->get_Level(&number);
    EXPECT_EQ(number, 20);
    EXPECT_EQ(item->Release(), 0U);

    EXPECT_HR(probes->get_Item(0, &item), E_INVALIDARG);
    EXPECT_HR(probes->get_Item(2, &item), E_FAIL);
    EXPECT_HR(probes->get_Item(0, nullptr), E_POINTER);
    EXPECT_HR(probes->get_Count(nullptr), E_POINTER);
    EXPECT_HR(probes->get__NewEnum(nullptr), E_POINTER);
}

TEST_F(ObjectModel, AnEnumeratorWalksTheCurrentItemsAndKeepsItsCollection)
{
    auto probes = Create<CProbes>();
    probes->Fill({1, 2, 3, 4, 5});
    const auto enumerator = Enumerate(probes.Get());
    ComPtr<IEnumVARIANT> clone;

    EXPECT_THAT(NextLevels(enumerator.Get(), 2), ElementsAre(1, 2));
    ASSERT_HR(enumerator->Clone(clone.GetAddressOf()), S_OK);
    EXPECT_HR(enumerator->Skip(2), S_OK);
    EXPECT_THAT(NextLevels(enumerator.Get(), 2), ElementsAre(5));

    probes->Fill({6, 7, 8});
    probes.Reset();
    EXPECT_THAT(NextLevels(enumerator.Get(), 1), IsEmpty());
    EXPECT_THAT(NextLevels(clone.Get(), 9), ElementsAre(8));
    EXPECT_HR(enumerator->Reset(), S_OK);
    EXPECT_THAT(NextLevels(enumerator.Get(), 1), ElementsAre(6));
    EXPECT_HR(enumerator->Skip(0xFFFFFFFF), S_FALSE);

    VARIANT items[2];
    EXPECT_HR(enumerator->Next(2, items, nullptr), E_POINTER);
    EXPECT_HR(enumerator->Next(1, nullptr, nullptr), E_POINTER);
    EXPECT_HR(enumerator->Clone(nullptr), E_POINTER);
}

} // namespace
