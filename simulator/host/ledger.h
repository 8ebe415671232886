// The host's books: how many references it has lent, which calls it has had, and which of them are to go wrong.
#pragma once

#include <unknwn.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace Simulator {

// A method by its name, or a request for a service or an interface by its id.
struct CHostCall {
    CHostCall(const char* method) : key(method) {}
    CHostCall(REFIID iid) : key(reinterpret_cast<const char*>(&iid), sizeof iid) {}

    std::string key;
};

class CLedger {
public:
    // From now on the call only returns `answer`. With a failure it leaves rubbish in its out-parameter, as a careless
    // host would; with a success, nothing.
    void Spoil(const CHostCall& call, HRESULT answer);
    void Mend(const CHostCall& call);
    // Runs once, inside the next such call, when its result has been chosen.
    void During(const CHostCall& call, std::function<void()> action);
    int Count(const CHostCall& call) const;

    // Counts every call out from now on, each call to the host and each frame sent to or awaited from the phone, and
    // runs `action` once, inside the n-th of them, counted from 1. A call out's own action runs first.
    void AtCallOut(int n, std::function<void()> action);
    int CallOuts() const { return m_callOuts; }
    // For the host's parts and the link.
    void NoteCallOut();

    // For the host's parts. Books a call, and gives its answer if it is spoiled.
    std::optional<HRESULT> Book(const CHostCall& call);

    template <class Interface>
    HRESULT Lend(const CHostCall& call, std::type_identity_t<Interface*> object, Interface** out)
    {
        if (const auto answer = Book(call)) {
            *out = FAILED(*answer) ? reinterpret_cast<Interface*>(1) : nullptr;
            return *answer;
        }
        *out = object;
        if (object == nullptr)
            return E_NOINTERFACE;
        object->AddRef();
        return S_OK;
    }

    // Here the rubbish of a spoiled call is the true value, which is the most tempting to use.
    template <class Value>
    HRESULT Tell(const CHostCall& call, std::type_identity_t<Value> value, Value* out)
    {
        *out = value;
        return Book(call).value_or(S_OK);
    }

    std::atomic<long> references = 0;

private:
    struct CEntry {
        int count = 0;
        std::optional<HRESULT> answer;
        std::function<void()> action;
    };

    mutable std::mutex m_mutex;
    std::map<std::string, CEntry> m_entries;
    std::atomic<int> m_callOuts = 0;
    int m_callOutDue = 0;
    std::function<void()> m_callOutAction;
};

} // namespace Simulator
