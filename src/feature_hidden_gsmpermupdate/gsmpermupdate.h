// The permanent memory of one RF chip: its index table, and reading and writing values through it.
#pragma once

#include "feature_hidden_gsmpermupdate/index_tables.h"
#include "feature_hidden_gsmpermupdate/permanentmemory.h"
#include "feature_hidden_gsmpermupdate/reported_records.h"
#include "kv_common/perm_update.h"

class IGsmPermUpdateImpl final : public IGsmPermUpdate {
public:
    // `root` lends its stream. Every operation holds `records`, which the root shares with its features, so that
    // theirs and these run one at a time.
    IGsmPermUpdateImpl(CConnectionClientImpl& root, CRecordsLock& records, CIndexRuns runs)
        : m_root(root), m_records(records), m_runs(runs)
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

    void Rebuild(bool query);
    std::optional<CReportedRecords> PmmIndexQuery();
    void ConvertIndexes(const CIndexTable& staticTable, const CReportedRecord& reported, CIndexTable& table) const;
    std::uint32_t GetInfoQueryIndexSize(LONG id) const;
    void RefreshIfDue();

    std::vector<CPendingField> ParseIDoubleValues(IDoubleValues& values,
                                                  std::optional<CRecordsLock::CHeld>& held) const;
    Bytes LoadForPatching(CPermanentMemory& memory, std::uint32_t record) const;

    CConnectionClientImpl& m_root;
    CRecordsLock& m_records;
    const CIndexRuns m_runs;

    CIndexTable m_table;
    // Present while the table has the phone's numbering.
    std::optional<CReportedRecords> m_reported;
    // A record has grown, so the length that the DSP reports for it may have changed.
    bool m_isRefreshDue = false;
};
