#include "feature_igsmdxrtxtuning/safe_arrays.h"

#include <new>

namespace {

// An array may tell by these flags alone that its elements are references: reading one would copy what it refers to.
constexpr USHORT kReferenceElements = FADF_BSTR | FADF_UNKNOWN | FADF_DISPATCH | FADF_VARIANT;

// An array that records no type is taken by the size of its elements; one that records another type is not.
bool Holds(SAFEARRAY* array, VARTYPE type, ULONG size)
{
    if (SafeArrayGetElemsize(array) != size)
        return false;
    VARTYPE held = VT_EMPTY;
    if (SUCCEEDED(SafeArrayGetVartype(array, &held)))
        return held == type;
    return (array->fFeatures & kReferenceElements) == 0;
}

template <class Value>
std::optional<std::vector<Value>> Read(const SAFEARRAY* array, VARTYPE type)
{
    auto* source = const_cast<SAFEARRAY*>(array); // the API takes what it only reads without const
    LONG lower = 0;
    LONG upper = -1;
    if (source == nullptr || SafeArrayGetDim(source) != 1 || !Holds(source, type, sizeof(Value)) ||
        FAILED(SafeArrayGetLBound(source, 1, &lower)) || FAILED(SafeArrayGetUBound(source, 1, &upper)))
        return std::nullopt;

    std::vector<Value> values;
    for (LONG i = lower; upper >= lower; ++i) { // no index beyond the upper bound, which may be the largest LONG
        Value value{};
        if (FAILED(SafeArrayGetElement(source, &i, &value)))
            return std::nullopt;
        values.push_back(value);
        if (i == upper)
            break;
    }
    return values;
}

template <class Value>
SafeArrayPtr New(std::span<const Value> values, VARTYPE type)
{
    SafeArrayPtr array(SafeArrayCreateVector(type, 0, static_cast<ULONG>(values.size())));
    void* data = nullptr;
    if (!array || FAILED(SafeArrayAccessData(array.get(), &data)))
        throw std::bad_alloc();
    std::copy(values.begin(), values.end(), static_cast<Value*>(data));
    SafeArrayUnaccessData(array.get());
    return array;
}

} // namespace

std::optional<std::vector<double>> ReadDoubles(const SAFEARRAY* array)
{
    return Read<double>(array, VT_R8);
}

std::optional<std::vector<std::int32_t>> ReadLongs(const SAFEARRAY* array)
{
    return Read<std::int32_t>(array, VT_I4);
}

SafeArrayPtr NewArray(std::span<const double> values)
{
    return New(values, VT_R8);
}

SafeArrayPtr NewArray(std::span<const std::int32_t> values)
{
    return New(values, VT_I4);
}
