// Every operation that talks to the phone, with each of its exchanges spoiled in turn. Whatever goes wrong, the
// operation reports it, leaves each record as it was or completely written, and works again at the next call.
#include "support/dll.h"

using namespace testing;
using namespace Simulator;

namespace {

class Faults;

struct COperation {
    const char* name;
    // A letter for each request that the operation sends when all goes well; each of them is spoiled in turn. With
    // 'f' the operation then fails; with '-' it goes on, as it is meant to, and succeeds; with 't' it fails, but
    // takes a reply of another transaction, as a wait for results that arrive later does; with 'c' it fails, but takes
    // a reply that lacks only the filler at its end, since all that it reads is there.
    std::string_view exchanges;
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
    void AnnounceNewProduct() { m_host.AnnounceProduct(false, true, false); }
    // A notice of another phone, after which the RF information asks for the DSP version again.
    void AnnounceNewPhone() { m_host.AnnounceProduct(true, false, false); }
    // A notice (its third flag) after which the RF control reads the stored AFC again.
    void AnnounceRereadOfAfc() { m_host.AnnounceProduct(false, false, true); }
    ComPtr<IGsmRfInfo2> m_info = As<IGsmRfInfo2>(Get(m_root, &IGsmRf::get_GsmRfInfo));

    ComPtr<IGsmRxSequence3> m_rxSequence = As<IGsmRxSequence3>(Get(m_root, &IGsmRf::get_GsmRxSequence));
    ComPtr<IGsmRxSequenceParameters> m_rxSequenceParameters;
    ComPtr<IDoubleValues> m_rxValues;
    ComPtr<IGsmTxPowerLevelTuning3> m_txPower =
        As<IGsmTxPowerLevelTuning3>(Get(m_root, &IGsmRf::get_GsmTxPowerLevelTuning));
    ComPtr<IDoubleValues> m_coefficients;
    ComPtr<IGsmTxSequence> m_txSequence = Get(m_txPower, &IGsmTxPowerLevelTuning3::CreateTxSequence);
    ComPtr<IGsmTxIqTuning> m_iq = Get(As<IGsmRf2>(m_root), &IGsmRf2::get_GsmTxIqTuning);
    ComPtr<IGsmTxIqModulatorParams> m_iqSettings = Get(m_iq, &IGsmTxIqTuning::CreateModulatorParams);
    ComPtr<IGsmTxIqSelfTuning2> m_selfTuning = Get(As<IGsmRf3>(m_root), &IGsmRf3::get_GsmTxIqSelfTuning);
    ComPtr<IGsmTxIqSelfTuningParameters> m_selfTuningParameters;
    ComPtr<IGsmDxrTxTuning> m_dxr = Get(As<IGsmRfProto>(m_root), &IGsmRfProto::get_GsmDxrTxTuning);
    ComPtr<IGsmDxrTxTuningParameters> m_dxrMeasurement;
    ComPtr<IGsmDxrTxTuningResults> m_dxrResults;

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

        EXPECT_HR(m_rxSequence->CreateRxSequenceParameters(0, m_rxSequenceParameters.GetAddressOf()), S_OK);
        EXPECT_HR(m_rxSequence->Tune(m_rxSequenceParameters.Get(), m_rxValues.GetAddressOf()), S_OK);

        // GSM900 GMSK with the high-power PA: its base, then two levels.
        EXPECT_HR(m_txPower->CreateDoubleValues(0, 0, 1, m_coefficients.GetAddressOf()), S_OK);
        for (const auto& [id, value] : {std::pair{6400, 0.5}, {6401, 0.625}, {6402, 0.75}})
            EXPECT_HR(m_coefficients->Add(id, value), S_OK);
        m_host.Phone().Memory().SetRecord({1, 2}, Bytes(98, 0x11));
        // A sequence of one burst, with each setting that Send needs.
        for (const auto& [put, value] : {std::pair{&IGsmTxSequence::put_Selection, 0},
                                         {&IGsmTxSequence::put_Band, 0},
                                         {&IGsmTxSequence::put_Edge, 0},
                                         {&IGsmTxSequence::put_RepeatCount, 1},
                                         {&IGsmTxSequence::put_OnCount, 1},
                                         {&IGsmTxSequence::put_OffTime, 0}})
            EXPECT_HR((m_txSequence.Get()->*put)(value), S_OK);
        EXPECT_HR(m_txSequence->put_BaseLevel(0.5), S_OK);
        EXPECT_HR(m_txSequence->Add(37, 0.625, 5, 1), S_OK);
        EXPECT_HR(m_iqSettings->put_AmplitudeDiff(-0.5), S_OK);
        EXPECT_HR(m_selfTuning->CreateSelfTuneParameters(0, m_selfTuningParameters.GetAddressOf()), S_OK);
        EXPECT_HR(m_selfTuningParameters->put_PowerLevel(5), S_OK);
        EXPECT_HR(m_selfTuningParameters->put_Channel(37), S_OK);
        EXPECT_HR(m_dxr->put_Band(0), S_OK);
        m_dxrMeasurement = Get(m_dxr, &IGsmDxrTxTuning::CreateTxTuningParameters);
        m_dxrResults = Get(m_dxr, &IGsmDxrTxTuning::CreateTxTuningResults);
        Sent();
    }
};

