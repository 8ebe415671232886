#include "feature_gsmrxsequence/rx_validators.h"

#include "com_collections/value_description.h"
#include "diagnostics/log.h"

#include <string>

namespace {

constexpr std::int32_t kFirstChannel = 1;
constexpr std::int32_t kLastChannel = 40;

constexpr const char* kBandNames[kRxBandCount] = {"850TuningValue", "900TuningValue", "1800TuningValue",
                                                  "1900TuningValue"};

} // namespace

void NoteRefusedRxValue(std::int32_t id)
{
    if (IsLogged(ELogLevel::Trace)) {
        const std::string text =
            "Unable to add value : " + std::to_string(id) + ". It is not a valid tuning ID in RX Sequence";
        LogText(GlobalLog(), text.c_str());
    }
}

std::wstring DescribeRxValue(std::int32_t id)
{
    std::wstring text = ValueDescription(id);
    return text.empty() ? L"No valid description available" : text;
}

bool IsRxChannel(const char* prefix, std::int32_t id, std::wstring& description)
{
    const CDLogFunctionTrace trace({"IsValid", prefix, "Channel"}, GlobalLog());
    if (id < kFirstChannel || id > kLastChannel)
        return false;
    description = L"Channel " + std::to_wstring(id) + L"; used to set up the equipment for Band Filter Calibration";
    return true;
}

bool IsCommonRxValue(const CRxChip& chip, std::int32_t id, std::wstring& description)
{
    const CDLogFunctionTrace trace({"IsValid", chip.validatorPrefix, "BandIndependantId"}, GlobalLog());
    description = DescribeRxValue(id);
    return IsCommonId(chip, id);
}

bool IsRxValueOfBand(const CRxChip& chip, std::size_t bandIndex, std::int32_t id, std::wstring& description)
{
    const CDLogFunctionTrace trace({"IsValid", chip.validatorPrefix, kBandNames[bandIndex]}, GlobalLog());
    const bool isCommon = IsCommonRxValue(chip, id, description);
    if (IsBandId(chip, bandIndex, id))
        return true;
    if (!isCommon)
        NoteRefusedRxValue(id);
    return isCommon;
}
