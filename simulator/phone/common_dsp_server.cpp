#include "phone/common_dsp_server.h"

#include "phone/iq_answers.h"

namespace Simulator {

namespace {

enum EMessage : std::uint8_t { kInfoQuery = 15, kInfo };
enum ESubBlock : std::uint16_t { kBandRecords = 10, kCommonRecords };

void AppendWords(Bytes& message, std::initializer_list<std::uint16_t> words)
{
    for (const std::uint16_t word : words)
        AppendNumber(message, word, 2);
}

void AppendUses(Bytes& message, std::initializer_list<CRecordUse> uses)
{
    for (const auto [index, length] : uses)
        AppendWords(message, {index, length});
}

} // namespace

Bytes CCommonDspServer::Answer(const Bytes& request) const
{
    if (auto answer = AnswerCommonDspIq(request))
        return *answer;
    if (request.at(kMessageIdAt) != kInfoQuery)
        return Refuse(request, ERefusal::NotIdentified);

    Bytes message = {kInfo, 0, 0, 0, /* the status: */ 0, 0};
    AppendNumber(message, bands.size() + common.size(), 1);
    for (const CBandRecords& records : bands) {
        AppendWords(message, {kBandRecords, 28, records.band});
        AppendUses(message, {records.rxCal, records.rxAm, records.tx, records.txRamp, records.txEdge});
        AppendWords(message, {0});
    }
    for (const CCommonRecords& records : common) {
        AppendWords(message, {kCommonRecords, 16});
        AppendUses(message, {records.rd, records.tx, records.rx});
    }
    return ReplyTo(request, message);
}

} // namespace Simulator
