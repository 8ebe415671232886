#include "feature_hidden_gsmpermupdate/permanentmemory.h"

#include "diagnostics/error_report.h"

#include <wkm_perm_kpl.h>

using namespace Oxv::ServerApi::Perm;

namespace {

constexpr CSourceUnit kUnit{R"(feature_hidden_gsmpermupdate\permanentmemory)"};

constexpr std::uint32_t kOk = 0;

// By status.
constexpr const char* kStatusNames[] = {
    "PMM_OK",
    "PMM_COUNTER",
    "PMM_END_OF_FRAGMENTS",
    "PMM_GROUP_NOT_EMPTY",
    "PMM_INVALID_GROUP",
    "PMM_INVALID_INDEX",
    "PMM_INVALID_PID",
    "PMM_NOT_COUNTER",
    "PMM_NOT_ENOUGH_MEMORY",
    "PMM_NOT_READY",
    "PMM_OUT_OF_RECORD",
    "PMM_POWER_OFF",
    "PMM_RAM_POINTER",
    "PMM_RECORD_COMMITTED",
    "PMM_RECORD_LOCKED",
    "PMM_RECORD_NOT_COMMITTED",
    "PMM_RECORD_NOT_EMPTY",
    "PMM_RECORD_NOT_FOUND",
    "PMM_STATIC_GROUP",
    "PMM_ACCESS_DENIED",
    "PMM_FAIL",
    "PMM_INVALID_CURSOR",
    "PMM_OUT_OF_BOUNDS",
    "PMM_INVALID_ADDRESS",
    "PMM_OUT_OF_DEVICE",
};

} // namespace

void CPermanentMemory::SetGroupID(std::uint32_t group)
{
    const auto trace = Trace(">::SetGroupID");
    m_group = group;
}

void CPermanentMemory::SetIndex(std::uint32_t index)
{
    const auto trace = Trace(">::SetIndex");
    m_index = index;
}

void CPermanentMemory::SetOffset(std::uint32_t offset)
{
    const auto trace = Trace(">::SetOffset");
    m_offset = offset;
}

Bytes CPermanentMemory::ReadRecord(std::uint32_t length)
{
    const auto trace = Trace(">::ReadRecord");
    CPmRecordReadReq request(m_group, m_index, m_offset, length);
    CPmRecordReadResp reply;
    Exchange(request, reply, 322);
    VerifyReply(m_status == kOk && reply.GetSbPmDataCount() == 1, PERM_E_READ, 344);

    const CSbPmData& data = reply.GetSbPmData(0);
    Bytes content(data.GetDataCount());
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<std::uint8_t>(data.GetData(i));
    return content;
}

std::uint32_t CPermanentMemory::QuerySize()
{
    const auto trace = Trace(">::QuerySize");
    CPmRecordSizeQueryReq request(m_group, m_index);
    CPmRecordSizeQueryResp reply;
    Exchange(request, reply, 441);
    VerifyReply(m_status == kOk, PERM_E_SIZE_QUERY, 456);
    return reply.GetSbPmSize(0).GetSize();
}

void CPermanentMemory::WriteRecord(ByteView content)
{
    const auto trace = Trace(">::WriteRecord");
    CPmRecordWriteReq request(m_group, m_index);
    for (const std::uint8_t byte : content)
        request.AddData(byte);
    CPmRecordWriteResp reply;
    Exchange(request, reply, 391);
    VerifyReply(m_status == kOk, PERM_E_WRITE, 400);
}

std::uint32_t CPermanentMemory::GetPmmStatus() const
{
    const auto trace = Trace(">::GetPmmStatus");
    return m_status;
}

const char* CPermanentMemory::GetPmmStatusAsString() const
{
    const auto trace = Trace(">::GetPmmStatusAsString");
    return m_status < std::size(kStatusNames) ? kStatusNames[m_status] : "Error - Unknown status code from Perm server";
}

template <class Reply>
void CPermanentMemory::Exchange(Oxv::Communication::CMessageInterface& request, Reply& reply, int site)
{
    CheckHr(m_owner.GetDefaultStream()->MsgIO(request, reply), kUnit.At(site));
    m_status = reply.GetStatus();
}

void CPermanentMemory::VerifyReply(bool isGood, HRESULT failure, int site) const
{
    if (!isGood)
        ThrowHr(SetUtilityComError(m_log, failure, {GetPmmStatusAsString()}), kUnit.At(site));
}

CDLogFunctionTrace CPermanentMemory::Trace(const char* operation) const
{
    return {{"CPermanentMemory<", m_owner.GetTypeName(), operation}, m_log};
}
