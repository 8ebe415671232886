// A test station at its smallest: it lists the phone's bands, receives, transmits, runs multislot bursts and tunes
// the receiver.
#include "host/host.h"

#include <kv_gsmrf_lib.h>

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

// Each RF chip in turn, as the host tells it; the phone answers as such a chip does. Values are stored only where the
// chip's sequence can store them.
void TuneReceiver(IGsmRf& root, Simulator::CHost& host)
{
    constexpr struct {
        const wchar_t* code;
        const char* name;
        Simulator::ERxLayout layout;
        bool stores;
    } kChips[] = {{L"04", "generic", Simulator::ERxLayout::Standard, true},
                  {L"05", "Morab", Simulator::ERxLayout::Standard, true},
                  {L"06", "Dxr", Simulator::ERxLayout::Dxr, false},
                  {L"07", "Tarvo", Simulator::ERxLayout::Standard, true}};
    constexpr std::pair<LONG, const char*> kRxBands[] = {{6, "GSM850"}, {0, "GSM900"}, {1, "GSM1800"}, {2, "GSM1900"}};

    for (const auto& chip : kChips) {
        host.Product().rfChip = chip.code;
        host.Phone().GsmDsp().RxSequence().SetLayout(chip.layout);
        ComPtr<IGsmRxSequence> sequence;
        Check(root.get_GsmRxSequence(sequence.GetAddressOf()));
        for (const auto& [band, name] : kRxBands) {
            ComPtr<IGsmRxSequenceParameters> parameters;
            ComPtr<IDoubleValues> values;
            Check(sequence->CreateRxSequenceParameters(band, parameters.GetAddressOf()));
            Check(sequence->Tune(parameters.Get(), values.GetAddressOf()));
            if (chip.stores)
                Check(sequence->Write(values.Get()));

            LONG count = 0;
            Check(values->get_Count(&count));
            std::printf("Rx tuning    %-7s %-7s %ld values%s\n", chip.name, name, count, chip.stores ? ", stored" : "");
        }
    }
    host.Product().rfChip = L"04";
    host.Phone().GsmDsp().RxSequence().SetLayout(Simulator::ERxLayout::Standard);
}

void Run(Simulator::CHost& host)
{
    IKvSubsystemAccess* access = host.Access();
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
    TuneReceiver(*root.Get(), host);
    Check(control->SetRfOff());
    std::printf("RF off       RSSI %.2f dBm\n", ReadRssi(*root.Get()));
}

} // namespace

int main()
try {
    Check(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    Simulator::CHost host;
    Run(host);
    CoUninitialize();
    return 0;
} catch (const std::exception& failure) {
    std::fprintf(stderr, "Failed with %s\n", failure.what());
    return 1;
}
