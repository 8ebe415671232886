// How the band and the levels of a Tx sequence become the fields of the DSP's request. A refusal names `unit`, the
// class that sends.
#pragma once

#include "diagnostics/exceptions.h"

#include <cstdint>

// A selection that does not send the base level sends 0, and the sequence's BaseLevel is then not looked at.
bool SendsBaseLevel(std::int32_t selection);

// With Edge 1 the band goes as its 8-PSK code; a band that has none is refused.
std::uint32_t SequenceBandCode(std::int32_t band, std::int32_t edge, CSourceUnit unit);

// A base level is sent in units of 2^-10.
std::uint32_t BaseLevelField(double base, CSourceUnit unit);

// By selection: a difference to the base in units of 2^-14 (0, 5), a level relative to the base in those units (2),
// or a whole number as it stands (any other). Levels that are not finite are refused.
std::uint32_t BurstLevelField(std::int32_t selection, double base, double level, CSourceUnit unit);
