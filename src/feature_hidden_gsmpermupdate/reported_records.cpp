#include "feature_hidden_gsmpermupdate/reported_records.h"

#include <map>

using namespace Oxv::ServerApi::CommonDspTest;

namespace {

constexpr std::int32_t kCommonRxBaseId = 4400;

} // namespace

std::optional<CReportedRecords> ListReportedRecords(const CCTestCdspInfoQueryResp& reply)
{
    std::map<std::uint32_t, const CCTestSbGsmBandRecordInfo_000_014*> bands;
    for (std::size_t i = 0; i < reply.GetCTestSbGsmBandRecordInfo_000_014Count(); ++i) {
        const auto& info = reply.GetCTestSbGsmBandRecordInfo_000_014(i);
        if (info.GetBand() < 1 || info.GetBand() > std::size(kBandBaseIds))
            return std::nullopt;
        bands.emplace(info.GetBand(), &info);
    }

    CReportedRecords records;
    for (const auto& [band, info] : bands) {
        const auto& ids = kBandBaseIds[band - 1];
        records.push_back({ids.rxCal, info->GetRxCal(), info->GetRxCalLen()});
        records.push_back({ids.rxAm, info->GetRxAm(), info->GetRxAmLen()});
        records.push_back({ids.tx, info->GetTx(), info->GetTxLen()});
        records.push_back({ids.txEdge, info->GetTxEdge(), info->GetTxEdgeLen()});
    }
    if (reply.GetCTestSbGsmCommRecordInfo_000_014Count() != 0) {
        const auto& info = reply.GetCTestSbGsmCommRecordInfo_000_014(0);
        records.push_back({kCommonRxBaseId, info.GetCommRx(), info.GetCommRxLen()});
    }
    return records;
}
