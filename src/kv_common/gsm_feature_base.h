// A feature's way to what it shares with the other features of its root: permanent memory and the RF control.
#pragma once

#include "com/weak_ref.h"
#include "kv_common/perm_update.h"
#include "kv_common/records_lock.h"

#include <kv_gsmrf_lib.h>

#include <memory>

class CGsmFeatureBase {
public:
    // The root calls it whenever it hands the feature out, which may then be in use: only the first call stores.
    void Init(const CWeakRef<IGsmPermUpdate>& permUpdate, IGsmRfControl* rfControl);
    void InitFrom(const CGsmFeatureBase& other);

    // The root shares the lock of the phone's records with every feature that it makes, the RF control too, before
    // anyone else has the feature; one made on its own keeps a lock of its own.
    void ShareRecords(std::shared_ptr<CRecordsLock> records) { m_records = std::move(records); }
    CRecordsLock& GetRecords() const { return *m_records; }

    // It works on the root's stream, so it ends with the root. The result keeps both for the length of an operation.
    std::shared_ptr<IGsmPermUpdate> GetPermUpdate() const;
    // Outlasts the root: a feature that can still switch the radio on must be able to switch it off.
    IGsmRfControl& GetRfControl() const;

private:
    std::atomic<bool> m_initialised = false;
    CWeakRef<IGsmPermUpdate> m_permUpdate;
    ComPtr<IGsmRfControl> m_rfControl;
    std::shared_ptr<CRecordsLock> m_records = std::make_shared<CRecordsLock>();
};
