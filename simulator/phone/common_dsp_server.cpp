/*
 * Answers queries about the DSP's records from the tables in the header. Answer refuses any
 * message but kInfoQuery, then picks one of two replies by the information number in the request.
 * Both replies are a status, a count of sub-blocks and the sub-blocks, which ReplyTo wraps in a
 * frame.
 */
#include "phone/common_dsp_server.h"

namespace Simulator {

namespace {

enum EMessage : std::uint8_t { kInfoQuery = 15, kInfo };
enum ESubBlock : std::uint16_t { kBandRecords = 10, kCommonRecords, kGsmFeatures = 22 };
enum EInformation : std::uint32_t { kGsmFeatureInformation = 0x10 };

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
    if (request.at(kMessageIdAt) != kInfoQuery)
        return Refuse(request, ERefusal::NotIdentified);
    // The number takes bytes 12 to 15, and a shorter request throws std::out_of_range. Any value
    // but kGsmFeatureInformation gets the records.
    return NumberAt(request, 12, 4) == kGsmFeatureInformation ? TellGsmFeatures(request) : TellRecords(request);
}

Bytes CCommonDspServer::TellGsmFeatures(const Bytes& request) const
{
    Bytes message = {kInfo, 0, 0, 0, /* the status: */ 0, 0, /* one sub-block: */ 1};
    // A sub-block's length includes its own id and length words: 2 + 2 + 4 = 8 here.
    AppendWords(message, {kGsmFeatures, 8});
    AppendNumber(message, gsmFeatures, 4);
    return ReplyTo(request, message);
}

Bytes CCommonDspServer::TellRecords(const Bytes& request) const
{
    Bytes message = {kInfo, 0, 0, 0, /* the status: */ 0, 0};
    AppendNumber(message, bands.size() + common.size(), 1);
    for (const CBandRecords& records : bands) {
        // 28 is four words (id, length, band and the closing zero) plus five uses of 4 bytes: 8 +
        // 20.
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
