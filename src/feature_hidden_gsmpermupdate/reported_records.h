// Which permanent-memory records the phone's DSP says it uses.
#pragma once

#include <wkm_common_dsp_test_kpl.h>

#include <optional>

// The base identifiers of each band's records, for the DSP's bands 1 to 4.
struct CBandBaseIds {
    std::int32_t rxCal;
    std::int32_t rxAm;
    std::int32_t tx;     // GMSK power, for the low PA mode
    std::int32_t txEdge; // 8-PSK power, likewise
};

inline constexpr CBandBaseIds kBandBaseIds[] = {
    {4000, 100, 6100, 6900}, // GSM850
    {4100, 200, 6300, 7100}, // GSM900
    {4200, 300, 6500, 7300}, // GSM1800
    {4300, 400, 6700, 7500}, // GSM1900
};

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
