/*
 * Turns the exception being handled into an HRESULT and, where its text has not yet been reported,
 * reports it. CurrentExceptionToHResult rethrows to learn the type, ExceptionToHResult sorts the
 * standard exceptions, and CatchAllToHResult answers for the rest.
 */
#include "diagnostics/boundary.h"

#include <windows.h>

// Each code's text is in the library of its facility.
HRESULT ReportCode(IDLogInterface& log, HRESULT hr) noexcept
{
    const bool isFrameworkCode = HRESULT_FACILITY(hr) == HRESULT_FACILITY(FRAMEWORK_E_UNKNOWN_EXCEPTION);
    return isFrameworkCode ? SetFrameworkComError(log, hr) : SetGsmRfComError(log, hr);
}

HRESULT ExceptionToHResult(IDLogInterface& log, const std::exception& exception) noexcept
{
    // Tested before CCodedException, its base, which would match too and return the code with
    // nothing reported.
    if (const auto* unhandled = dynamic_cast<const Oxv::CHrUnhandledException*>(&exception))
        return ReportCode(log, unhandled->GetHr());
    // Reported where it arose: a failure or a refusal of ours.
    if (const auto* reported = dynamic_cast<const Oxv::CCodedException*>(&exception))
        return reported->GetHr();
    if (dynamic_cast<const Oxv::CException*>(&exception) != nullptr)
        return SetFrameworkComError(log, FRAMEWORK_E_PROGRAM_EXCEPTION);
    if (dynamic_cast<const std::bad_alloc*>(&exception) != nullptr)
        return SetGsmRfComError(log, E_OUTOFMEMORY);
    return SetFrameworkComError(log, FRAMEWORK_E_STANDARD_EXCEPTION);
}

HRESULT CatchAllToHResult(IDLogInterface& log) noexcept
{
    return SetFrameworkComError(log, FRAMEWORK_E_UNKNOWN_EXCEPTION);
}

HRESULT CurrentExceptionToHResult(IDLogInterface& log, HRESULT catchAll) noexcept
{
    try {
        // Throws the handled exception again; outside a handler this ends in std::terminate.
        throw;
    } catch (const std::exception& exception) {
        return ExceptionToHResult(log, exception);
    } catch (...) {
        // A method's own catch-all code takes its text from the GsmRf library.
        return catchAll == FRAMEWORK_E_UNKNOWN_EXCEPTION ? CatchAllToHResult(log) : SetGsmRfComError(log, catchAll);
    }
}
