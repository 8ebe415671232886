// The built DLL, driven from outside as a host does.
#pragma once

#include "support/hosted.h"

#include <kv_gsmrf_lib.h>

inline const CLSID kRootClass = Guid(L"{fab0ad37-64ae-4159-9428-80c2e51ecb04}");

// Must be able to go when the test is over.
class CLoadedDll {
public:
    CLoadedDll() = default;
    // For a registry that has the DLL load its log library from another folder.
    explicit CLoadedDll(std::string journalFolder) : m_journalFolder(std::move(journalFolder)) {}

    ~CLoadedDll()
    {
        EXPECT_HR(CanUnloadNow(), S_OK);
        EXPECT_NE(FindJournal(m_journalFolder), nullptr);
        FreeLibrary(m_dll);
        EXPECT_EQ(FindJournal(m_journalFolder), nullptr) << "the log library outlives the DLL";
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

private:
    template <class Function>
    Function* Export(const char* name) const
    {
        return reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(m_dll, name)));
    }

    std::string m_journalFolder = BinFolder();
    HMODULE m_dll = LoadLibraryA((BinFolder() + "\\kv_gsmrf_impl.dll").c_str());
};

// Null when the object does not answer the interface.
template <class Interface, class Other>
ComPtr<Interface> As(const ComPtr<Other>& object)
{
    ComPtr<Interface> answer;
    object->QueryInterface(IID_PPV_ARGS(answer.GetAddressOf()));
    return answer;
}

// The result of a getter or a factory method that has to succeed.
template <class Object, class Interface, class Value>
auto Get(const ComPtr<Object>& object, HRESULT (STDMETHODCALLTYPE Interface::*getter)(Value*))
{
    if constexpr (std::is_pointer_v<Value>) {
        ComPtr<std::remove_pointer_t<Value>> result;
        EXPECT_HR((object.Get()->*getter)(result.GetAddressOf()), S_OK);
        return result;
    } else {
        Value result = 12345;
        EXPECT_HR((object.Get()->*getter)(&result), S_OK);
        return result;
    }
}

// An object of the caller's own making, and a careless one: it claims to have every interface.
template <class Interface>
class CForeign : public Interface {
public:
    ~CForeign() { EXPECT_EQ(m_references, 0); }

    STDMETHODIMP QueryInterface(REFIID, void** out) override
    {
        *out = this;
        AddRef();
        return S_OK;
    }

    STDMETHODIMP_(ULONG) AddRef() override { return ++m_references; }
    STDMETHODIMP_(ULONG) Release() override { return --m_references; }

    STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }

private:
    long m_references = 0;
};

// A root that has its subsystem access. Afterwards the DLL must be free to go and the host must have everything back.
class WithRoot : public Hosted {
protected:
    WithRoot() { EXPECT_HR(As<ISetSubsystemAccess>(m_root)->SetSubsystemAccess(m_host.Access()), S_OK); }

    ComPtr<IGsmRf> NewRoot() const
    {
        ComPtr<IGsmRf> root;
        EXPECT_HR(m_dll.RootFactory()->CreateInstance(nullptr, IID_PPV_ARGS(root.GetAddressOf())), S_OK);
        return root;
    }

    static void SwitchLogOn() { FindJournal()->Settings() = {3, 0x20}; }
    Lines ObjectLog() { return ReadLog(m_host.Log().Take()); }
    static Lines JournalLog() { return ReadLog(FindJournal()->Take()); }

    // How a Read fills the collection that it hands out from its own work collection, as the global log shows it:
    // "read" for each value read, "added" for each added, from the first value read on.
    static std::string ReadsAndAdds()
    {
        std::string steps;
        for (const std::string& line : JournalLog()) {
            if (line.starts_with("3 >") && line.ends_with("::get_Value"))
                steps += "read ";
            else if (line.starts_with("3 >") && line.ends_with("::Add") && !steps.empty())
                steps += "added ";
        }
        return steps;
    }

    CLoadedDll m_dll;
    ComPtr<IGsmRf> m_root = NewRoot();
};
