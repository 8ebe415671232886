/*
 * Drives the root object and its features through a fixed sequence of COM calls and reports the
 * first one that fails. Each call goes through Check or Take, which throw a CStop; RunStation
 * catches it and turns it into a CStationRun. Interfaces are held in ComPtr locals, so both a
 * normal return and the unwinding after a CStop release them, in reverse order of their making.
 * SAFEARRAYs have no such owner and are destroyed by hand before the result of their call is
 * checked.
 */
#include "support/station_run.h"

#include <kv_gsmrf_lib.h>

#include <cmath>

using Microsoft::WRL::ComPtr;

namespace {

constexpr LONG kGsm900 = 0;
constexpr LONG kChannel = 37;
constexpr LONG kPowerLevel = 5;

// Ends the run.
struct CStop {
    // The failed call's HRESULT and source text; leftBehind repeats that text when the call failed
    // but did not leave its out-pointer null.
    HRESULT failure;
    std::string call;
    std::string leftBehind;
};

void Check(HRESULT hr, const char* call)
{
    // Success codes other than S_OK, such as S_FALSE, let the run go on.
    if (FAILED(hr))
        throw CStop{hr, call, ""};
}

// What a call hands out through its out-pointer, which a failure must leave null, but for a call whose failed answer
// includes it: the host then releases it. Rubbish goes in, as a careless host leaves it.
template <class Interface, bool isKeptOnFailure = false, class Call>
ComPtr<Interface> Take(const char* call, Call&& make)
{
    // Not null to begin with, so a call that fails without writing to its out-pointer is noticed
    // as well as one that hands out an object.
    auto* out = reinterpret_cast<Interface*>(static_cast<std::uintptr_t>(0xBAD0));
    const HRESULT hr = make(&out);
    // The pointer may still be the rubbish value here, so it is reported and not released.
    if (FAILED(hr) && !isKeptOnFailure)
        throw CStop{hr, call, out != nullptr ? call : ""};
    // The pointer is put in without an AddRef: the reference that the call handed out becomes the
    // ComPtr's own. For a kept result it is therefore released when the throw below unwinds.
    ComPtr<Interface> taken;
    *taken.GetAddressOf() = out;
    if (FAILED(hr))
        throw CStop{hr, call, ""};
    // A call that claims success but hands out null counts as a failure with E_POINTER.
    if (!taken)
        throw CStop{E_POINTER, call, ""};
    return taken;
}

// The expression must name its out-pointer `out`, which is the lambda's parameter. Its source text
// becomes the name of the call, so a failure reads, for example, "root.get_GsmRfControl(out)".
#define TAKE(Interface, expression) Take<Interface>(#expression, [&](Interface** out) { return expression; })
#define TAKE_KEPT(Interface, expression) Take<Interface, true>(#expression, [&](Interface** out) { return expression; })
#define CHECK(expression) Check(expression, #expression)

// Indexes start at 0, and the caller has to destroy the array.
SAFEARRAY* Doubles(std::initializer_list<double> values)
{
    SAFEARRAY* array = SafeArrayCreateVector(VT_R8, 0, static_cast<ULONG>(values.size()));
    LONG i = 0;
    for (double value : values) {
        SafeArrayPutElement(array, &i, &value);
        ++i;
    }
    return array;
}

void UseRfControl(IGsmRf& root)
{
    const auto control = TAKE(IGsmRfControl, root.get_GsmRfControl(out));
    const auto rx = TAKE(IGsmRxParameters, control->CreateRxParameters(out));
    CHECK(rx->put_Band(kGsm900));
    CHECK(rx->put_Channel(kChannel));
    CHECK(rx->put_MonitorChannel(kChannel));
    CHECK(control->WriteRx(rx.Get()));
    const auto rssi = TAKE(IGsmRssi, root.get_GsmRssi(out));
    double dbm = 0;
    CHECK(rssi->ReadRssi(0, &dbm));

    const auto tx = TAKE(IGsmTxParameters, control->CreateTxParameters(out));
    CHECK(tx->put_Band(kGsm900));
    CHECK(tx->put_Channel(kChannel));
    CHECK(tx->put_PowerLevel(kPowerLevel));
    CHECK(control->WriteTx(tx.Get()));
    CHECK(control->SetRfOff());
}

void UseRfInfo(IGsmRf& root)
{
    const auto first = TAKE(IGsmRfInfo, root.get_GsmRfInfo(out));
    // QueryInterface takes the interface id from the type of `out`, so the type named in TAKE
    // decides what is asked for.
    const auto info = TAKE(IGsmRfInfo2, first->QueryInterface(out));
    CHECK(info->Refresh());
    LONG count = 0;
    LONG band = 0;
    CHECK(info->get_BandCount(&count));
    CHECK(info->GetBand(0, &band));
}

void UseMultiSlot(IGsmRf& root)
{
    const auto multiSlot = TAKE(IGsmMultiSlot, root.get_GsmMultiSlot(out));
    const auto bursts = TAKE(IGsmMultiSlotBursts, multiSlot->CreateMultiSlotBursts(out));
    CHECK(bursts->SetBandDefaults(kGsm900));
    CHECK(multiSlot->SendBursts(bursts.Get()));
    const auto burst = TAKE(IGsmMultiSlotBurst, bursts->get_Item(1, out));
    CHECK(multiSlot->Stop());
}

void UseRxSequence(IGsmRf& root)
{
    const auto newest = TAKE(IGsmRf3, root.QueryInterface(out));
    const auto sequence = TAKE(IGsmRxSequence3, newest->get_GsmRxSequence(out));
    const auto parameters = TAKE(IGsmRxSequenceParameters, sequence->CreateRxSequenceParameters(kGsm900, out));
    const auto values = TAKE(IDoubleValues, sequence->Tune(parameters.Get(), out));
    CHECK(sequence->Write(values.Get()));
    // The same parameters are used again, this time with the start and the wait as separate calls.
    CHECK(sequence->StartTune(parameters.Get()));
    const auto waited = TAKE(IDoubleValues, sequence->WaitForTuningResults(1000, out));
    const auto frequencies = TAKE(IDoubleValues, sequence->GetChannelFrequencies(kGsm900, out));
    // Asked for again while the first answer is still held, so two results of the same call are
    // out at once.
    const auto again = TAKE(IDoubleValues, sequence->GetChannelFrequencies(kGsm900, out));
    const auto item = TAKE(IDoubleValue, frequencies->get_Item(1, out));
    // Declared last and so released first, before the collection that it came from.
    const auto walker = TAKE(IUnknown, frequencies->get__NewEnum(out));
}

void UseTxPowerTuning(IGsmRf& root)
{
    const auto newest = TAKE(IGsmRf3, root.QueryInterface(out));
    const auto tuning = TAKE(IGsmTxPowerLevelTuning3, newest->get_GsmTxPowerLevelTuning(out));
    const auto values = TAKE(IDoubleValues, tuning->CreateDoubleValues(kGsm900, 0, 1, out));
    // Adds the pairs 6400 and 0.5, 6401 and 0.6, 6402 and 0.7. The same collection is then both
    // sent and written.
    for (LONG i = 0; i < 3; ++i)
        CHECK(values->Add(6400 + i, 0.5 + 0.1 * i));
    CHECK(tuning->SendCoefficients(values.Get(), kChannel, 0, 1, 1, 5));
    CHECK(tuning->Stop());
    CHECK(tuning->Write(values.Get()));
    const auto stored = TAKE(IDoubleValues, tuning->Read(kGsm900, 0, 1, out));
}

void UseIqTunings(IGsmRf& root)
{
    const auto newest = TAKE(IGsmRf3, root.QueryInterface(out));
    const auto tuning = TAKE(IGsmTxIqTuning, newest->get_GsmTxIqTuning(out));
    const auto settings = TAKE(IGsmTxIqModulatorParams, tuning->CreateModulatorParams(out));
    CHECK(settings->put_AmplitudeDiff(-0.5));
    SAFEARRAY* steps = Doubles({1.0, 1.5});
    LONG vbatDac = 0;
    // The result is kept and checked only after the array is destroyed; CHECK would throw at once
    // and leak the array. This is why the call's name is written out below.
    const HRESULT tuned = tuning->StartTuning(0, 0, 1, 0, &steps, settings.Get(), &vbatDac);
    SafeArrayDestroy(steps);
    Check(tuned, "StartTuning");
    CHECK(tuning->StopTuning());
    CHECK(tuning->WriteModulatorParams(kGsm900, settings.Get()));
    const auto stored = TAKE(IGsmTxIqModulatorParams, tuning->ReadModulatorParams(kGsm900, out));

    const auto self = TAKE(IGsmTxIqSelfTuning2, newest->get_GsmTxIqSelfTuning(out));
    VARIANT_BOOL isSupported = VARIANT_FALSE;
    // Only the call itself is checked: the steps below run whatever the answer is.
    CHECK(self->get_IsSupported(&isSupported));
    const auto parameters = TAKE(IGsmTxIqSelfTuningParameters, self->CreateSelfTuneParameters(kGsm900, out));
    CHECK(parameters->put_PowerLevel(kPowerLevel));
    CHECK(parameters->put_Channel(kChannel));
    // The one call whose failed answer may still carry an object, which is then released like any
    // other.
    const auto result = TAKE_KEPT(IGsmTxIqSelfTuningResult, self->Tune(parameters.Get(), out));
    const auto amplitude = TAKE(IGsmTxIqSelfTuningResultValue, result->get_AmplitudeResult(out));
    const auto read = TAKE(IDoubleValues, self->Read(0, out));
}

void UseDxrTxTuning(IGsmRf& root)
{
    const auto proto = TAKE(IGsmRfProto, root.QueryInterface(out));
    const auto tuning = TAKE(IGsmDxrTxTuning, proto->get_GsmDxrTxTuning(out));
    CHECK(tuning->put_Band(kGsm900));
    const auto measurement = TAKE(IGsmDxrTxTuningParameters, tuning->CreateTxTuningParameters(out));
    const auto readings = TAKE(IGsmDxrTxAdcValues, tuning->MeasureTxAdcValues(measurement.Get(), out));
    const auto results = TAKE(IGsmDxrTxTuningResults, tuning->CreateTxTuningResults(out));
    const auto sweep = TAKE(IGsmDxrAmplPhaseData, tuning->CreateAmplPhaseData(out));
    // A transmitter whose amplitude saturates while its phase turns, and the levels of GSM900 2 dB apart.
    for (int i = 0; i < 32; ++i) {
        // Runs from 0.0 to 3.1. At i = 10 the voltage is 1.0, the amplitude about 4.85 and the
        // phase 0.09; at the end the amplitude is almost 11.5.
        const double voltage = i / 10.0;
        CHECK(sweep->Add(voltage, 11.5 * std::tanh(0.45 * voltage * voltage), 0.05 + 0.04 * voltage * voltage));
    }
    const auto parameters = TAKE(IGsmDxrCalculationParameters, tuning->CreateCalculationParameters(out));
    SAFEARRAY* levels = SafeArrayCreateVector(VT_R8, 0, 23);
    for (LONG j = 0; j < 23; ++j) {
        // From 33 down to -11 for j = 22.
        double level = 33.0 - 2 * j;
        SafeArrayPutElement(levels, &j, &level);
    }
    const HRESULT put = parameters->put_TargetPowerLevels(&levels);
    SafeArrayDestroy(levels);
    Check(put, "put_TargetPowerLevels");
    CHECK(parameters->put_PaMode(1));
    CHECK(parameters->put_FeedbackScale(2.5));
    // Brings together the sweep, the readings and the parameters prepared above; the results
    // object passed last is what WriteTuningTables then gets.
    CHECK(tuning->Calculate(0, sweep.Get(), readings.Get(), parameters.Get(), results.Get()));
    CHECK(tuning->WriteTuningTables(results.Get()));
    const auto common = TAKE(IGsmDxrCommonTxData, tuning->CreateCommonTxData(out));
    CHECK(tuning->WriteCommonTxData(common.Get()));
    CHECK(tuning->ReloadTuningValues());
}

void Work(IClassFactory& factory, IKvSubsystemAccess* access)
{
    // The factory wants a void**, so unlike the QueryInterface calls this one names the interface
    // id itself.
    const auto root = TAKE(IGsmRf, factory.CreateInstance(nullptr, IID_IGsmRf, reinterpret_cast<void**>(out)));
    const auto handOver = TAKE(ISetSubsystemAccess, root->QueryInterface(out));
    // Handed over before any feature is used. The root outlives all the Use functions, and each of
    // them releases its own objects before the next begins.
    CHECK(handOver->SetSubsystemAccess(access));
    UseRfControl(*root.Get());
    UseRfInfo(*root.Get());
    UseMultiSlot(*root.Get());
    UseRxSequence(*root.Get());
    UseTxPowerTuning(*root.Get());
    UseIqTunings(*root.Get());
    UseDxrTxTuning(*root.Get());
}

} // namespace

CStationRun RunStation(IClassFactory& factory, Simulator::CHost& host)
{
    try {
        Work(factory, host.Access());
        return {};
    } catch (const CStop& stop) {
        // Unwinding has already released what the run held, so the host can be examined as soon as
        // this returns. Exceptions other than CStop pass through to the caller.
        return {stop.failure, stop.call, stop.leftBehind};
    }
}

// To be called before RunStation, which does not add the record itself.
void PrepareGenericPhone(Simulator::CHost& host)
{
    host.Phone().Memory().SetRecord({1, 2}, Simulator::Bytes(98));
}
