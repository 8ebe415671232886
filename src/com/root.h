// The life of a COM object and of its calls: its reference count, the lock it holds on the module, the lock by which
// it serves one call at a time, the out-pointers of a call, and links back to the object.
#pragma once

#include "diagnostics/boundary.h"
#include "platform/lock.h"

#include <ole2.h>
#include <wrl/client.h>

#include <array>
#include <atomic>
#include <mutex>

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

// The out-pointers through which a method hands out objects. The boundary empties them first and, when the method
// fails, takes back whatever they hold: a failed call hands out nothing, as COM has it.
class COuts {
public:
    template <class... Interfaces>
    explicit COuts(Interfaces**... outs) noexcept : m_outs{reinterpret_cast<IUnknown**>(outs)...}
    {
        static_assert(sizeof...(outs) <= kMost && (std::is_base_of_v<IUnknown, Interfaces> && ...));
        for (IUnknown** out : m_outs) {
            if (out != nullptr)
                *out = nullptr;
        }
    }

    // For a method whose answer to a failure includes what it has handed out by then (a result that tells which of
    // its parts failed): they are emptied first all the same, and what the method puts in them stays the caller's.
    template <class... Interfaces>
    static COuts KeptOnFailure(Interfaces**... outs) noexcept
    {
        COuts kept(outs...);
        kept.m_isTakenBack = false;
        return kept;
    }

    // Gives back `hr`; when that is a failure, having first taken back what the out-pointers hold, unless they keep it.
    HRESULT Settle(HRESULT hr) const noexcept
    {
        for (IUnknown** out : m_outs) {
            if (FAILED(hr) && m_isTakenBack && out != nullptr && *out != nullptr) {
                (*out)->Release();
                *out = nullptr;
            }
        }
        return hr;
    }

private:
    static constexpr std::size_t kMost = 2;
    std::array<IUnknown**, kMost> m_outs;
    bool m_isTakenBack = true;
};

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

    template <class Body>
    HRESULT ComCall(IDLogInterface& log, Body&& body) const noexcept
    {
        const std::lock_guard serving(CallLock());
        return UnlockedCall(log, body);
    }

    template <class Body>
    HRESULT ComCall(IDLogInterface& log, HRESULT catchAll, Body&& body) const noexcept
    {
        const std::lock_guard serving(CallLock());
        return UnlockedCall(log, catchAll, body);
    }

    template <class Body>
    HRESULT ComCall(const CTraceName& name, IDLogInterface& log, Body&& body) const noexcept
    {
        const std::lock_guard serving(CallLock());
        return UnlockedCall(name, log, body);
    }

    template <class Body>
    HRESULT ComCall(const CTraceName& name, IDLogInterface& log, HRESULT catchAll, Body&& body) const noexcept
    {
        const std::lock_guard serving(CallLock());
        return UnlockedCall(name, log, catchAll, body);
    }

    // Around a part of the object that is a boundary of its own: a property with its own check and trace.
    template <class Body>
    HRESULT ComCall(Body&& body) const noexcept
    {
        const std::lock_guard serving(CallLock());
        return UnlockedCall(GlobalLog(), body);
    }

    // The same for a method that hands out objects.
    template <class Body>
    HRESULT ComCall(IDLogInterface& log, COuts outs, Body&& body) const noexcept
    {
        return outs.Settle(ComCall(log, body));
    }

    template <class Body>
    HRESULT ComCall(IDLogInterface& log, HRESULT catchAll, COuts outs, Body&& body) const noexcept
    {
        return outs.Settle(ComCall(log, catchAll, body));
    }

    template <class Body>
    HRESULT ComCall(const CTraceName& name, IDLogInterface& log, COuts outs, Body&& body) const noexcept
    {
        return outs.Settle(ComCall(name, log, body));
    }

    template <class Body>
    HRESULT ComCall(const CTraceName& name, IDLogInterface& log, HRESULT catchAll, COuts outs,
                    Body&& body) const noexcept
    {
        return outs.Settle(ComCall(name, log, catchAll, body));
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

    // The whole body of a plain property's getter, in an object that has no log of its own. A null `out` is
    // reported as `nullCode`.
    template <class T>
    HRESULT ComGet(const CTraceName& name, T* out, const T& field, HRESULT nullCode, CLocation location) const noexcept
    {
        return ComCall(name, GlobalLog(), [&] {
            Verify(out != nullptr, nullCode, location);
            *out = field;
            return S_OK;
        });
    }

    // The same for a setter, which leaves no trace.
    template <class T>
    HRESULT ComPut(T& field, T value) const noexcept
    {
        const std::lock_guard serving(CallLock());
        field = value;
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
    friend std::unique_lock<CReentrantLock> HoldIfOurs(IUnknown* object);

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