const COperation kOperations[] = {
    {"SetRfOff", "f", [](Faults& s) { return s.m_control->SetRfOff(); }},
    {"WriteRx", "ff", [](Faults& s) { return s.m_control->WriteRx(s.m_rx.Get()); }},
    // Without the stored AFC, new settings start from 0, as with a phone that has never been tuned.
    {"CreateRxParameters", "-",
     [](Faults& s) {
         ComPtr<IGsmRxParameters> rx;
         s.AnnounceRereadOfAfc();
         return s.m_control->CreateRxParameters(rx.GetAddressOf());
     }},
    {"WriteTx", "ff", [](Faults& s) { return s.m_control->WriteTx(s.m_tx.Get()); }},
    {"ReadRssi", "f",
     [](Faults& s) {
         double dbm = 0;
         return s.m_rssi->ReadRssi(0, &dbm);
     }},
    {"SendBursts", "ff", [](Faults& s) { return s.m_multiSlot->SendBursts(s.m_bursts.Get()); }},
    {"StopBursts", "f", [](Faults& s) { return s.m_multiSlot->Stop(); }},
    // Refresh keeps a failed version read to itself; the version that it should have delivered tells.
    {"RefreshRfInfo", "f",
     [](Faults& s) {
         LONG version = 0;
         s.AnnounceNewPhone();
         const HRESULT refreshed = s.m_info->Refresh();
         return FAILED(refreshed) ? refreshed : s.m_info->get_DspVersion(&version);
     }},
    {"TuneRx", "ff",
     [](Faults& s) {
         ComPtr<IDoubleValues> values;
         return s.m_rxSequence->Tune(s.m_rxSequenceParameters.Get(), values.GetAddressOf());
     }},
    {"ChannelFrequencies", "f",
     [](Faults& s) {
         ComPtr<IDoubleValues> frequencies;
         // A product notice empties the cache, so that the channels are asked for again.
         s.AnnounceNewProduct();
         return s.m_rxSequence->GetChannelFrequencies(0, frequencies.GetAddressOf());
     }},
    {"StartAndWaitRx", "ft",
     [](Faults& s) {
         ComPtr<IDoubleValues> values;
         const HRESULT started = s.m_rxSequence->StartTune(s.m_rxSequenceParameters.Get());
         return FAILED(started) ? started : s.m_rxSequence->WaitForTuningResults(15000, values.GetAddressOf());
     }},
    {"WriteRxValues", "ffffff", [](Faults& s) { return s.m_rxSequence->Write(s.m_rxValues.Get()); }},
    {"WriteSignedRxValues", "ffffff", [](Faults& s) { return s.m_rxSequence->WriteSigned(s.m_rxValues.Get()); }},
    {"WriteTxPower", "fff", [](Faults& s) { return s.m_txPower->Write(s.m_coefficients.Get()); }},
    {"ReadTxPower", "ff",
     [](Faults& s) {
         ComPtr<IDoubleValues> stored;
         return s.m_txPower->Read(0, 0, 1, stored.GetAddressOf());
     }},
    {"SendTxSequence", "-f", [](Faults& s) { return s.m_txPower->Send(s.m_txSequence.Get()); }},
    {"SendCoefficients", "-f",
     [](Faults& s) { return s.m_txPower->SendCoefficients(s.m_coefficients.Get(), 37, 0, 1, 1, 5); }},
    {"SendCoefficients2", "-f",
     [](Faults& s) { return s.m_txPower->SendCoefficients2(s.m_coefficients.Get(), 37, 0, 1, 1, 5, 0); }},
    {"StopTxPower", "f", [](Faults& s) { return s.m_txPower->Stop(); }},
    {"FeatureQuery", "f",
     [](Faults& s) {
         VARIANT_BOOL isSupported = VARIANT_FALSE;
         return s.m_txPower->get_IsFeatureSupported(&isSupported);
     }},
    {"WriteIq", "ffff", [](Faults& s) { return s.m_iq->WriteModulatorParams(0, s.m_iqSettings.Get()); }},
    {"ReadIq", "ff",
     [](Faults& s) {
         ComPtr<IGsmTxIqModulatorParams> stored;
         return s.m_iq->ReadModulatorParams(0, stored.GetAddressOf());
     }},
    // It stops the RF first, and goes on whether or not the phone confirms that.
    {"StartIqTuning", "-f",
     [](Faults& s) {
         constexpr LONG kDcOffsetI = 0;
         constexpr LONG kAnswer = 1; // the DSP reports when it has stepped through
         const double steps[] = {1.0, 1.5};
         SAFEARRAY* values = SafeArrayCreateVector(VT_R8, 0, std::size(steps));
         for (LONG i = 0; i < std::ssize(steps); ++i)
             SafeArrayPutElement(values, &i, const_cast<double*>(&steps[i]));
         LONG vbatDac = 0;
         const HRESULT hr = s.m_iq->StartTuning(kDcOffsetI, 0, kAnswer, 0, &values, s.m_iqSettings.Get(), &vbatDac);
         SafeArrayDestroy(values);
         return hr;
     }},
    {"StopIqTuning", "f", [](Faults& s) { return s.m_iq->StopTuning(); }},
    {"SelfTuningQuery", "c",
     [](Faults& s) {
         VARIANT_BOOL isSupported = VARIANT_FALSE;
         return s.m_selfTuning->get_IsSupported(&isSupported);
     }},
    {"SelfTuneIq", "ff",
     [](Faults& s) {
         ComPtr<IGsmTxIqSelfTuningResult> result;
         return s.m_selfTuning->Tune(s.m_selfTuningParameters.Get(), result.GetAddressOf());
     }},
    {"ReadSelfTunedIq", "ff",
     [](Faults& s) {
         ComPtr<IDoubleValues> stored;
         return s.m_selfTuning->Read(0, stored.GetAddressOf());
     }},
    {"MeasureDxrAdc", "f",
     [](Faults& s) {
         ComPtr<IGsmDxrTxAdcValues> readings;
         const HRESULT band = s.m_dxr->put_Band(0);
         return FAILED(band) ? band : s.m_dxr->MeasureTxAdcValues(s.m_dxrMeasurement.Get(), readings.GetAddressOf());
     }},
    {"WriteDxrTables", "fff", [](Faults& s) { return s.m_dxr->WriteTuningTables(s.m_dxrResults.Get()); }},
    {"WriteDxrCommon", "f",
     [](Faults& s) {
         ComPtr<IGsmDxrCommonTxData> common;
         const HRESULT made = s.m_dxr->CreateCommonTxData(common.GetAddressOf());
         return FAILED(made) ? made : s.m_dxr->WriteCommonTxData(common.Get());
     }},
    {"ReloadDxr", "f", [](Faults& s) { return s.m_dxr->ReloadTuningValues(); }},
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
    // The first call may find out what later ones know already, as the records' numbering.
    ASSERT_HR(operation.call(*this), S_OK);
    Sent();
    ASSERT_HR(operation.call(*this), S_OK);
    ASSERT_EQ(Sent().size(), operation.exchanges.size()) << "the table is out of date";

    const Records before = m_host.Phone().Memory().GetRecords();
    for (std::size_t i = 0; i < exchange; ++i)
        Script({AsUsual()});
    Script({kFaults[fault].reply});
    SetErrorInfo(0, nullptr);
    const char expected = operation.exchanges[exchange];
    const std::string_view faultName = kFaults[fault].name;
    if (expected == '-' || (expected == 't' && faultName == "WrongTransaction") ||
        (expected == 'c' && faultName == "CutReply")) {
        EXPECT_HR(operation.call(*this), S_OK);
        EXPECT_EQ(Sent().size(), operation.exchanges.size());
    } else {
        const HRESULT hr = operation.call(*this);
        EXPECT_TRUE(FAILED(hr));
        // The Dxr measurement gives a bare E_FAIL for a reply that it cannot read.
        if (kFaults[fault].isDescribed && hr != E_FAIL) {
            EXPECT_THAT(Description(), Not(IsEmpty()));
        }
        EXPECT_EQ(Sent().size(), exchange + 1) << "an operation goes no further than its first failure";
    }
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
        for (std::size_t exchange = 0; exchange < operation.exchanges.size(); ++exchange) {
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
