// One record of the phone's permanent memory, for the length of one operation that holds the records. Each call is one
// exchange.
#pragma once

#include "kv_common/connection_client.h"
#include "kv_common/records_lock.h"

class CPermanentMemory {
public:
    // The statuses from which a caller can recover.
    static constexpr std::uint32_t kOutOfRecord = 10;
    static constexpr std::uint32_t kRecordNotFound = 17;
    // What the log says before the description of a failed operation.
    static constexpr const char* kFailureHeading = "Error in PMM operation. Error description: ";

    // Uses the default stream of `owner`. Made only while the records are held, which it takes as proof.
    CPermanentMemory(CConnectionClientImpl& owner, IDLogInterface& log, const CRecordsLock::CHeld&)
        : m_owner(owner), m_log(log)
    {
    }

    void SetGroupID(std::uint32_t group);
    void SetIndex(std::uint32_t index);
    // Where ReadRecord starts.
    void SetOffset(std::uint32_t offset);

    // These throw a CHrException when the exchange fails or the phone reports a status.
    Bytes ReadRecord(std::uint32_t length);
    std::uint32_t QuerySize();
    // `content` becomes the whole record.
    void WriteRecord(ByteView content);

    // That of the last reply that arrived.
    std::uint32_t GetPmmStatus() const;
    const char* GetPmmStatusAsString() const;

private:
    template <class Reply>
    void Exchange(Oxv::Communication::CMessageInterface& request, Reply& reply, int site);
    void VerifyReply(bool isGood, HRESULT failure, int site) const;
    CDLogFunctionTrace Trace(const char* operation) const;

    CConnectionClientImpl& m_owner;
    IDLogInterface& m_log;
    std::uint32_t m_group = 0;
    std::uint32_t m_index = 0;
    std::uint32_t m_offset = 0;
    std::uint32_t m_status = 0;
};
