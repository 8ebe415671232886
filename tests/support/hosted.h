// A test with a simulated host, which must have been given everything back when the test is over.
#pragma once

#include "host/host.h"
#include "support/read_record.h"
#include "support/station.h"

#include <gmock/gmock.h>

using Lines = std::vector<std::string>;

// Records as ReadRecord gives them, each after its level: "3 >Name". Those of the stream's own workings are left out.
inline Lines ReadLog(const std::vector<Simulator::CLogEntry>& entries)
{
    Lines lines;
    for (const auto& entry : entries) {
        const std::string record = ReadRecord(entry.bytes);
        if (record.find("Oxv::Communication::") != 1)
            lines.push_back(std::to_string(entry.level) + ' ' + record);
    }
    return lines;
}

class Hosted : public testing::Test {
protected:
    Hosted() { SetErrorInfo(0, nullptr); }
    // Not in TearDown: the members of a derived fixture have to go first.
    ~Hosted() override { EXPECT_TRUE(m_host.HasEverythingBack()); }

    // The frames sent since the last call, as "F1: 0A 01 00": the server, then all from the message id on.
    Lines Sent()
    {
        Lines lines;
        for (const auto& frame : m_host.Connection().TakeSent()) {
            const std::span bytes = frame.bytes;
            EXPECT_EQ(ToHex(bytes.first(3)), "00 00 10");
            EXPECT_EQ(Simulator::NumberAt(frame.bytes, 4, 2), bytes.size() - 6);
            lines.push_back(ToHex(bytes.subspan(3, 1)) + ": " + ToHex(bytes.subspan(9)));
        }
        return lines;
    }

    // The next requests meet these instead of the phone's own answers.
    void Script(std::initializer_list<Simulator::Reply> replies)
    {
        for (const auto& reply : replies)
            m_host.Connection().Script(reply);
    }

    // The phone's own answer, after `action` has run in the middle of the exchange.
    static Simulator::Reply Meanwhile(const std::function<void()>& action)
    {
        return Simulator::Altered([action](Simulator::Bytes&) { action(); });
    }

    static Simulator::Reply AsUsual()
    {
        return Meanwhile([] {});
    }

    Simulator::CHost m_host;
    Simulator::CLedger& m_ledger = m_host.Ledger();
};
