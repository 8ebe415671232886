// The one lock through which every read, patch and write of the phone's records goes, whichever feature and stream
// send its frames: two features that patch one record then keep both changes, and a record read by its size and then
// its bytes is read whole. A root shares it with its features, which may outlive it.
#pragma once

#include "diagnostics/error_report.h"
#include "platform/lock.h"

class CRecordsLock {
public:
    CRecordsLock() = default;
    CRecordsLock(const CRecordsLock&) = delete;
    CRecordsLock& operator=(const CRecordsLock&) = delete;

    // Holds the records for one operation. A call back from inside one that this thread has under way would find a
    // record half written, and is refused with STREAM_E_IN_USE_ON_THIS_THREAD; one that would have to wait for
    // another thread from inside a call out, with FRAMEWORK_E_CALL_BACK_WOULD_WAIT.
    class CHeld {
    public:
        CHeld(CRecordsLock& records, CLocation location) : m_held(records.m_lock)
        {
            if (m_held.Entry() == EEntry::HeldHere)
                ThrowHr(SetGsmRfComError(STREAM_E_IN_USE_ON_THIS_THREAD), location);
            if (m_held.Entry() == EEntry::WouldWait)
                ThrowHr(SetFrameworkComError(FRAMEWORK_E_CALL_BACK_WOULD_WAIT), location);
        }

    private:
        COwnedLockHold m_held;
    };

private:
    COwnedLock m_lock;
};
