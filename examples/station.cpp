// A station's run, as a host author would write it: a phone of each RF chip is taken through what a station does with
// it, the Dxr phone through the Dxr Tx tuning in place of the Tx power level tuning, and the two Tx IQ tunings, which
// work alike whatever the chip, on the generic chip's phone only. The Tx power levels and IQ modulator settings that
// it stores are read back; the Rx values and the Dxr records are not, since no interface reads them. The run ends at
// the first call that fails or value that differs, with the failure's description.
#include "host/host.h"

#include <kv_gsmrf_lib.h>

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <utility>

using Microsoft::WRL::ComPtr;

namespace {

constexpr const char* kBandNames[] = {"GSM900",   "GSM1800",  "GSM1900", "EDGE900",
                                      "EDGE1800", "EDGE1900", "GSM850",  "EDGE850"};
constexpr LONG kGsm900 = 0;
constexpr LONG kChannel = 37;
constexpr LONG kPowerLevel = 5;

// Ends the run with the failure's code and its description.
void Check(HRESULT hr)
{
    if (SUCCEEDED(hr))
        return;
    ComPtr<IErrorInfo> info;
    BSTR description = nullptr;
    if (GetErrorInfo(0, info.GetAddressOf()) == S_OK)
        info->GetDescription(&description);

    char text[1024];
    std::snprintf(text, sizeof text, "0x%08lX %ls", hr, description != nullptr ? description : L"");
    SysFreeString(description);
    throw std::runtime_error(text);
}

// Ends the run when a value read back is not the one stored, within the step in which the phone keeps it.
void CheckReadBack(const char* what, double stored, double read, double step)
{
    if (!(std::fabs(stored - read) <= step / 2)) {
        char text[256];
        std::snprintf(text, sizeof text, "%s was stored as %g but reads back as %g", what, stored, read);
        throw std::runtime_error(text);
    }
}

void ListBands(IGsmRf& root)
{
    ComPtr<IGsmRfInfo> first;
    ComPtr<IGsmRfInfo2> info;
    Check(root.get_GsmRfInfo(first.GetAddressOf()));
    Check(first.CopyTo(info.GetAddressOf()));
    Check(info->Refresh());

    LONG count = 0;
    Check(info->get_BandCount(&count));
    std::printf("  Bands       ");
    for (LONG i = 0; i < count; ++i) {
        LONG band = 0;
        Check(info->GetBand(i, &band));
        std::printf(" %s", kBandNames[band]);
    }

    LONG version = 0;
    Check(info->get_DspVersion(&version));
    std::printf("\n  DSP version  %ld\n", version);
}

double ReadRssi(IGsmRf& root)
{
    ComPtr<IGsmRssi> rssi;
    double dbm = 0;
    Check(root.get_GsmRssi(rssi.GetAddressOf()));
    Check(rssi->ReadRssi(0, &dbm));
    return dbm;
}

void Receive(IGsmRf& root, IGsmRfControl& control)
{
    ComPtr<IGsmRxParameters> rx;
    Check(control.CreateRxParameters(rx.GetAddressOf()));
    Check(rx->put_Band(kGsm900));
    Check(rx->put_Channel(kChannel));
    Check(rx->put_MonitorChannel(kChannel));
    Check(control.WriteRx(rx.Get()));
    std::printf("  Receive      GSM900, channel %ld, RSSI %.2f dBm\n", kChannel, ReadRssi(root));
}

void Transmit(IGsmRfControl& control)
{
    ComPtr<IGsmTxParameters> tx;
    Check(control.CreateTxParameters(tx.GetAddressOf()));
    Check(tx->put_Band(kGsm900));
    Check(tx->put_Channel(kChannel));
    Check(tx->put_PowerLevel(kPowerLevel));
    Check(control.WriteTx(tx.Get()));
    std::printf("  Transmit     GSM900, channel %ld, power level %ld\n", kChannel, kPowerLevel);
}

void SendBursts(IGsmRf& root)
{
    ComPtr<IGsmMultiSlot> multiSlot;
    ComPtr<IGsmMultiSlotBursts> bursts;
    Check(root.get_GsmMultiSlot(multiSlot.GetAddressOf()));
    Check(multiSlot->CreateMultiSlotBursts(bursts.GetAddressOf()));
    Check(bursts->SetBandDefaults(kGsm900));
    Check(multiSlot->SendBursts(bursts.Get()));

    LONG count = 0;
    Check(bursts->get_Count(&count));
    std::printf("  Multislot    GSM900, %ld bursts\n", count);
}

// ---- Dxr Tx tuning

constexpr LONG kDxrPositions = 3; // Low, Mid and High in the band
constexpr LONG kDxrPaModes = 2;

// What a Dxr transmitter gives over its control range: the amplitude saturates, and the phase turns with it.
void SweepDxrTransmitter(IGsmDxrAmplPhaseData& sweep, LONG position)
{
    for (int i = 0; i < 32; ++i) {
        const double voltage = i / 10.0;
        const double amplitude = (11.5 + 0.25 * position) * std::tanh(0.45 * voltage * voltage);
        Check(sweep.Add(voltage, amplitude, 0.05 + 0.04 * voltage * voltage));
    }
}

// The levels of GSM900, 2 dB apart from the highest down.
ComPtr<IGsmDxrCalculationParameters> DxrCalculation(IGsmDxrTxTuning& tuning, LONG paMode)
{
    ComPtr<IGsmDxrCalculationParameters> parameters;
    Check(tuning.CreateCalculationParameters(parameters.GetAddressOf()));
    SAFEARRAY* levels = SafeArrayCreateVector(VT_R8, 0, 23);
    for (LONG j = 0; j < 23; ++j) {
        double level = 33.0 - 2 * j;
        SafeArrayPutElement(levels, &j, &level);
    }
    const HRESULT hr = parameters->put_TargetPowerLevels(&levels);
    SafeArrayDestroy(levels);
    Check(hr);
    Check(parameters->put_PaMode(paMode));
    Check(parameters->put_FeedbackScale(2.5));
    return parameters;
}

void TuneDxrTransmitter(IGsmRf& root)
{
    ComPtr<IGsmRfProto> proto;
    ComPtr<IGsmDxrTxTuning> tuning;
    Check(root.QueryInterface(IID_PPV_ARGS(proto.GetAddressOf())));
    Check(proto->get_GsmDxrTxTuning(tuning.GetAddressOf()));
    Check(tuning->put_Band(kGsm900));

    ComPtr<IGsmDxrTxTuningParameters> measurement;
    ComPtr<IGsmDxrTxAdcValues> readings;
    Check(tuning->CreateTxTuningParameters(measurement.GetAddressOf()));
    Check(tuning->MeasureTxAdcValues(measurement.Get(), readings.GetAddressOf()));

    ComPtr<IGsmDxrTxTuningResults> results;
    Check(tuning->CreateTxTuningResults(results.GetAddressOf()));
    for (LONG position = 0; position < kDxrPositions; ++position) {
        ComPtr<IGsmDxrAmplPhaseData> sweep;
        Check(tuning->CreateAmplPhaseData(sweep.GetAddressOf()));
        SweepDxrTransmitter(*sweep.Get(), position);
        for (LONG paMode = 0; paMode < kDxrPaModes; ++paMode)
            Check(tuning->Calculate(position, sweep.Get(), readings.Get(), DxrCalculation(*tuning.Get(), paMode).Get(),
                                    results.Get()));
    }
    Check(tuning->WriteTuningTables(results.Get()));

    ComPtr<IGsmDxrCommonTxData> common;
    Check(tuning->CreateCommonTxData(common.GetAddressOf()));
    Check(tuning->WriteCommonTxData(common.Get()));
    Check(tuning->ReloadTuningValues());

    ComPtr<IGsmDxrPowerLevels> levels;
    ComPtr<IGsmDxrPowerLevel> top;
    LONG ramp = 0;
    LONG amOffset = 0;
    Check(results->GetPowerLevels(0, 1, levels.GetAddressOf()));
    Check(levels->get_Item(1, top.GetAddressOf()));
    Check(top->get_Ramp(&ramp));
    Check(top->get_AmOffset(&amOffset));
    std::printf("  Dxr Tx       GSM900, %ld positions in %ld PA modes written, top level ramp %ld, AM offset %ld\n",
                kDxrPositions, kDxrPaModes, ramp, amOffset);
}

// ---- Tx power level tuning

// GSM900 GMSK with the high-power PA: the table's base coefficient, then those of its first power levels.
constexpr LONG kGsm900HighPaBase = 6400;
constexpr double kCoefficients[] = {0.5, 0.6, 0.7, 0.8};
constexpr LONG kTxPowerClass = 5;
constexpr LONG kHighPa = 1;
// Read back, the levels come as differences to the base.
constexpr double kCoefficientStep = 1.0 / 1024;

// Has the phone transmit one burst for each level above the base, then stores the levels and reads them back, as
// differences to the base.
void TuneTxPower(IGsmRf& root)
{
    ComPtr<IGsmTxPowerLevelTuning> first;
    ComPtr<IGsmTxPowerLevelTuning3> tuning;
    Check(root.get_GsmTxPowerLevelTuning(first.GetAddressOf()));
    Check(first.CopyTo(tuning.GetAddressOf()));
    VARIANT_BOOL isSupported = VARIANT_FALSE;
    Check(tuning->get_IsFeatureSupported(&isSupported));

    ComPtr<IDoubleValues> values;
    Check(tuning->CreateDoubleValues(kGsm900, 0, kHighPa, values.GetAddressOf()));
    for (LONG i = 0; i < std::ssize(kCoefficients); ++i)
        Check(values->Add(kGsm900HighPaBase + i, kCoefficients[i]));
    Check(tuning->SendCoefficients(values.Get(), kChannel, 0, 1, 1, kTxPowerClass));
    Check(tuning->Stop());
    std::printf("  Tx power     GSM900, channel %ld, %zu bursts; DSP feature %s\n", kChannel,
                std::size(kCoefficients) - 1, isSupported ? "on" : "off");

    ComPtr<IDoubleValues> stored;
    Check(tuning->Write(values.Get()));
    Check(tuning->Read(kGsm900, 0, kHighPa, stored.GetAddressOf()));
    std::printf("  Stored       base %.4f, levels", kCoefficients[0]);
    for (LONG i = 1; i < std::ssize(kCoefficients); ++i) {
        double difference = 0;
        Check(stored->GetValue(kGsm900HighPaBase + i, &difference));
        CheckReadBack("A Tx power level", kCoefficients[i] - kCoefficients[0], difference, kCoefficientStep);
        std::printf(" +%.4f", difference);
    }
    std::printf(", read back\n");
}

// ---- Tx IQ modulator tuning

// Steps the DC I offset of GSM900 by hand, stores a correction and reads it back.
void TuneIqModulator(IGsmRf& root)
{
    ComPtr<IGsmRf2> newer;
    ComPtr<IGsmTxIqTuning> tuning;
    ComPtr<IGsmTxIqModulatorParams> settings;
    Check(root.QueryInterface(IID_PPV_ARGS(newer.GetAddressOf())));
    Check(newer->get_GsmTxIqTuning(tuning.GetAddressOf()));
    Check(tuning->CreateModulatorParams(settings.GetAddressOf()));
    Check(settings->put_AmplitudeDiff(-0.5));
    Check(settings->put_PhaseDiff(91));
    Check(settings->put_DcOffsetQ(-2));

    constexpr LONG kDcOffsetI = 0;
    constexpr LONG kAnswer = 1; // the DSP reports when it has stepped through
    const double steps[] = {1.0, 1.5, 2.0};
    SAFEARRAY* values = SafeArrayCreateVector(VT_R8, 0, std::size(steps));
    for (LONG i = 0; i < std::ssize(steps); ++i)
        SafeArrayPutElement(values, &i, const_cast<double*>(&steps[i]));
    LONG vbatDac = 0;
    const HRESULT tuned = tuning->StartTuning(kDcOffsetI, 0, kAnswer, 0, &values, settings.Get(), &vbatDac);
    SafeArrayDestroy(values);
    Check(tuned);
    Check(tuning->StopTuning());

    Check(settings->put_DcOffsetI(1.5));
    Check(tuning->WriteModulatorParams(kGsm900, settings.Get()));
    ComPtr<IGsmTxIqModulatorParams> stored;
    Check(tuning->ReadModulatorParams(kGsm900, stored.GetAddressOf()));
    double amplitude = 0;
    double phase = 0;
    double dcI = 0;
    double dcQ = 0;
    Check(stored->get_AmplitudeDiff(&amplitude));
    Check(stored->get_PhaseDiff(&phase));
    Check(stored->get_DcOffsetI(&dcI));
    Check(stored->get_DcOffsetQ(&dcQ));
    constexpr double kShown = 0.01;
    CheckReadBack("The IQ amplitude", -0.5, amplitude, kShown);
    CheckReadBack("The IQ phase", 91, phase, kShown);
    CheckReadBack("The IQ DC offset I", 1.5, dcI, kShown);
    CheckReadBack("The IQ DC offset Q", -2, dcQ, kShown);
    std::printf("  IQ by hand   GSM900, VbatDac %ld; stored %.2f dB, %.2f degrees, I %.2f %%, Q %.2f %%\n", vbatDac,
                amplitude, phase, dcI, dcQ);
}

// Has the phone tune GSM900 itself, and reads what GSM900 now has stored.
void SelfTuneIq(IGsmRf& root)
{
    ComPtr<IGsmRf3> newest;
    ComPtr<IGsmTxIqSelfTuning2> tuning;
    Check(root.QueryInterface(IID_PPV_ARGS(newest.GetAddressOf())));
    Check(newest->get_GsmTxIqSelfTuning(tuning.GetAddressOf()));
    VARIANT_BOOL isSupported = VARIANT_FALSE;
    Check(tuning->get_IsSupported(&isSupported));
    if (isSupported == VARIANT_FALSE) {
        std::printf("  IQ by phone  not supported\n");
        return;
    }

    ComPtr<IGsmTxIqSelfTuningParameters> parameters;
    Check(tuning->CreateSelfTuneParameters(kGsm900, parameters.GetAddressOf()));
    Check(parameters->put_PowerLevel(kPowerLevel));
    Check(parameters->put_Channel(kChannel));
    ComPtr<IGsmTxIqSelfTuningResult> result;
    Check(tuning->Tune(parameters.Get(), result.GetAddressOf()));
    ComPtr<IGsmTxIqSelfTuningResultValue> amplitude;
    ComPtr<IGsmTxIqSelfTuningResultValue> phase;
    double db = 0;
    double degrees = 0;
    Check(result->get_AmplitudeResult(amplitude.GetAddressOf()));
    Check(result->get_PhaseResult(phase.GetAddressOf()));
    Check(amplitude->get_Value(&db));
    Check(phase->get_Value(&degrees));

    constexpr LONG kGsm900Gmsk = 0;
    ComPtr<IDoubleValues> stored;
    LONG count = 0;
    Check(tuning->Read(kGsm900Gmsk, stored.GetAddressOf()));
    Check(stored->get_Count(&count));
    std::printf("  IQ by phone  GSM900, found %.2f dB and %.2f degrees; %ld values stored\n", db, degrees, count);
}

void TuneIq(IGsmRf& root)
{
    TuneIqModulator(root);
    SelfTuneIq(root);
}

// ---- Rx tuning sequences

constexpr std::pair<LONG, const char*> kRxBands[] = {{6, "GSM850"}, {0, "GSM900"}, {1, "GSM1800"}, {2, "GSM1900"}};

// Tunes the receiver on each band, and stores what the chip's sequence can store.
void TuneReceiver(IGsmRf& root, bool isStored)
{
    ComPtr<IGsmRxSequence> sequence;
    Check(root.get_GsmRxSequence(sequence.GetAddressOf()));
    std::printf("  Rx tuning   ");
    for (const auto& [band, name] : kRxBands) {
        ComPtr<IGsmRxSequenceParameters> parameters;
        ComPtr<IDoubleValues> values;
        Check(sequence->CreateRxSequenceParameters(band, parameters.GetAddressOf()));
        Check(sequence->Tune(parameters.Get(), values.GetAddressOf()));
        if (isStored)
            Check(sequence->Write(values.Get()));

        LONG count = 0;
        Check(values->get_Count(&count));
        std::printf(" %s %ld", name, count);
    }
    std::printf(" values%s\n", isStored ? ", stored" : "");
}

// ---- The run

struct CRfChip {
    const wchar_t* code; // as the product's information names it
    const char* name;
    Simulator::ERxLayout rxLayout;
    bool storesRx;
    bool hasDxrTx; // in place of the Tx power level tuning
    bool tunesIq;
};

constexpr CRfChip kRfChips[] = {
    {L"04", "generic", Simulator::ERxLayout::Standard, true, false, true},
    {L"05", "MorabPlus", Simulator::ERxLayout::Standard, true, false, false},
    {L"06", "Dxr", Simulator::ERxLayout::Dxr, false, true, false},
    {L"07", "Tarvo", Simulator::ERxLayout::Standard, true, false, false},
};

void Run(IKvSubsystemAccess* access, const CRfChip& chip)
{
    ComPtr<IGsmRf> root;
    ComPtr<ISetSubsystemAccess> handOver;
    Check(CoCreateInstance(CLSID_GsmRf, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(root.GetAddressOf())));
    Check(root.CopyTo(handOver.GetAddressOf()));
    Check(handOver->SetSubsystemAccess(access));

    ComPtr<IGsmRfControl> control;
    Check(root->get_GsmRfControl(control.GetAddressOf()));

    ListBands(*root.Get());
    Receive(*root.Get(), *control.Get());
    Transmit(*control.Get());
    SendBursts(*root.Get());
    TuneReceiver(*root.Get(), chip.storesRx);
    if (chip.hasDxrTx)
        TuneDxrTransmitter(*root.Get());
    else
        TuneTxPower(*root.Get());
    if (chip.tunesIq)
        TuneIq(*root.Get());
    Check(control->SetRfOff());
    std::printf("  RF off       RSSI %.2f dBm\n", ReadRssi(*root.Get()));
}

} // namespace

int main()
try {
    Check(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    for (const CRfChip& chip : kRfChips) {
        Simulator::CHost host;
        host.Product().rfChip = chip.code;
        host.Phone().GsmDsp().RxSequence().SetLayout(chip.rxLayout);
        // A phone leaves the factory with a Tx record for each band; the simulated one starts empty.
        host.Phone().Memory().SetRecord({1, 2}, Simulator::Bytes(98));
        std::printf("Phone with the %s RF chip (%ls)\n", chip.name, chip.code);
        Run(host.Access(), chip);
    }
    CoUninitialize();
    return 0;
} catch (const std::exception& failure) {
    std::fprintf(stderr, "Failed with %s\n", failure.what());
    return 1;
}
