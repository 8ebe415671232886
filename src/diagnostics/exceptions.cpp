/*
 * Words the place of a check and throws the exception type that decides which handlers see the
 * failure.
 */
#include "diagnostics/exceptions.h"

namespace {

std::string Text(CLocation location, const char* severity)
{
    return std::string(location.unit) + '(' + std::to_string(location.line) + ") : " + severity + ": ";
}

} // namespace

std::string CLocation::WarningText() const
{
    return Text(*this, "Warning");
}

std::string CLocation::ErrorText() const
{
    return Text(*this, "Error");
}

void ThrowHr(HRESULT hr, CLocation location)
{
    if (Oxv::IsRefusal(hr))
        throw Oxv::CRefusal(location.WarningText(), hr);
    throw Oxv::CHrException(location.WarningText(), hr);
}

void ThrowUnhandled(HRESULT hr, CLocation location)
{
    throw Oxv::CHrUnhandledException(location.WarningText(), hr);
}
