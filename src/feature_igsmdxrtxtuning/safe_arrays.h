// The one-dimensional SAFEARRAYs in which the Dxr lists cross the COM boundary.
#pragma once

#include <windows.h>

#include <oleauto.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

struct CSafeArrayDestroy {
    void operator()(SAFEARRAY* array) const { SafeArrayDestroy(array); }
};

using SafeArrayPtr = std::unique_ptr<SAFEARRAY, CSafeArrayDestroy>;

// Empty when the array is missing, has more than one dimension, or holds elements of another size or of another type
// than VT_R8 or VT_I4. An array that records no type is taken by the size of its elements.
std::optional<std::vector<double>> ReadDoubles(const SAFEARRAY* array);
std::optional<std::vector<std::int32_t>> ReadLongs(const SAFEARRAY* array);

// Lower bound 0. Throws when there is no memory for it.
SafeArrayPtr NewArray(std::span<const double> values);
SafeArrayPtr NewArray(std::span<const std::int32_t> values);
