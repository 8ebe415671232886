// The built DLL as a host meets it.
#include "support/hex.h"
#include "support/station.h"

#include <kv_gsmrf_lib.h>

#include <ocidl.h>

namespace {

const CLSID kRootClass = Guid(L"{fab0ad37-64ae-4159-9428-80c2e51ecb04}");

class Module : public testing::Test {
protected:
    void SetUp() override { ASSERT_NE(m_dll, nullptr); }

    void TearDown() override
    {
        EXPECT_HR(CanUnloadNow(), S_OK);
        EXPECT_NE(FindJournal(), nullptr);
        FreeLibrary(m_dll);
        EXPECT_EQ(FindJournal(), nullptr) << "the log library outlives the DLL";
    }

    template <class Function>
    Function* Export(const char* name) const
    {
        return reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(m_dll, name)));
    }

    HRESULT CanUnloadNow() const { return Export<decltype(DllCanUnloadNow)>("DllCanUnloadNow")(); }

    HRESULT GetClassObject(REFCLSID classId, REFIID iid, void** out) const
    {
        return Export<decltype(DllGetClassObject)>("DllGetClassObject")(classId, iid, out);
    }

    ComPtr<IClassFactory> RootFactory() const
    {
        ComPtr<IClassFactory> factory;
        EXPECT_HR(GetClassObject(kRootClass, IID_PPV_ARGS(factory.GetAddressOf())), S_OK);
        return factory;
    }

    HMODULE m_dll = LoadLibraryA((BinFolder() + "\\kv_gsmrf_impl.dll").c_str());
};

TEST_F(Module, StaysLoadedForAnObjectAFactoryOrALock)
{
    EXPECT_HR(CanUnloadNow(), S_OK);
    auto factory = RootFactory();
    EXPECT_HR(CanUnloadNow(), S_FALSE);
    EXPECT_EQ(factory.Get(), RootFactory().Get());

    ComPtr<IConnectionPointContainer> root;
    ComPtr<IConnectionPoint> point;
    ASSERT_HR(factory->CreateInstance(nullptr, IID_PPV_ARGS(root.GetAddressOf())), S_OK);
    ASSERT_HR(root->FindConnectionPoint(Guid(L"{47e6bf94-dddf-4b64-bcc8-1b126c5386f9}"), point.GetAddressOf()), S_OK);
    factory.Reset();
    root.Reset();
    EXPECT_HR(CanUnloadNow(), S_FALSE);
    point.Reset();
    EXPECT_HR(CanUnloadNow(), S_OK);

    RootFactory()->LockServer(TRUE);
    EXPECT_HR(CanUnloadNow(), S_FALSE);
    RootFactory()->LockServer(FALSE);
}

TEST_F(Module, RefusesWhatItCannotMake)
{
    void* out = &out;
    EXPECT_HR(GetClassObject(kRootClass, IID_IClassFactory, nullptr), E_POINTER);
    EXPECT_HR(GetClassObject(IID_IUnknown, IID_IClassFactory, &out), 0x80040111);
    EXPECT_EQ(out, nullptr);
    EXPECT_HR(GetClassObject(kRootClass, IID_IDispatch, &out), E_NOINTERFACE);

    const auto factory = RootFactory();
    EXPECT_HR(factory->CreateInstance(factory.Get(), IID_IUnknown, &out), 0x80040110);
    EXPECT_HR(factory->CreateInstance(nullptr, IID_IStream, &out), E_NOINTERFACE);
    EXPECT_HR(factory->CreateInstance(nullptr, IID_IUnknown, nullptr), E_POINTER);
}

TEST(TypeLibraries, AreRegisteredUnderTheirIds)
{
    for (const auto* id : {L"{73d693f4-46b4-4705-a787-640e9a4af057}", L"{4607b721-636d-4169-b120-83aaf91f347c}"}) {
        ComPtr<ITypeLib> library;
        EXPECT_HR(LoadRegTypeLib(Guid(id), 1, 0, LOCALE_NEUTRAL, library.GetAddressOf()), S_OK);
    }
}

} // namespace
