// The call into an export of a library loaded at run time: the functions that it takes, and an exception that passes
// through it.
#include "platform/library_function.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <type_traits>

namespace {

// Whether the call helper is defined for a type of function; for any other its class stays incomplete.
template <class Function, class = void>
constexpr bool kAdmits = false;
template <class Function>
constexpr bool kAdmits<Function, std::void_t<decltype(sizeof(CLibraryFunction<Function>))>> = true;

enum class EKind : LONG { Some = 1 };
struct CPair {
    LONG first;
    LONG second;
};

using TakesWords = LONG WINAPI(LONG, ULONG, EKind, const char*, void (*)());
using GivesAnEnum = EKind WINAPI();
using GivesAPointer = const char* WINAPI();
using TakesAFloat = LONG WINAPI(float);
using GivesAFloat = float WINAPI();
using GivesADouble = double WINAPI();
using TakesAReference = LONG WINAPI(LONG&);
using TakesAClass = LONG WINAPI(CPair);

static_assert(kAdmits<TakesWords> && kAdmits<GivesAnEnum> && kAdmits<GivesAPointer>);
static_assert(!kAdmits<TakesAFloat> && !kAdmits<GivesAFloat> && !kAdmits<GivesADouble>);
static_assert(!kAdmits<TakesAReference> && !kAdmits<TakesAClass>);

LONG WINAPI Throws(LONG)
{
    throw std::runtime_error("thrown by the library");
}

TEST(LibraryFunction, LetsAnExceptionOfTheFunctionThrough)
{
    const CLibraryFunction<decltype(Throws)> function(&Throws);
    EXPECT_THROW(function(7), std::runtime_error);
}

} // namespace
