#include "feature_hidden_gsmpermupdate/gsmpermupdate.h"

#include "com_collections/given_values.h"
#include "diagnostics/boundary.h"
#include "feature_hidden_gsmpermupdate/record_fields.h"

#include <algorithm>

using namespace Oxv::ServerApi::CommonDspTest;

namespace {

constexpr CSourceUnit kUnit{R"(feature_hidden_gsmpermupdate\gsmpermupdate)"};
// The class as stations' logs name it.
constexpr const char* kClass = "IGsmPermUpdateImpl<class CGsmRf>::";

constexpr std::uint32_t kGsmRecordsQuery = 3;

constexpr struct {
    std::uint32_t size;
    HRESULT code;
    int site;
} kRangeErrors[] = {
    {1, GSMRF_E_PERM_BYTE_RANGE, 714},
    {2, GSMRF_E_PERM_WORD_RANGE, 725},
    {4, GSMRF_E_PERM_DWORD_RANGE, 738},
};

CPlace LookUp(const CIndexTable& table, LONG id, int site)
{
    const auto found = table.find(id);
    if (found == table.end())
        ThrowHr(SetGsmRfComError(GSMRF_E_PERM_UNKNOWN_ID, {id}), kUnit.At(site));
    return found->second;
}

void CheckRange(LONG id, double value, CPlace place)
{
    for (const auto& [size, code, site] : kRangeErrors) {
        if (size == place.size && !FitsField(value, size))
            ThrowHr(SetGsmRfComError(code, {id}), kUnit.At(site));
    }
}

[[noreturn]] void FailIndexes(const char* heading, const Oxv::CHrException& cause, int site)
{
    LogText(GlobalLog(), (heading + cause.GetText()).c_str());
    SetGsmRfComError(cause.GetHr());
    ThrowHr(GSMRF_E_PERM_UNKNOWN_ID, kUnit.At(site));
}

void Select(CPermanentMemory& memory, std::uint32_t record)
{
    memory.SetGroupID(kTuningGroup);
    memory.SetIndex(record);
}

Bytes ReadWhole(CPermanentMemory& memory)
{
    return memory.ReadRecord(memory.QuerySize());
}

// A read that failed, told apart by the phone's status. The codes set no error information, so that the accessor's,
// which names the status, stays.
[[noreturn]] void FailRead(const CPermanentMemory& memory, int absentSite, int unreadSite)
{
    if (memory.GetPmmStatus() == CPermanentMemory::kRecordNotFound)
        ThrowHr(GSMRF_E_PERM_NO_RECORD, kUnit.At(absentSite));
    ThrowHr(GSMRF_E_PERM_READ, kUnit.At(unreadSite));
}

// A record that ran out while it was read is read once more, whole.
Bytes ReadWholeWithRetry(CPermanentMemory& memory)
{
    const auto read = [&] { return ReadWhole(memory); };
    return AnswerFailure(read, [&](const Oxv::CHrException&) {
        if (memory.GetPmmStatus() != CPermanentMemory::kOutOfRecord)
            FailRead(memory, 544, 562);
        return AnswerFailure(read,
                             [](const Oxv::CHrException&) -> Bytes { ThrowHr(GSMRF_E_PERM_READ, kUnit.At(562)); });
    });
}

} // namespace

void IGsmPermUpdateImpl::UpdatePmmIndexes(bool query)
{
    const CRecordsLock::CHeld held(m_records, kUnit.Here());
    Rebuild(query);
}

// The new table is made aside and taken only when it is whole, so that a failure leaves the one in use as it was.
void IGsmPermUpdateImpl::Rebuild(bool query)
{
    const CDLogFunctionTrace trace({kClass, "UpdatePmmIndexes"}, GlobalLog());
    std::optional<CReportedRecords> reported;
    if (query)
        reported = PmmIndexQuery();

    CIndexTable staticTable = ExpandRuns(m_runs);
    CIndexTable table;
    if (!reported) {
        table = std::move(staticTable);
    } else {
        AnswerFailure(
            [&] {
                for (const CReportedRecord& record : *reported)
                    ConvertIndexes(staticTable, record, table);
            },
            [](const Oxv::CHrException& cause) {
                FailIndexes("Error in update PMM indexes. Error description: ", cause, 1034);
            });
    }
    m_table = std::move(table);
    m_reported = std::move(reported);
}

// A phone that does not answer is taken to have the static numbering, so no failure leaves here.
std::optional<CReportedRecords> IGsmPermUpdateImpl::PmmIndexQuery()
{
    std::optional<CReportedRecords> reported;
    UnlockedCall({kClass, "PmmIndexQuery"}, GlobalLog(), [&] {
        CCTestCdspInfoQueryReq request(kGsmRecordsQuery);
        CCTestCdspInfoQueryResp reply;
        CheckHr(m_root.GetDefaultStream()->MsgIO(request, reply), kUnit.At(1088));
        if (reply.GetStatus() != 0)
            return S_FALSE;

        reported = ListReportedRecords(reply);
        return reported ? S_OK : SetGsmRfComError(GSMRF_E_BAND);
    });
    return reported;
}

