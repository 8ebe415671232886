// The forms in which Rx tuning values go into their permanent-memory fields.
#pragma once

#include <cstdint>
#include <utility>

// A register value as it is, and a count of steps below one without its sign.
double StoredAmRegister(double value);
// In 1/64 units, as a 16-bit word: signed and rounded half away from zero, or else unsigned and rounded half up.
double StoredOffset(double value, bool isSigned);
double StoredChannelFilter(double value);
// Two values of one byte each, as the high and the low byte of their packed form.
std::pair<double, double> StoredChannelFilterPair(double first, double second);
