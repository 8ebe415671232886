// Every operation that talks to the phone, with each of its exchanges spoiled in turn. Whatever goes wrong, the
// operation reports it, leaves each record as it was or completely written, and works again at the next call.
#include "support/dll.h"

using namespace testing;
using namespace Simulator;

namespace {

class Faults;

struct COperation {
    const char* name;
    // How many requests the operation sends when all goes well; each of them is spoiled in turn.
    std::size_t exchanges;
    HRESULT (*call)(Faults& station);
};

struct CFault {
    const char* name;
    Reply reply;
    // The link's own failures come without a description: the time-out is the link's status, passed on as it is.
    bool isDescribed;
};

void SetLength(Bytes& frame)
{
    const std::size_t length = frame.size() - 6;
    frame[4] = static_cast<std::uint8_t>(length >> 8);
    frame[5] = static_cast<std::uint8_t>(length);
}

const CFault kFaults[] = {
    {"Silence", Silence(), false},
    {"Refusal", Refusal(ERefusal::NotReachable), true},
    {"WrongTransaction", Altered([](Bytes& frame) { frame[8] ^= 0x5A; }), true},
    // One byte short, and consistent with it: a reply that only lacks its end.
    {"CutReply", Altered([](Bytes& frame) {
         frame.pop_back();
         SetLength(frame);
     }),
     true},
};

class Faults : public WithRoot, public WithParamInterface<std::tuple<COperation, std::size_t, std::size_t>> {
public:
    ComPtr<IGsmRfControl> m_control = Get(m_root, &IGsmRf::get_GsmRfControl);
    ComPtr<IGsmRssi> m_rssi = Get(m_root, &IGsmRf::get_GsmRssi);
    ComPtr<IGsmMultiSlot> m_multiSlot = Get(m_root, &IGsmRf::get_GsmMultiSlot);
    ComPtr<IGsmRxParameters> m_rx = Get(m_control, &IGsmRfControl::CreateRxParameters);
    ComPtr<IGsmTxParameters> m_tx = Get(m_control, &IGsmRfControl::CreateTxParameters);
    ComPtr<IGsmMultiSlotBursts> m_bursts = Get(m_multiSlot, &IGsmMultiSlot::CreateMultiSlotBursts);

protected:
    Faults()
    {
        EXPECT_HR(m_rx->put_Band(0), S_OK);
        EXPECT_HR(m_rx->put_Channel(37), S_OK);
        EXPECT_HR(m_rx->put_MonitorChannel(37), S_OK);
        EXPECT_HR(m_tx->put_Band(1), S_OK);
        EXPECT_HR(m_tx->put_Channel(700), S_OK);
        EXPECT_HR(m_tx->put_PowerLevel(5), S_OK);
        EXPECT_HR(m_bursts->SetBandDefaults(0), S_OK);
        Sent();
    }
};

const COperation kOperations[] = {
    {"SetRfOff", 1, [](Faults& s) { return s.m_control->SetRfOff(); }},
    {"WriteRx", 2, [](Faults& s) { return s.m_control->WriteRx(s.m_rx.Get()); }},
    {"WriteTx", 2, [](Faults& s) { return s.m_control->WriteTx(s.m_tx.Get()); }},
    {"ReadRssi", 1,
     [](Faults& s) {
         double dbm = 0;
         return s.m_rssi->ReadRssi(0, &dbm);
     }},
    {"SendBursts", 2, [](Faults& s) { return s.m_multiSlot->SendBursts(s.m_bursts.Get()); }},
    {"StopBursts", 1, [](Faults& s) { return s.m_multiSlot->Stop(); }},
};

void PrintTo(const COperation& operation, std::ostream* out)
{
    *out << operation.name;
}

std::wstring Description()
{
    ComPtr<IErrorInfo> info;
    BSTR description = nullptr;
    if (GetErrorInfo(0, info.GetAddressOf()) == S_OK)
        info->GetDescription(&description);
    std::wstring text(description != nullptr ? description : L"");
    SysFreeString(description);
    return text;
}

TEST_P(Faults, AreReportedAndLeaveNothingHalfDone)
{
    const auto& [operation, exchange, fault] = GetParam();
    ASSERT_HR(operation.call(*this), S_OK);
    ASSERT_EQ(Sent().size(), operation.exchanges) << "the table is out of date";

    const Records before = m_host.Phone().Memory().GetRecords();
    for (std::size_t i = 0; i < exchange; ++i)
        Script({AsUsual()});
    Script({kFaults[fault].reply});
    SetErrorInfo(0, nullptr);
    EXPECT_TRUE(FAILED(operation.call(*this)));
    if (kFaults[fault].isDescribed) {
        EXPECT_THAT(Description(), Not(IsEmpty()));
    }
    EXPECT_EQ(Sent().size(), exchange + 1) << "an operation goes no further than its first failure";
    const Records during = m_host.Phone().Memory().GetRecords();

    EXPECT_HR(operation.call(*this), S_OK);
    const Records after = m_host.Phone().Memory().GetRecords();
    for (const auto& [address, content] : during) {
        const bool isAsBefore = before.contains(address) && before.at(address) == content;
        EXPECT_TRUE(isAsBefore || after.at(address) == content) << "record " << address.index << " is half written";
    }
}

std::vector<std::tuple<COperation, std::size_t, std::size_t>> EveryExchange()
{
    std::vector<std::tuple<COperation, std::size_t, std::size_t>> cases;
    for (const COperation& operation : kOperations) {
        for (std::size_t exchange = 0; exchange < operation.exchanges; ++exchange) {
            for (std::size_t fault = 0; fault < std::size(kFaults); ++fault)
                cases.emplace_back(operation, exchange, fault);
        }
    }
    return cases;
}

std::string NameOf(const TestParamInfo<Faults::ParamType>& test)
{
    const auto& [operation, exchange, fault] = test.param;
    return std::string(operation.name) + '_' + std::to_string(exchange + 1) + '_' + kFaults[fault].name;
}

INSTANTIATE_TEST_SUITE_P(AtEveryExchange, Faults, ValuesIn(EveryExchange()), NameOf);

} // namespace
