// Which permanent-memory records the phone's DSP says it uses.
#pragma once

#include <wkm_common_dsp_test_kpl.h>

#include <optional>

// A record is known by its base identifier: one value that it holds in every numbering.
struct CReportedRecord {
    std::int32_t baseId;
    std::uint32_t record;
    std::uint32_t length;
};

using CReportedRecords = std::vector<CReportedRecord>;

// Band by band, then the common record; of two reports on the same, the first. Nothing when a band is unknown.
std::optional<CReportedRecords>
ListReportedRecords(const Oxv::ServerApi::CommonDspTest::CCTestCdspInfoQueryResp& reply);
