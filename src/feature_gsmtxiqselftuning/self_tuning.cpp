#include "feature_gsmtxiqselftuning/self_tuning.h"

#include "feature_hidden_gsmpermupdate/iq_block.h"
#include "kv_common/bands.h"
#include "kv_common/numbers.h"

#include <algorithm>
#include <cmath>
#include <optional>

using namespace Oxv::ServerApi::CommonDspTest;

namespace {

constexpr std::int32_t kEdgeOn = 1; // any other value is GMSK
constexpr std::uint32_t kEdgeBit = 0x8000;

constexpr std::uint32_t kDcOffsetBit = 1;
constexpr std::uint32_t kAmplitudeBit = 2;

// By our PA mode 0, 1 and 2; any other is sent as kOtherPaMode.
constexpr std::uint32_t kPaModes[] = {2, 1, 3};
constexpr std::uint32_t kOtherPaMode = 0xFF;

constexpr double kDbPerAmplitudeStep = 0.1;
constexpr double kDegreesPerPhaseStep = 0.5;
constexpr double kPercentPerDcStep = 0.004;

// Read gives the stored registers as the IQ tuning's reading of a record does, but unclamped, with the amplitude
// register unsigned, 20 dB to a decade and this constant for 1/pi, 2.1e-14 below it. Hosts have always had these
// values: with kOneOverPi, 64258 of the 64311 phases from 27 to 153 degrees would come out otherwise in their last
// bits, though each would write back the same registers.
constexpr double kSelfTuningOneOverPi = 0.3183098861837697;
constexpr double kDbPerDecade = 20.0;

// The DSP's statuses of a part that failed, and each part's codes for them in the same order. Any other status but 0
// is GSMRF_E_SELF_STATUS.
constexpr std::uint32_t kFailures[] = {1, 2, 3, 0xFF};
using StatusCodes = std::array<HRESULT, std::size(kFailures)>;

constexpr StatusCodes kAmplitudeCodes = {GSMRF_E_SELF_AMPLITUDE_STATUS_1, GSMRF_E_SELF_AMPLITUDE_STATUS_2,
                                         GSMRF_E_SELF_AMPLITUDE_STATUS_3, GSMRF_E_SELF_AMPLITUDE_STATUS_FF};
constexpr StatusCodes kDcOffsetCodes = {GSMRF_E_SELF_DC_STATUS_1, GSMRF_E_SELF_DC_STATUS_2, GSMRF_E_SELF_DC_STATUS_3,
                                        GSMRF_E_SELF_DC_STATUS_FF};
constexpr StatusCodes kPhaseCodes = {GSMRF_E_SELF_PHASE_STATUS_1, GSMRF_E_SELF_PHASE_STATUS_2,
                                     GSMRF_E_SELF_PHASE_STATUS_3, GSMRF_E_SELF_PHASE_STATUS_FF};

HRESULT StatusToHr(std::uint32_t status, const StatusCodes& codes)
{
    if (status == 0)
        return 0;
    const auto found = std::ranges::find(kFailures, status);
    return found != std::end(kFailures) ? codes[found - std::begin(kFailures)] : GSMRF_E_SELF_STATUS;
}

// The DSP numbers the bands by frequency, from 1.
std::optional<std::uint32_t> DspBand(std::int32_t band)
{
    const CBand* found = FindBand(band);
    if (found == nullptr)
        return std::nullopt;
    return static_cast<std::uint32_t>(found - kBands.data() + 1);
}

std::int16_t LowWord(double stored)
{
    return static_cast<std::int16_t>(Truncate(stored));
}

} // namespace

HRESULT BuildSelfTuningRequest(const CSelfTuningSettings& settings, CCTestIqSelfTuningReq& request)
{
    const auto band = DspBand(settings.band);
    if (!band)
        return GSMRF_E_SELF_BAND;
    if (settings.paMode == kNotSet)
        return GSMRF_E_SELF_PA_MODE;
    if (settings.powerLevel == kNotSet)
        return GSMRF_E_SELF_POWER_LEVEL;
    if (settings.channel == kNotSet)
        return GSMRF_E_SELF_CHANNEL;

    // An offset that the DSP tunes needs no start.
    const bool tunesDcOffset = (settings.tuningMask & kDcOffsetBit) != 0;
    const bool tunesAmplitude = (settings.tuningMask & kAmplitudeBit) != 0;
    if (settings.dcIOffset == kNotSet && !tunesDcOffset)
        return GSMRF_E_SELF_DC_I_OFFSET;
    if (settings.dcQOffset == kNotSet && !tunesDcOffset)
        return GSMRF_E_SELF_DC_Q_OFFSET;
    if (settings.amplitudeOffset == kNotSet && !tunesAmplitude)
        return GSMRF_E_SELF_AMPLITUDE_OFFSET;

    CCTestSbGsmTxIqSetup_000_002 setup;
    setup.SetBand(*band | (settings.edge == kEdgeOn ? kEdgeBit : 0));
    const auto paMode = static_cast<std::uint32_t>(settings.paMode);
    setup.SetPaMode(paMode < std::size(kPaModes) ? kPaModes[paMode] : kOtherPaMode);
    setup.SetPowerLevel(static_cast<std::uint32_t>(settings.powerLevel));
    setup.SetChannel(static_cast<std::uint32_t>(settings.channel));
    setup.SetDcIOffset(settings.dcIOffset);
    setup.SetDcQOffset(settings.dcQOffset);
    setup.SetAmplitudeOffset(settings.amplitudeOffset);
    request.AddCTestSbGsmTxIqSetup_000_002(setup);
    request.SetTuningMask(settings.tuningMask);
    return 0;
}

void FillAmplitude(CSelfTuningValue& value, const CCTestSbAmplitudeResult_000_002& part)
{
    value.length = static_cast<std::int32_t>(part.GetVectorLength());
    value.result = part.GetBestResult();
    value.value = part.GetBestTuningValue() * kDbPerAmplitudeStep;
    value.status = StatusToHr(part.GetStatus(), kAmplitudeCodes);
}

void FillDcOffset(CSelfTuningDcValue& value, const CCTestSbDcOffsetResult_000_002& part)
{
    value.iResult = part.GetIResult();
    value.iValue = part.GetITuningValue() * kPercentPerDcStep;
    value.qResult = part.GetQResult();
    value.qValue = part.GetQTuningValue() * kPercentPerDcStep;
    value.status = StatusToHr(part.GetStatus(), kDcOffsetCodes);
}

void FillPhase(CSelfTuningValue& value, const CCTestSbPhaseResult_000_002& part)
{
    value.length = static_cast<std::int32_t>(part.GetVectorLength());
    value.result = part.GetBestResult();
    value.value = part.GetBestTuningValue() * kDegreesPerPhaseStep + kNeutralPhase;
    value.status = StatusToHr(part.GetStatus(), kPhaseCodes);
}

std::optional<std::int32_t> GetValueSetBaseId(std::int32_t valueSet)
{
    if (valueSet < 0 || valueSet >= std::ssize(kValueSetBaseIds))
        return std::nullopt;
    return kValueSetBaseIds[valueSet];
}

double StoredToSetting(std::int32_t offset, double stored)
{
    switch (offset) {
    case kIqDcIValue:
    case kIqDcQValue:
        return LowWord(stored) * kPercentPerDcStep;
    case kIqAmplitudeValue: // unsigned
        return std::log10(1 / (stored * kIqRegisterStep)) * kDbPerDecade;
    case kIqPhaseValue: // the tangent form, in the low half
        return TangentToPhase(LowWord(stored), kSelfTuningOneOverPi);
    default:
        return stored;
    }
}
