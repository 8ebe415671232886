// The boundary at which exceptions become HRESULTs, without any lock: for host events, exports, stream operations and
// code outside any object. A COM method of ours is one ComCall instead, its object's own, which also takes the lock.
#pragma once

#include "diagnostics/error_report.h"

#include <optional>

HRESULT ExceptionToHResult(IDLogInterface& log, const std::exception& exception) noexcept;
HRESULT CatchAllToHResult(IDLogInterface& log) noexcept;
// Reports one of our codes with its text, from the library of its facility.
HRESULT ReportCode(IDLogInterface& log, HRESULT hr) noexcept;

// Call it from a handler. `catchAll` is the code for an exception that is not a standard one.
HRESULT CurrentExceptionToHResult(IDLogInterface& log, HRESULT catchAll) noexcept;

// Runs a step that answers a failure of its callees in its own way: each CHrException that the step throws goes to
// `answer`, whose result or exception is the step's. A refusal of ours is no such failure, and passes, as does any
// exception of another type. This is the one place where such a failure is caught: the boundary's answer below is
// given its failures here too.
template <class Step, class Answer>
auto AnswerFailure(Step&& step, Answer&& answer) -> decltype(step())
{
    try {
        return step();
    } catch (const Oxv::CHrException& failure) {
        return answer(failure);
    }
}

// How a step answers a failure of its callees in its own way: with the records that it writes and the code that it
// gives instead, which its method then reports. An option of the boundary, for the step crossed inside a method that
// its answer is for. It refers to the answer, which outlives the crossing.
class CFailureAnswer {
public:
    template <class Answer>
    explicit CFailureAnswer(const Answer& answer) noexcept : m_answer(&answer), m_call(&Call<Answer>)
    {
    }

    HRESULT operator()(const Oxv::CHrException& failure) const { return m_call(m_answer, failure); }

private:
    template <class Answer>
    static HRESULT Call(const void* answer, const Oxv::CHrException& failure)
    {
        return (*static_cast<const Answer*>(answer))(failure);
    }

    const void* m_answer;
    HRESULT (*m_call)(const void*, const Oxv::CHrException&);
};

// How a boundary is crossed: the log that it reports to, the trace that it opens, if any, the code for an exception
// that is not a standard one, which methods with a catch-all code of their own set, and the answer of a step to a
// failure of its callees. A refusal of ours is no such failure, and reaches the caller as it is.
struct CBoundary {
    IDLogInterface* log = nullptr;
    const CTraceName* name = nullptr;
    HRESULT catchAll = FRAMEWORK_E_UNKNOWN_EXCEPTION;
    const CFailureAnswer* answer = nullptr;

    void Take(IDLogInterface& given) noexcept { log = &given; }
    void Take(HRESULT given) noexcept { catchAll = given; }
    void Take(const CFailureAnswer& given) noexcept { answer = &given; }

    // Runs the body inside the trace, and turns what it throws into an HRESULT.
    template <class Body>
    HRESULT Cross(Body&& body) const noexcept
    {
        IDLogInterface& reported = log != nullptr ? *log : GlobalLog();
        std::optional<CDLogFunctionTrace> trace;
        if (name != nullptr)
            trace.emplace(*name, reported);
        try {
            return AnswerFailure(body, [&](const Oxv::CHrException& failure) { return Answer(reported, failure); });
        } catch (...) {
            return CurrentExceptionToHResult(reported, catchAll);
        }
    }

private:
    HRESULT Answer(IDLogInterface& reported, const Oxv::CHrException& failure) const noexcept
    {
        try {
            return answer != nullptr ? (*answer)(failure) : failure.GetHr();
        } catch (...) {
            return CurrentExceptionToHResult(reported, catchAll);
        }
    }
};

// Takes each option into `options`, and crosses with the last argument, the body.
template <class Options, class First, class... Rest>
HRESULT TakeOptions(Options options, First&& first, Rest&&... rest) noexcept
{
    if constexpr (sizeof...(Rest) == 0) {
        return options.Cross(first);
    } else {
        options.Take(first);
        return TakeOptions(options, std::forward<Rest>(rest)...);
    }
}

// The boundary without a lock: UnlockedCall([name,] log, [catchAll,] [answer,] body). The options come in this order;
// they are told apart by their types. With an answer it crosses a step of a method.
template <class... Rest>
HRESULT UnlockedCall(const CTraceName& name, IDLogInterface& log, Rest&&... rest) noexcept
{
    return TakeOptions(CBoundary{&log, &name}, std::forward<Rest>(rest)...);
}

template <class... Rest>
HRESULT UnlockedCall(IDLogInterface& log, Rest&&... rest) noexcept
{
    return TakeOptions(CBoundary{&log}, std::forward<Rest>(rest)...);
}
