// One of the host's objects. It lives as long as the host, and its references are only counted.
#pragma once

#include "host/ledger.h"

#include <kv_host.h>

#include <olectl.h>
#include <wrl/client.h>

namespace Simulator {

using Microsoft::WRL::ComPtr;

// An object that is handed out as a bare IUnknown, and is of no use until it is asked for an interface.
struct IOpaque : IUnknown {};

// `Own` is the interface as which it is handed out; only those in `Queried` can be asked for.
template <class Own, class... Queried>
class CPart : public Own, public Queried... {
public:
    explicit CPart(CLedger& ledger) : m_ledger(ledger) {}

    STDMETHODIMP QueryInterface(REFIID iid, void** out) final
    {
        IUnknown* found = iid == IID_IUnknown ? AsOwn() : nullptr;
        ((found = iid == __uuidof(Queried) ? static_cast<Queried*>(this) : found), ...);
        return m_ledger.Lend(iid, found, reinterpret_cast<IUnknown**>(out));
    }

    STDMETHODIMP_(ULONG) AddRef() final { return ++m_ledger.references; }
    STDMETHODIMP_(ULONG) Release() final { return --m_ledger.references; }

    Own* AsOwn() { return this; }

    // Each fills its slot in those of the interfaces that have it.
    // NOLINTBEGIN(modernize-use-override)
    STDMETHODIMP Unused3() { return E_NOTIMPL; }
    STDMETHODIMP Unused4() { return E_NOTIMPL; }
    STDMETHODIMP Unused5() { return E_NOTIMPL; }
    STDMETHODIMP Unused6() { return E_NOTIMPL; }
    STDMETHODIMP Unused7() { return E_NOTIMPL; }
    STDMETHODIMP Unused8() { return E_NOTIMPL; }
    STDMETHODIMP Unused9() { return E_NOTIMPL; }
    STDMETHODIMP Unused10() { return E_NOTIMPL; }
    STDMETHODIMP Unused11() { return E_NOTIMPL; }
    STDMETHODIMP Unused12() { return E_NOTIMPL; }
    STDMETHODIMP Unused13() { return E_NOTIMPL; }
    STDMETHODIMP Unused14() { return E_NOTIMPL; }
    STDMETHODIMP Unused15() { return E_NOTIMPL; }
    STDMETHODIMP Unused16() { return E_NOTIMPL; }
    STDMETHODIMP Unused17() { return E_NOTIMPL; }
    STDMETHODIMP Unused18() { return E_NOTIMPL; }
    STDMETHODIMP Unused19() { return E_NOTIMPL; }
    STDMETHODIMP Unused20() { return E_NOTIMPL; }
    STDMETHODIMP Unused21() { return E_NOTIMPL; }
    // NOLINTEND(modernize-use-override)

protected:
    CLedger& m_ledger;
};

// Whoever listens to one kind of event. No lock is held while they are called, so they may leave during an event.
template <class Sink>
class CListeners {
public:
    DWORD Add(Sink* sink)
    {
        const std::lock_guard lock(m_mutex);
        m_sinks[++m_lastCookie] = sink;
        return m_lastCookie;
    }

    HRESULT Remove(DWORD cookie)
    {
        const std::lock_guard lock(m_mutex);
        return m_sinks.erase(cookie) != 0 ? S_OK : CONNECT_E_NOCONNECTION;
    }

    std::map<DWORD, ComPtr<Sink>> All() const
    {
        const std::lock_guard lock(m_mutex);
        return m_sinks;
    }

private:
    mutable std::mutex m_mutex;
    std::map<DWORD, ComPtr<Sink>> m_sinks;
    DWORD m_lastCookie = 0;
};

} // namespace Simulator
