// The built DLL as a host meets it.
#include "support/dll.h"

namespace {

class Module : public testing::Test, protected CLoadedDll {};

TEST_F(Module, StaysLoadedForAnObjectAFactoryOrALock)
{
    EXPECT_HR(CanUnloadNow(), S_OK);
    auto factory = RootFactory();
    EXPECT_HR(CanUnloadNow(), S_FALSE);
    // Both calls must give the same object, so that the references of all callers add up on one
    // factory.
    EXPECT_EQ(factory.Get(), RootFactory().Get());

    ComPtr<IConnectionPointContainer> root;
    ComPtr<IConnectionPoint> point;
    ASSERT_HR(factory->CreateInstance(nullptr, IID_PPV_ARGS(root.GetAddressOf())), S_OK);
    ASSERT_HR(root->FindConnectionPoint(Guid(L"{47e6bf94-dddf-4b64-bcc8-1b126c5386f9}"), point.GetAddressOf()), S_OK);
    // From here on only the connection point is held, and it alone must keep the DLL loaded.
    factory.Reset();
    root.Reset();
    EXPECT_HR(CanUnloadNow(), S_FALSE);
    point.Reset();
    EXPECT_HR(CanUnloadNow(), S_OK);

    // The factory returned here is released at the end of the statement, so only the lock is left
    // to count.
    RootFactory()->LockServer(TRUE);
    EXPECT_HR(CanUnloadNow(), S_FALSE);
    RootFactory()->LockServer(FALSE);
}

TEST_F(Module, RefusesWhatItCannotMake)
{
    // Starts as something other than null, so the check below proves that the failed call cleared
    // it.
    void* out = &out;
    EXPECT_HR(GetClassObject(kRootClass, IID_IClassFactory, nullptr), E_POINTER);
    EXPECT_HR(GetClassObject(IID_IUnknown, IID_IClassFactory, &out), 0x80040111);
    EXPECT_EQ(out, nullptr);
    EXPECT_HR(GetClassObject(kRootClass, IID_IDispatch, &out), E_NOINTERFACE);

    const auto factory = RootFactory();
    // Asks for IUnknown, as aggregation requires, so the outer object is the only reason to
    // refuse.
    EXPECT_HR(factory->CreateInstance(factory.Get(), IID_IUnknown, &out), 0x80040110);
    EXPECT_HR(factory->CreateInstance(nullptr, IID_IStream, &out), E_NOINTERFACE);
    EXPECT_HR(factory->CreateInstance(nullptr, IID_IUnknown, nullptr), E_POINTER);
}

} // namespace
