// A test station at its smallest: it lists the phone's bands, receives, transmits and runs multislot bursts, and
// tunes the Tx power.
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

// GSM900 GMSK with the high-power PA: the table's base coefficient, then those of its first power levels.
constexpr LONG kGsm900HighPaBase = 6400;
constexpr double kCoefficients[] = {0.5, 0.6, 0.7, 0.8};
constexpr LONG kTxPowerClass = 5;
constexpr LONG kHighPa = 1;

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
    std::printf("Tx power     GSM900, channel %ld, %zu bursts; DSP feature %s\n", kChannel,
                std::size(kCoefficients) - 1, isSupported ? "on" : "off");

    ComPtr<IDoubleValues> stored;
    Check(tuning->Write(values.Get()));
    Check(tuning->Read(kGsm900, 0, kHighPa, stored.GetAddressOf()));
    std::printf("Stored       base %.4f, levels", kCoefficients[0]);
    for (LONG i = 1; i < std::ssize(kCoefficients); ++i) {
        double difference = 0;
        Check(stored->GetValue(kGsm900HighPaBase + i, &difference));
        std::printf(" +%.4f", difference);
    }
    std::printf("\n");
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
    TuneTxPower(*root.Get());
    Check(control->SetRfOff());
    std::printf("RF off       RSSI %.2f dBm\n", ReadRssi(*root.Get()));
}

} // namespace

int main()
try {
    Check(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    Simulator::CHost host;
    Run(host.Access());
    CoUninitialize();
    return 0;
} catch (const std::exception& failure) {
    std::fprintf(stderr, "Failed with %s\n", failure.what());
    return 1;
}
