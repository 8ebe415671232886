// The phone's IQ self tuning: the request made from the host's parameters, what the answer's parts become, and the
// stored registers as values.
#pragma once

#include "diagnostics/hresult.h"
#include "feature_hidden_gsmpermupdate/iq_block.h"

#include <wkm_common_dsp_test_kpl.h>

#include <array>
#include <optional>

// As the host sets them; -1 is a value not set.
struct CSelfTuningSettings {
    std::int32_t band = 0;
    std::int32_t edge = 0;
    std::int32_t paMode = 0;
    std::int32_t powerLevel = -1;
    std::int32_t channel = -1;
    std::int32_t dcIOffset = -1;
    std::int32_t dcQOffset = -1;
    std::int32_t amplitudeOffset = -1;
    std::uint32_t tuningMask = 0xFFFF;
};

inline constexpr std::int32_t kNotSet = -1;

// The first of the settings' faults, found in the order of the fields; 0 when there is none. Then `request` holds the
// one set-up and the mask.
HRESULT BuildSelfTuningRequest(const CSelfTuningSettings& settings,
                               Oxv::ServerApi::CommonDspTest::CCTestIqSelfTuningReq& request);

// What the DSP found for the amplitude (dB) or the phase (degrees), and the DSP's status as our code.
struct CSelfTuningValue {
    std::int32_t length = -1;
    double value = -1;
    std::int32_t result = -1;
    HRESULT status = 0;
};

// For the DC offsets, in percent.
struct CSelfTuningDcValue {
    double iValue = -1;
    std::int32_t iResult = -1;
    double qValue = -1;
    std::int32_t qResult = -1;
    HRESULT status = 0;
};

// Each fills `value`, already reset, field by field, the status last. A field missing from the answer throws and
// leaves those before it filled.
void FillAmplitude(CSelfTuningValue& value, const Oxv::ServerApi::CommonDspTest::CCTestSbAmplitudeResult_000_002& part);
void FillDcOffset(CSelfTuningDcValue& value, const Oxv::ServerApi::CommonDspTest::CCTestSbDcOffsetResult_000_002& part);
void FillPhase(CSelfTuningValue& value, const Oxv::ServerApi::CommonDspTest::CCTestSbPhaseResult_000_002& part);

// A value set is the registers of one band and modulation, numbered by the DSP's band code.
inline constexpr std::array<std::int32_t, 8> kValueSetBaseIds = {
    8200, // GSM900 GMSK
    8300, // GSM1800 GMSK
    8400, // GSM1900 GMSK
    8600, // GSM900 8-PSK
    8700, // GSM1800 8-PSK
    8800, // GSM1900 8-PSK
    8100, // GSM850 GMSK
    8500, // GSM850 8-PSK
};
// DC I, DC Q, amplitude, and both phase registers in one.
inline constexpr std::int32_t kValuesPerSet = kIqValueCount;

// None for a number that is no value set.
std::optional<std::int32_t> GetValueSetBaseId(std::int32_t valueSet);

// A register as stored to what it means: percent, dB or degrees. `offset` is the identifier's distance from its set's
// first. An amplitude register of 0 gives +infinity.
double StoredToSetting(std::int32_t offset, double stored);
