// The life of a COM object and of its calls: its reference count, the lock it holds on the module, the lock by which
// it serves one call at a time, the out-pointers of a call, and links back to the object.
#pragma once

#include "diagnostics/boundary.h"
#include "platform/lock.h"

#include <ole2.h>
#include <wrl/client.h>

#include <atomic>
#include <mutex>
#include <type_traits>

// Take over a reference with GetAddressOf(), not with Attach(): MinGW's Attach() adds one.
using Microsoft::WRL::ComPtr;

// Counts the reasons why the DLL must stay loaded.
class CModuleLock {
public:
    static void Lock() { ++s_count; }
    static void Unlock() { --s_count; }
    static bool IsHeld() { return s_count != 0; }

private:
    static inline constinit std::atomic<long> s_count = 0;
};

// The out-pointer through which a method hands out an object. The boundary empties it first and, when the method
// fails, takes back whatever it holds: a failed call hands out nothing, as COM has it.
class COuts {
public:
    COuts() = default;

    template <class Interface>
    requires std::is_base_of_v<IUnknown, Interface>
    explicit COuts(Interface** out) noexcept : m_out(reinterpret_cast<IUnknown**>(out))
    {
        if (m_out != nullptr)
            *m_out = nullptr;
    }

    // For a method whose answer to a failure includes what it has handed out by then (a result that tells which of
    // its parts failed): it is emptied first all the same, and what the method puts in it stays the caller's.
    template <class Interface>
    static COuts KeptOnFailure(Interface** out) noexcept
    {
        COuts kept(out);
        kept.m_isTakenBack = false;
        return kept;
    }

    // Gives back `hr`; when that is a failure, having first taken back what the out-pointer holds, unless it keeps it.
    HRESULT Settle(HRESULT hr) const noexcept
    {
        if (FAILED(hr) && m_isTakenBack && m_out != nullptr && *m_out != nullptr) {
            (*m_out)->Release();
            *m_out = nullptr;
        }
        return hr;
    }

private:
    IUnknown** m_out = nullptr;
    bool m_isTakenBack = true;
};

// A value that a setter stores as it is: of the field's own type, or an integer of the same size.
template <class Value, class Field>
concept StoredAsIs = std::is_same_v<Field, Value> ||
    (sizeof(Field) == sizeof(Value) && std::is_integral_v<Field> && std::is_integral_v<Value>);

// The answer to a call back that needs an object's lock while another thread holds it:
// FRAMEWORK_E_CALL_BACK_WOULD_WAIT, reported, with nothing done.
HRESULT RefuseCallBack(IDLogInterface& log) noexcept;

// Holds an object's lock for what another of our objects does to it directly, and for reading an object that an
// operation was given; where a call back would have to wait for it, throws that refusal instead.
[[nodiscard]] CReentrantHold Hold(CReentrantLock& lock);

// The boundary of every COM method of ours, which the object and each of its faces share as one virtual base. Each form
// takes the object's lock first, so that the object serves one call at a time: a caller on another thread waits until
// the call under way has ended, while the thread that makes that call comes through again, as a host does that answers
// an outgoing call by calling back. Host events, exports and code outside any object use UnlockedCall instead;
// scripts/lint refuses a COM method of ours that opens with neither this boundary nor a reason to do without it.
class CServingCalls {
protected:
    CServingCalls() = default;
    CServingCalls(const CServingCalls&) = delete;
    CServingCalls& operator=(const CServingCalls&) = delete;
    ~CServingCalls() = default;

    // The object's one lock, also for what another of our objects does to this one directly.
    virtual CReentrantLock& CallLock() const = 0;

    // The boundary of a method: ComCall([name,] [log,] [catchAll,] [outs,] body). The options come in this order and
    // are told apart by their types; without a log it is the global one.
    template <class... Rest>
    HRESULT ComCall(const CTraceName& name, Rest&&... rest) const noexcept
    {
        const CReentrantHold serving(CallLock());
        if (!serving)
            return RefuseCallBack(GlobalLog());
        return TakeOptions(CCall{{nullptr, &name}}, std::forward<Rest>(rest)...);
    }

