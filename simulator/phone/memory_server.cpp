#include "phone/memory_server.h"

namespace Simulator {

namespace {

enum EMessage : std::uint8_t { kWrite = 2, kWritten, kRead, kData, kSizeQuery = 12, kSize };
enum EStatus : std::uint8_t { kOk = 0, kOutOfRecord = 10, kNotFound = 17 };

CRecordAddress AddressOf(const Bytes& request)
{
    return {NumberAt(request, 10, 2), NumberAt(request, 12, 2)};
}

} // namespace

Bytes CMemoryServer::StatusReply(const Bytes& request, std::uint8_t status)
{
    return ReplyTo(request, {static_cast<std::uint8_t>(request.at(kMessageIdAt) + 1), status, 0});
}

Bytes CMemoryServer::Answer(const Bytes& request)
{
    const std::lock_guard lock(m_mutex);
    switch (request.at(kMessageIdAt)) {
    case kWrite:
        return Write(request);
    case kRead:
        return Read(request);
    case kSizeQuery:
        return TellSize(request);
    default:
        return Refuse(request, ERefusal::NotIdentified);
    }
}

Records CMemoryServer::GetRecords() const
{
    const std::lock_guard lock(m_mutex);
    return m_records;
}

void CMemoryServer::SetRecord(CRecordAddress address, Bytes content)
{
    const std::lock_guard lock(m_mutex);
    m_records[address] = std::move(content);
}

Bytes CMemoryServer::Write(const Bytes& request)
{
    const std::size_t count = NumberAt(request, 16, 4);
    Bytes content(request.begin() + 20, request.end());
    if (content.size() != count)
        return Refuse(request, ERefusal::NotIdentified);

    m_records[AddressOf(request)] = std::move(content);
    return ReplyTo(request, {kWritten, kOk, 1, /* the request's id: */ 5, 4, request[kTransactionAt], 0});
}

Bytes CMemoryServer::Read(const Bytes& request) const
{
    const std::size_t offset = NumberAt(request, 16, 4);
    const std::size_t count = NumberAt(request, 20, 4);
    const auto found = m_records.find(AddressOf(request));
    if (found == m_records.end())
        return StatusReply(request, kNotFound);
    const Bytes& record = found->second;
    if (offset > record.size() || count > record.size() - offset)
        return StatusReply(request, kOutOfRecord);

    const std::size_t padding = (4 - count % 4) % 4;
    Bytes message = {kData, kOk, 1, /* the data: */ 0, 0, 0, 0};
    AppendNumber(message, 12 + count + padding, 4);
    AppendNumber(message, count, 4);
    message.insert(message.end(), record.data() + offset, record.data() + offset + count);
    AppendNumber(message, 0, padding);
    return ReplyTo(request, message);
}

Bytes CMemoryServer::TellSize(const Bytes& request) const
{
    const auto found = m_records.find(AddressOf(request));
    if (found == m_records.end())
        return StatusReply(request, kNotFound);

    Bytes message = {kSize, kOk, 1, /* the size: */ 6, 8, 0, 0};
    AppendNumber(message, found->second.size(), 4);
    return ReplyTo(request, message);
}

} // namespace Simulator
