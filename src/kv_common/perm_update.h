// Tuning values in the phone's permanent memory, by identifier, as the features see them. Failures are thrown.
#pragma once

#include <kv_utility_lib.h>

class IGsmPermUpdate {
public:
    // Needed before the first read or write, and after the product has changed. With `query` the record numbers are
    // those that the DSP reports, if it does; values in a record that it leaves out are then unknown.
    virtual void UpdatePmmIndexes(bool query) = 0;

    // Checks all values first; then reads, patches and writes one record after the other. A failure leaves the
    // earlier records written.
    virtual void Write(IDoubleValues& values) = 0;
    // Offers `values` every value of the record that holds `id`.
    virtual void Read(LONG id, IDoubleValues& values) = 0;
    virtual double ReadValue(LONG id) = 0;

protected:
    ~IGsmPermUpdate() = default;
};
