// How a failure travels inside the DLL: the exceptions, the places they come from, and the checks that throw them.
#pragma once

#include "diagnostics/hresult.h"

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>

struct _GUID;

// The place of a check. It becomes text only when the check fails.
struct CLocation {
    const char* unit;
    int line;

    std::string WarningText() const;
    std::string ErrorText() const;
};

// A source file as stations' logs name it.
class CSourceUnit {
public:
    constexpr explicit CSourceUnit(const char* path) : m_path(path) {}

    // A site number that stations know. It stays as it is when the code moves.
    constexpr CLocation At(int site) const { return {m_path, site}; }
    // For a check that has no fixed number.
    constexpr CLocation Here(int line = __builtin_LINE()) const { return {m_path, line}; }

private:
    const char* m_path;
};

namespace Oxv {

class CException : public std::runtime_error {
public:
    using runtime_error::runtime_error;

    std::string GetText() const { return what(); }
};

// A failure with the HRESULT that it stands for. Only its kinds below are thrown, each a type of its own, so that a
// handler of one never sees another.
class CCodedException : public CException {
public:
    CCodedException(const std::string& text, HRESULT hr) : CException(text), m_hr(hr) {}

    HRESULT GetHr() const { return m_hr; }

private:
    HRESULT m_hr;
};

// A failure whose error information has been set where it arose.
class CHrException : public CCodedException {
public:
    using CCodedException::CCodedException;
};

// A failure that is still to be reported. Handlers of CHrException must not see it, so it is not one.
class CHrUnhandledException : public CCodedException {
public:
    using CCodedException::CCodedException;
};

// A call that we refuse ourselves, with its error information set: one that would use what an operation of this
// thread has half done (its stream, the permanent memory), or that would wait, from inside a call out, for another
// thread. No phone said anything, so nothing may stand in for an answer: handlers of CHrException must not see it,
// and only a boundary takes it, which gives its code to the caller.
class CRefusal : public CCodedException {
public:
    using CCodedException::CCodedException;
};

// Whether `hr` is one of those refusals.
inline bool IsRefusal(HRESULT hr)
{
    return hr == STREAM_E_IN_USE_ON_THIS_THREAD || hr == FRAMEWORK_E_CALL_BACK_WOULD_WAIT;
}

class CQueryInterfaceException : public CHrException {
public:
    // `refused` is a constant; it is not copied.
    CQueryInterfaceException(const std::string& text, const _GUID& refused, HRESULT hr)
        : CHrException(text, hr), m_refused(&refused)
    {
    }

    const _GUID& GetInterfaceId() const { return *m_refused; }

private:
    const _GUID* m_refused;
};

namespace ServerApi {

// A failure to encode, decode or read a phone message. what() is its description.
class CException : public std::runtime_error {
public:
    CException(CLocation location, HRESULT code, const std::string& description)
        : runtime_error(description), m_location(location), m_code(code)
    {
    }

    std::string GetLocation() const { return m_location.ErrorText(); }
    HRESULT GetCode() const { return m_code; }

private:
    CLocation m_location;
    HRESULT m_code;
};

} // namespace ServerApi
} // namespace Oxv

// A refusal of ours is thrown as a CRefusal, any other failure as a CHrException.
[[noreturn]] void ThrowHr(HRESULT hr, CLocation location);
[[noreturn]] void ThrowUnhandled(HRESULT hr, CLocation location);

// For the result of a callee, which has set its own error information.
inline void CheckHr(HRESULT hr, CLocation location)
{
    if (hr < 0)
        ThrowHr(hr, location);
}

// For a condition of our own: the boundary reports `hr` with its text.
inline void Verify(bool condition, HRESULT hr, CLocation location)
{
    if (!condition)
        ThrowUnhandled(hr, location);
}

// What an operation reads of the objects that it was given before its first exchange or call into the host, so that
// it works from one state of them. A read that fails keeps its failure, which Take() reports where the operation's
// order of checks has always had it: after the exchanges that came before the read.
template <class T>
class CReadAhead {
public:
    template <class Read>
    explicit CReadAhead(const Read& read)
    {
        try {
            m_value.emplace(read());
        } catch (...) {
            m_failure = std::current_exception();
        }
    }

    T Take()
    {
        if (m_failure)
            std::rethrow_exception(m_failure);
        return std::move(*m_value);
    }

private:
    std::optional<T> m_value;
    std::exception_ptr m_failure;
};

template <class Read>
CReadAhead(const Read&) -> CReadAhead<std::invoke_result_t<const Read&>>;
