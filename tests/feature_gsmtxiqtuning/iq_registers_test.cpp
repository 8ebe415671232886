// The IQ modulator's conversions, for inputs that the host should not give but may.
#include "feature_gsmtxiqselftuning/self_tuning.h"
#include "feature_gsmtxiqtuning/iq_registers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Under the sanitizers, a conversion that is undefined for some double fails here.
TEST(IqRegisters, AreDefinedForEverySetting)
{
    // Amplitude, secant, tangent, DC offset.
    const std::pair<double, std::array<std::uint16_t, 4>> cases[] = {
        {NAN, {0, 0, 0, 0}},
        {HUGE_VAL, {8211, 36089, 32155, 25000}},
        {-HUGE_VAL, {32690, 36089, 0x8265, 0x9E58}},
        {1e300, {8211, 36089, 32155, 25000}},
        {-0.0, {16384, 0x8CF9, 0x8265, 0}},
    };
    for (const auto& [setting, registers] : cases) {
        EXPECT_EQ(AmplitudeToRegister(setting), registers[0]) << setting;
        EXPECT_EQ(PhaseToSecantRegister(setting), registers[1]) << setting;
        EXPECT_EQ(PhaseToTangentRegister(setting), registers[2]) << setting;
        EXPECT_EQ(DcOffsetToRegister(setting), registers[3]) << setting;
    }
}

TEST(IqRegisters, ReadStoredValuesOfAnySize)
{
    EXPECT_EQ(StoredToSetting(0, 4294967295.0), -0.004);
    EXPECT_EQ(StoredToSetting(1, 1e300), 0) << "beyond what a field holds";
    EXPECT_EQ(StoredToSetting(3, NAN), 90);
    EXPECT_EQ(StoredToSetting(2, 0), HUGE_VAL);
    EXPECT_EQ(StoredToSetting(4, 12.5), 12.5);
    EXPECT_EQ(GetValueSetBaseId(7), 8500);
    EXPECT_EQ(GetValueSetBaseId(8), std::nullopt);
}

} // namespace
