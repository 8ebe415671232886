// A test station at its smallest: it lists the phone's bands, receives, transmits, runs multislot bursts and tunes the
// Tx IQ modulator.
#include "host/host.h"

#include <kv_gsmrf_lib.h>

#include <cstdio>
#include <stdexcept>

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

void ListBands(IGsmRf& root)
{
    ComPtr<IGsmRfInfo> first;
    ComPtr<IGsmRfInfo2> info;
    Check(root.get_GsmRfInfo(first.GetAddressOf()));
    Check(first.CopyTo(info.GetAddressOf()));
    Check(info->Refresh());

    LONG count = 0;
    Check(info->get_BandCount(&count));
    std::printf("Bands       ");
    for (LONG i = 0; i < count; ++i) {
        LONG band = 0;
        Check(info->GetBand(i, &band));
        std::printf(" %s", kBandNames[band]);
    }

    LONG version = 0;
    Check(info->get_DspVersion(&version));
    std::printf("\nDSP version  %ld\n", version);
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
    std::printf("Receive      GSM900, channel %ld, RSSI %.2f dBm\n", kChannel, ReadRssi(root));
}

void Transmit(IGsmRfControl& control)
{
    ComPtr<IGsmTxParameters> tx;
    Check(control.CreateTxParameters(tx.GetAddressOf()));
    Check(tx->put_Band(kGsm900));
    Check(tx->put_Channel(kChannel));
    Check(tx->put_PowerLevel(kPowerLevel));
    Check(control.WriteTx(tx.Get()));
    std::printf("Transmit     GSM900, channel %ld, power level %ld\n", kChannel, kPowerLevel);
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
    std::printf("Multislot    GSM900, %ld bursts\n", count);
}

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
    std::printf("IQ by hand   GSM900, VbatDac %ld; stored %.2f dB, %.2f degrees, I %.2f %%, Q %.2f %%\n", vbatDac,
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
        std::printf("IQ by phone  not supported\n");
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
    std::printf("IQ by phone  GSM900, found %.2f dB and %.2f degrees; %ld values stored\n", db, degrees, count);
}

void TuneIq(IGsmRf& root)
{
    TuneIqModulator(root);
    SelfTuneIq(root);
}

void Run(IKvSubsystemAccess* access)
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
    TuneIq(*root.Get());
    Check(control->SetRfOff());
    std::printf("RF off       RSSI %.2f dBm\n", ReadRssi(*root.Get()));
}

} // namespace

int main()
try {
    Check(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    Simulator::CHost host;
    // A phone leaves the factory with a Tx record for each band; the simulated one starts empty.
    host.Phone().Memory().SetRecord({1, 2}, Simulator::Bytes(98));
    Run(host.Access());
    CoUninitialize();
    return 0;
} catch (const std::exception& failure) {
    std::fprintf(stderr, "Failed with %s\n", failure.what());
    return 1;
}
