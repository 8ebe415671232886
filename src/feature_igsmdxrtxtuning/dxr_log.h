// How the Dxr calculation and record packing log their lists: a record with the title and the count, then one with
// all the values.
#pragma once

#include "diagnostics/log.h"

#include <cstdint>
#include <span>

void LogDoubleArray(IDLogInterface& log, const char* title, std::span<const double> values);
void LogLongArray(IDLogInterface& log, const char* title, std::span<const std::int32_t> values);
void LogByteArray(IDLogInterface& log, const char* title, std::span<const std::uint8_t> values);

// A record of the title and the value.
void LogDouble(IDLogInterface& log, const char* title, double value);
void LogValue(IDLogInterface& log, const char* title, EValueTag tag, std::int32_t value);
