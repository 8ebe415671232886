/*
 * Covers the two checks that turn a failure into an exception. A passing check must not allocate,
 * and a failing one must throw an exception that carries the source location as text together with
 * the code it was given.
 */
#include "diagnostics/exceptions.h"

#include "support/allocations.h"
#include "support/hex.h"

#include <gmock/gmock.h>

using namespace testing;

namespace {

constexpr CSourceUnit kUnit{R"(..\kv_common\kv_connectionclient)"};
constexpr auto kFailure = static_cast<HRESULT>(0x8400A00C);

template <class Exception>
auto ThrowsAt(const std::string& location, HRESULT hr)
{
    return Throws<Exception>(AllOf(Property(&Exception::GetText, location), Property(&Exception::GetHr, hr)));
}

TEST(Checks, PassWithoutBuildingAText)
{
    const auto passing = [] {
        CheckHr(0, kUnit.At(1));
        // Not zero, but the top bit is clear, so as an HRESULT it is still a success.
        CheckHr(0x04000000, kUnit.At(2));
        Verify(true, kFailure, kUnit.At(3));
    };
    EXPECT_EQ(CountAllocations(passing), 0U);
}

TEST(Checks, ThrowTheirLocationAndCode)
{
    EXPECT_THAT([] { CheckHr(kFailure, kUnit.At(198)); },
                ThrowsAt<Oxv::CHrException>(R"(..\kv_common\kv_connectionclient(198) : Warning: )", kFailure));
    // The condition alone decides: a false one throws even with the code 0, which CheckHr would
    // let pass.
    EXPECT_THAT([] { Verify(false, 0, kUnit.At(7)); },
                ThrowsAt<Oxv::CHrUnhandledException>(R"(..\kv_common\kv_connectionclient(7) : Warning: )", 0));
    // Here() and __LINE__ have to stay on one line, or the two numbers differ.
    EXPECT_EQ(kUnit.Here().line, __LINE__);
}

} // namespace
