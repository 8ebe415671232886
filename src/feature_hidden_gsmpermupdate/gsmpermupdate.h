// The permanent memory of one RF chip: its index table, and reading and writing values through it.
#pragma once

#include "feature_hidden_gsmpermupdate/index_tables.h"
#include "feature_hidden_gsmpermupdate/permanentmemory.h"
#include "feature_hidden_gsmpermupdate/reported_records.h"
#include "kv_common/perm_update.h"

class IGsmPermUpdateImpl final : public IGsmPermUpdate {
public:
    // `root` lends its stream. All who use that stream share `lock`, so that their operations run one at a time; an
    // operation called from inside one that its thread has under way fails with STREAM_E_IN_USE_ON_THIS_THREAD.
    IGsmPermUpdateImpl(CConnectionClientImpl& root, COwnedLock& lock, CIndexRuns runs)
        : m_root(root), m_lock(lock), m_runs(runs)
    {
    }

    void UpdatePmmIndexes(bool query) override;
    void Write(IDoubleValues& values) override;
    void Read(LONG id, IDoubleValues& values) override;
    double ReadValue(LONG id) override;

private:
    struct COfferedValue {
        LONG id;
        double value;
    };

    struct CPendingField {
        CPlace place;
        double value;
    };

    // This thread's hold on the memory for one operation, or the failure that refuses it.
    class CHold {
    public:
        explicit CHold(COwnedLock& lock);

    private:
        COwnedLockHold m_held;
    };

    void Rebuild(bool query);
    std::optional<CReportedRecords> PmmIndexQuery();
    void ConvertIndexes(const CIndexTable& staticTable, const CReportedRecord& reported, CIndexTable& table) const;
    std::uint32_t GetInfoQueryIndexSize(LONG id) const;
    void RefreshIfDue();

    std::vector<CPendingField> ParseIDoubleValues(IDoubleValues& values, std::optional<CHold>& hold) const;
    Bytes LoadForPatching(CPermanentMemory& memory, std::uint32_t record) const;

    CConnectionClientImpl& m_root;
    COwnedLock& m_lock;
    const CIndexRuns m_runs;

    CIndexTable m_table;
    // Present while the table has the phone's numbering.
    std::optional<CReportedRecords> m_reported;
    // A record has grown, so the length that the DSP reports for it may have changed.
    bool m_isRefreshDue = false;
};