// Every value moves with the base identifier of its record.
void IGsmPermUpdateImpl::ConvertIndexes(const CIndexTable& staticTable, const CReportedRecord& reported,
                                        CIndexTable& table) const
{
    const CDLogFunctionTrace trace({kClass, "ConvertIndexes"}, GlobalLog());
    const std::uint32_t staticRecord = AnswerFailure([&] { return LookUp(staticTable, reported.baseId, 864).record; },
                                                     [](const Oxv::CHrException& cause) -> std::uint32_t {
                                                         FailIndexes(CPermanentMemory::kFailureHeading, cause, 887);
                                                     });
    for (const auto& [id, place] : staticTable) {
        if (place.record == staticRecord)
            table.emplace(id, CPlace{reported.record, place.offset, place.size});
    }
}

// The reported length of the record, for a base identifier; 0 for any other.
std::uint32_t IGsmPermUpdateImpl::GetInfoQueryIndexSize(LONG id) const
{
    const CDLogFunctionTrace trace({kClass, "GetInfoQueryIndexSize"}, GlobalLog());
    const auto found = std::ranges::find(*m_reported, id, &CReportedRecord::baseId);
    return found != m_reported->end() ? found->length : 0;
}

void IGsmPermUpdateImpl::RefreshIfDue()
{
    if (m_isRefreshDue)
        Rebuild(m_reported.has_value());
    m_isRefreshDue = false;
}

void IGsmPermUpdateImpl::Write(IDoubleValues& values)
{
    const CDLogFunctionTrace trace({kClass, "Write"}, GlobalLog());
    std::optional<CRecordsLock::CHeld> held;
    auto fields = ParseIDoubleValues(values, held);
    // Stable, so that of two values for one field the later is stored.
    std::ranges::stable_sort(fields, {}, [](const auto& f) { return std::pair(f.place.record, f.place.offset); });
    RefreshIfDue();

    CPermanentMemory memory(m_root, GlobalLog(), *held);
    for (auto field = fields.begin(); field != fields.end();) {
        const std::uint32_t record = field->place.record;
        Select(memory, record);
        m_isRefreshDue = false;
        Bytes content = LoadForPatching(memory, record);
        for (; field != fields.end() && field->place.record == record; ++field)
            m_isRefreshDue |= PlaceField(content, field->place, field->value);
        memory.WriteRecord(content);
    }
}

// Takes `held` only when it has read the collection, which may be the host's and so may call anything meanwhile.
std::vector<IGsmPermUpdateImpl::CPendingField>
IGsmPermUpdateImpl::ParseIDoubleValues(IDoubleValues& values, std::optional<CRecordsLock::CHeld>& held) const
{
    const CDLogFunctionTrace trace({kClass, "ParseIDoubleValues"}, GlobalLog());
    const auto offered =
        ReadGivenValues(values, {kUnit.At(687), kUnit.At(692), kUnit.At(694), {}, kUnit.At(696)}).Whole();

    held.emplace(m_records, kUnit.Here());
    std::vector<CPendingField> fields;
    for (const auto& [id, value, name] : offered) {
        const CPlace place = LookUp(m_table, id, 704);
        CheckRange(id, value, place);
        fields.push_back({place, value});
    }
    return fields;
}

Bytes IGsmPermUpdateImpl::LoadForPatching(CPermanentMemory& memory, std::uint32_t record) const
{
    std::uint32_t length = 0;
    bool holdsLowPaBase = false;
    for (const auto& [id, place] : m_table) {
        if (place.record != record)
            continue;
        holdsLowPaBase |= IsLowPaBase(id);
        length = m_reported ? GetInfoQueryIndexSize(id) : std::max(length, place.offset + place.size);
        if (m_reported && length != 0)
            break;
    }

    // What is not read is lost when the record is written back, so a length of 0 is not believed.
    return AnswerFailure([&] { return length != 0 ? memory.ReadRecord(length) : ReadWhole(memory); },
                         [&](const Oxv::CHrException&) {
                             const std::uint32_t status = memory.GetPmmStatus();
                             if (status == CPermanentMemory::kRecordNotFound)
                                 return NewRecord(record, length, holdsLowPaBase);
                             // Any other failure is the accessor's, and goes on as it is.
                             if (status != CPermanentMemory::kOutOfRecord)
                                 throw;
                             return ReadWhole(memory);
                         });
}

void IGsmPermUpdateImpl::Read(LONG id, IDoubleValues& values)
{
    const CDLogFunctionTrace trace({kClass, "Read"}, GlobalLog());
    std::vector<COfferedValue> found;
    {
        const CRecordsLock::CHeld held(m_records, kUnit.Here());
        RefreshIfDue();
        const std::uint32_t record = LookUp(m_table, id, 521).record;

        CPermanentMemory memory(m_root, GlobalLog(), held);
        Select(memory, record);
        const Bytes content = ReadWholeWithRetry(memory);
        if (content.empty())
            ThrowHr(WithoutErrorInfo(GSMRF_E_PERM_READ), kUnit.At(569));
        for (const auto& [offered, place] : m_table) {
            if (place.record == record)
                found.push_back({offered, ReadField(content, place.offset, place.size)});
        }
    }

    // The collection keeps those that it admits.
    for (const auto& [offered, value] : found)
        values.Add(offered, value);
}

double IGsmPermUpdateImpl::ReadValue(LONG id)
{
    const CRecordsLock::CHeld held(m_records, kUnit.Here());
    RefreshIfDue();
    const CPlace place = LookUp(m_table, id, 628);

    CPermanentMemory memory(m_root, GlobalLog(), held);
    Select(memory, place.record);
    memory.SetOffset(place.offset);
    return AnswerFailure([&] { return ReadField(memory.ReadRecord(place.size), 0, place.size); },
                         [&](const Oxv::CHrException&) -> double { FailRead(memory, 645, 647); });
}
