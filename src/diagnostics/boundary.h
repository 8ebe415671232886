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

// Runs a step of a method that answers a failure of its callees in its own way: each CHrException that the step throws
// goes to `answer`, whose result, or exception, is the step's. The answer gives the method's code with its records, or
// recovers, or throws with a site of its own. A refusal of ours is no such failure, and passes, as does any exception
// of another type, to the method's boundary.
template <class Step, class Answer>
auto AnswerFailure(Step&& step, Answer&& answer) -> decltype(step())
{
    try {
        return step();
    } catch (const Oxv::CHrException& failure) {
        return answer(failure);
    }
}

// How a boundary is crossed: the log that it reports to, the trace that it opens, if any, and the code for an
// exception that is not a standard one, which methods with a catch-all code of their own set.
struct CBoundary {
    IDLogInterface* log = nullptr;
    const CTraceName* name = nullptr;
    HRESULT catchAll = FRAMEWORK_E_UNKNOWN_EXCEPTION;

    void Take(IDLogInterface& given) noexcept { log = &given; }
    void Take(HRESULT given) noexcept { catchAll = given; }

    // Runs the body inside the trace, and turns what it throws into an HRESULT.
    template <class Body>
    HRESULT Cross(Body&& body) const noexcept
    {
        IDLogInterface& reported = log != nullptr ? *log : GlobalLog();
        std::optional<CDLogFunctionTrace> trace;
        if (name != nullptr)
            trace.emplace(*name, reported);
        try {
            return body();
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

// The boundary without a lock: UnlockedCall([name,] log, [catchAll,] body). The options come in this order; they are
// told apart by their types.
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
