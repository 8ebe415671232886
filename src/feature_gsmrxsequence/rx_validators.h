// Which identifiers the Rx sequences' value collections admit, and how the admitted ones are described.
#pragma once

#include "feature_gsmrxsequence/rx_chips.h"

#include <string>

// Logs the refusal of an identifier that is neither the band's nor common to all bands.
void NoteRefusedRxValue(std::int32_t id);
// The string table's text, or a note that there is none.
std::wstring DescribeRxValue(std::int32_t id);
bool IsRxChannel(const char* prefix, std::int32_t id, std::wstring& description);
bool IsCommonRxValue(const CRxChip& chip, std::int32_t id, std::wstring& description);
bool IsRxValueOfBand(const CRxChip& chip, std::size_t bandIndex, std::int32_t id, std::wstring& description);

// The channels on which the equipment is set up for the band filter calibration.
template <const CRxChip& Chip>
bool IsValidChannel(long id, std::wstring& description)
{
    return IsRxChannel(Chip.validatorPrefix, id, description);
}

template <const CRxChip& Chip, std::size_t BandIndex>
bool IsValidTuningValue(long id, std::wstring& description)
{
    return IsRxValueOfBand(Chip, BandIndex, id, description);
}

// A collection that the host fills for storing: it admits the range, and describes nothing.
template <long First, long Last>
bool IsStorableRxValue(long id, std::wstring&)
{
    return id >= First && id <= Last;
}
