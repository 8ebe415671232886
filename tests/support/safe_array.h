// One-dimensional SAFEARRAYs, made for a call and freed after it, and read back.
#pragma once

#include <oleauto.h>

#include <vector>

// A one-dimensional array for the call, freed after it.
class CArray {
public:
    template <class Value>
    CArray(VARTYPE type, const std::vector<Value>& values)
        : m_array(SafeArrayCreateVector(type, 0, static_cast<ULONG>(values.size())))
    {
        for (LONG i = 0; i < static_cast<LONG>(values.size()); ++i)
            SafeArrayPutElement(m_array, &i, const_cast<Value*>(&values[i]));
    }
    ~CArray() { SafeArrayDestroy(m_array); }

    SAFEARRAY** operator&() { return &m_array; }

private:
    SAFEARRAY* m_array;
};

template <class Value>
std::vector<Value> TakeArray(SAFEARRAY* array)
{
    std::vector<Value> values;
    LONG upper = -1;
    SafeArrayGetUBound(array, 1, &upper);
    for (LONG i = 0; i <= upper; ++i) {
        Value value{};
        SafeArrayGetElement(array, &i, &value);
        values.push_back(value);
    }
    SafeArrayDestroy(array);
    return values;
}
