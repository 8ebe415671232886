// The base of every COM class, and the way to create one.
#pragma once

#include "com/dual.h"
#include "com/foreign_calls.h"
#include "diagnostics/boundary.h"

#include <type_traits>
#include <utility>

template <class T>
concept IsFace = requires
{
    typename T::Interface;
};

// A class may list a bare interface where the ordinary face for it will do.
template <class T>
using FaceOf =
    std::conditional_t<IsFace<T>, T, std::conditional_t<std::is_base_of_v<IDispatch, T>, CDual<T>, CFace<T>>>;

// The private question by which we know our own objects, and their answer. No other object gives that answer, not
// even one that says S_OK to every id.
inline constexpr IID kOwnObjectId = {0x9e1b6c34, 0x0d75, 0x4b8a, {0xa2, 0x6f, 0x53, 0xc9, 0x17, 0xe8, 0x4d, 0xb0}};
inline constexpr HRESULT kOwnObjectAnswer = MAKE_HRESULT(SEVERITY_SUCCESS, FACILITY_ITF, 0x6C34);

// Answers the interfaces of its faces. The first is the object's identity and the first dual one its IDispatch.
// ISupportErrorInfo is answered when any face reports errors.
template <class... Faces>
class CComObject : public CComRoot, public ISupportErrorInfo, public FaceOf<Faces>... {
public:
    STDMETHODIMP QueryInterface(REFIID iid, void** out) final
    {
        if (iid == kOwnObjectId && SUCCEEDED(AnswerQuery(static_cast<ISupportErrorInfo*>(this), out)))
            return kOwnObjectAnswer;

        IUnknown* found = nullptr;
        if (iid == IID_ISupportErrorInfo && (FaceOf<Faces>::kReportsErrors || ...))
            found = static_cast<ISupportErrorInfo*>(this);
        else
            ((found = Match<FaceOf<Faces>>(iid)) || ...);
        return AnswerQuery(found, out);
    }

    STDMETHODIMP_(ULONG) AddRef() final { return CComRoot::AddRef(); }
    STDMETHODIMP_(ULONG) Release() final { return CComRoot::Release(); }

    STDMETHODIMP InterfaceSupportsErrorInfo(REFIID iid) final
    {
        return (ReportsErrorsOf<FaceOf<Faces>>(iid) || ...) ? S_OK : S_FALSE;
    }

    // The object's one lock, also for the faces that have methods of their own.
    CReentrantLock& CallLock() const final { return CComRoot::CallLock(); }

private:
    template <class Face, class I = typename Face::Interface>
    IUnknown* Match(REFIID iid)
    {
        const bool answers =
            iid == __uuidof(I) || iid == IID_IUnknown || (std::is_base_of_v<IDispatch, I> && iid == IID_IDispatch);
        return answers ? static_cast<Face*>(this) : nullptr;
    }

    template <class Face, class I = typename Face::Interface>
    static bool ReportsErrorsOf(REFIID iid)
    {
        return Face::kReportsErrors && iid == __uuidof(I);
    }
};

// The object behind a caller's pointer, if it is one of ours and a `Class`; otherwise null.
template <class Class>
ComPtr<Class> Recognise(IUnknown* object)
{
    const auto ask = [object](auto out) { return object->QueryInterface(kOwnObjectId, reinterpret_cast<void**>(out)); };
    ComPtr<ISupportErrorInfo> own;
    return object != nullptr && Receive(own, ask) == kOwnObjectAnswer ? dynamic_cast<Class*>(own.Get()) : nullptr;
}

// An object that an operation was given, held under its lock where it is ours for as long as this lives, and reached
// only through this: a series of reads or writes then meets one state of it, whatever another thread does meanwhile,
// and a reader that takes a CHeld cannot read outside the hold. A caller's own object answers for itself, and nothing
// is held.
template <class Interface>
class CHeld {
public:
    explicit CHeld(Interface& object) : m_held(HoldIfOurs(&object)), m_object(object) {}
    CHeld(const CHeld&) = delete;
    CHeld& operator=(const CHeld&) = delete;

    // A call through the hold is a call out, marked for as long as the expression that makes it.
    class CCallingOut {
    public:
        explicit CCallingOut(Interface& object) noexcept : m_object(object) {}
        Interface* operator->() const noexcept { return &m_object; }

    private:
        const CCallOut m_out;
        Interface& m_object;
    };

    CCallingOut operator->() const noexcept { return CCallingOut(m_object); }
    // For a reader that walks the object itself, and marks its own calls.
    Interface& operator*() const noexcept { return m_object; }

    // What a getter delivers; its failure is thrown.
    template <class Value>
    Value Read(HRESULT (STDMETHODCALLTYPE Interface::*getter)(Value*), CLocation location) const
    {
        return ReadProperty(m_object, getter, location);
    }

    template <class Value>
    Value Read(HRESULT (STDMETHODCALLTYPE Interface::*getter)(LONG, Value*), LONG index, CLocation location) const
    {
        return ReadProperty(m_object, getter, index, location);
    }

private:
    static CReentrantHold HoldIfOurs(IUnknown* object)
    {
        const auto own = Recognise<CComRoot>(object);
        return own ? Hold(own->CallLock()) : CReentrantHold();
    }

    const CReentrantHold m_held;
    Interface& m_object;
};

// On success `created` holds the new object's only reference; on failure it is left as it was.
template <class Class, class... Arguments>
HRESULT CreateInstance(ComPtr<Class>& created, Arguments&&... arguments) noexcept
{
    return UnlockedCall(GlobalLog(), [&] {
        const ComPtr<Class> object = new Class(std::forward<Arguments>(arguments)...);
        const HRESULT hr = object->FinalConstruct();
        if (SUCCEEDED(hr))
            created = object;
        return hr;
    });
}

// Creates an object straight into a caller's out-parameter.
template <class Class, class... Arguments>
HRESULT CreateInstanceAs(REFIID iid, void** out, Arguments&&... arguments) noexcept
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;

    ComPtr<Class> object;
    const HRESULT hr = CreateInstance(object, std::forward<Arguments>(arguments)...);
    return FAILED(hr) ? hr : object->QueryInterface(iid, out);
}
