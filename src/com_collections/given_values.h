// Reading a collection of values that a caller handed in, once, into values that no one else can change.
#pragma once

#include "com/object.h"

#include <kv_utility_lib.h>

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Where each call to the collection is checked. The name is read only where it has a place.
struct CGivenValueSites {
    CLocation count;
    CLocation item;
    CLocation identifier;
    std::optional<CLocation> name;
    CLocation value;
};

struct CGivenValue {
    LONG id;
    double value;
    std::wstring name; // empty unless it was read
};

// The values of the collection in its order, as far as its reads went. A read that failed ends them, and keeps its
// failure for the operation to report where it has always reported it: after what it did with the values before.
struct CGivenValues {
    std::vector<CGivenValue> values;
    std::exception_ptr failure;

    void ThrowFailure() const
    {
        if (failure)
            std::rethrow_exception(failure);
    }

    // All of them, or the failure.
    std::vector<CGivenValue> Whole() &&
    {
        ThrowFailure();
        return std::move(values);
    }
};

// Items 1 to Count, each read through its interface: its identifier, its name where asked, then its value. A
// collection of ours is read under its lock, so that another thread's changes come wholly before or wholly after.
CGivenValues ReadGivenValues(IDoubleValues& values, const CGivenValueSites& sites);

// The same walk, handing each value to `each` as soon as it is read; a read that fails is thrown there. For a
// collection that the operation made itself, whose values it takes one by one.
void WalkGivenValues(IDoubleValues& values, const CGivenValueSites& sites,
                     const std::function<void(const CGivenValue&)>& each);