    template <class... Rest>
    HRESULT ComCall(IDLogInterface& log, Rest&&... rest) const noexcept
    {
        const CReentrantHold serving(CallLock());
        if (!serving)
            return RefuseCallBack(log);
        return TakeOptions(CCall{{&log}}, std::forward<Rest>(rest)...);
    }

    template <class Body>
    HRESULT ComCall(Body&& body) const noexcept
    {
        const CReentrantHold serving(CallLock());
        if (!serving)
            return RefuseCallBack(GlobalLog());
        return CCall{}.Cross(body);
    }

    // A property that is a boundary of its own, with its own check and trace, read or set under the object's lock.
    template <class Property, class Out>
    HRESULT GetOf(const Property& property, Out* out) const noexcept
    {
        return ComCall([&] { return property.Get(out); });
    }

    template <class Property, class Value>
    HRESULT PutTo(Property& property, Value value) const noexcept
    {
        return ComCall([&] { return property.Put(value); });
    }

    // The whole body of a plain property's getter: the field is read, and made a T, under the object's lock. A null
    // `out` is reported as `nullCode`. With a name, the call leaves a trace.
    template <class T, class Field>
    HRESULT ComGet(const CTraceName& name, T* out, const Field& field, HRESULT nullCode) const noexcept
    {
        return ComCall(name, [&] { return GiveField(out, field, nullCode); });
    }

    template <class T, class Field>
    HRESULT ComGet(T* out, const Field& field, HRESULT nullCode) const noexcept
    {
        return ComCall([&] { return GiveField(out, field, nullCode); });
    }

    // The same for a setter, which leaves no trace.
    template <class Field, StoredAsIs<Field> Value>
    HRESULT ComPut(Field& field, Value value) const noexcept
    {
        const CReentrantHold serving(CallLock());
        if (!serving)
            return RefuseCallBack(GlobalLog());
        field = static_cast<Field>(value);
        return S_OK;
    }

private:
    // The boundary's options, with the out-pointer that a failed call takes back.
    struct CCall : CBoundary {
        using CBoundary::Take;
        void Take(const COuts& given) noexcept { outs = given; }

        template <class Body>
        HRESULT Cross(Body&& body) const noexcept
        {
            return outs.Settle(CBoundary::Cross(body));
        }

        COuts outs{};
    };

    template <class T, class Field>
    static HRESULT GiveField(T* out, const Field& field, HRESULT nullCode)
    {
        if (out == nullptr)
            return ReportCode(GlobalLog(), nullCode);
        *out = field;
        return S_OK;
    }
};

class CComRoot : public virtual CServingCalls {
public:
    ULONG AddRef() { return ++m_references; }
    ULONG Release();

    // Runs when the object is whole and may be handed around. A failure ends the object.
    virtual HRESULT FinalConstruct() { return S_OK; }

protected:
    CComRoot() { CModuleLock::Lock(); }
    virtual ~CComRoot() { CModuleLock::Unlock(); }

    // Runs after the last reference has gone, while the object is still whole.
    virtual void FinalRelease() {}

    CReentrantLock& CallLock() const override { return m_calls; }

private:
    friend class CBackLink;
    template <class Interface>
    friend class CHeld;

    std::atomic<long> m_references = 0;
    mutable CReentrantLock m_calls;
};

// A link to an object that does not keep it alive, for use from any thread. The object cuts it before it ends.
class CBackLink {
public:
    explicit CBackLink(CComRoot& target) : m_target(&target) {}

    // A reference that keeps the object for as long as it is needed, or null when it has begun to end.
    ComPtr<CComRoot> Follow();
    void Cut();

private:
    CLock m_lock;
    CComRoot* m_target;
};

// The end of every QueryInterface: hands out `found` with a reference, or refuses when it is null.
HRESULT AnswerQuery(IUnknown* found, void** out);
