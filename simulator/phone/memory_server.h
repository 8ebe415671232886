// The phone's permanent memory, and the server that reads and writes its records.
#pragma once

#include "phone/frames.h"

#include <map>
#include <mutex>

namespace Simulator {

struct CRecordAddress {
    std::uint32_t group;
    std::uint32_t index;

    auto operator<=>(const CRecordAddress&) const = default;
};

using Records = std::map<CRecordAddress, Bytes>;

class CMemoryServer {
public:
    static constexpr std::uint8_t kResource = 35;

    // The reply that tells a status and nothing more.
    static Bytes StatusReply(const Bytes& request, std::uint8_t status);

    Bytes Answer(const Bytes& request);

    Records GetRecords() const;
    void SetRecord(CRecordAddress address, Bytes content);

private:
    Bytes Write(const Bytes& request);
    Bytes Read(const Bytes& request) const;
    Bytes TellSize(const Bytes& request) const;

    mutable std::mutex m_mutex;
    Records m_records;
};

} // namespace Simulator
