// Tuning values in the phone's permanent memory, by identifier, as the features see them. Failures are thrown.
#pragma once

#include <kv_utility_lib.h>

#include <atomic>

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

// Whether the phone's records may have been renumbered since a feature last had its indexes updated: at first, and
// after a product notice. A notice may come on any thread, also during a refresh.
class CIndexRefreshMark {
public:
    void Set() { m_isDue = true; }

    // The mark goes first, so that a notice that comes meanwhile is not lost; a refresh that fails leaves it set.
    void RefreshIfDue(IGsmPermUpdate& memory, bool query)
    {
        if (!m_isDue.exchange(false))
            return;
        try {
            memory.UpdatePmmIndexes(query);
        } catch (...) {
            m_isDue = true;
            throw;
        }
    }

private:
    std::atomic<bool> m_isDue = true;
};
