// Two threads on one object: the second caller starts while the first is held inside a call, and must wait for it.
// Each lock is tried from both sides: held while it reads, with a writer coming, and held while it writes, with a
// reader coming. Where a part must not be held across a call, the second caller must get through meanwhile.
#include "feature_gsmtxpowerleveltuning/values.h"
#include "support/dll.h"
#include "support/dll_heap.h"
#include "support/safe_array.h"
#include "support/watchdog.h"

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

using namespace testing;
using namespace Simulator;

namespace {

// Band 1's channels in an Rx tuning request start so: the tunings, the band, its channel and monitor channel.
constexpr const char* kBandOneRequest = "00 80 00 01 02 BC 02 BC";

// Long enough for a caller that need not wait to have finished.
constexpr DWORD kTimeToBreakIn = 100; // ms
// How long the first call is held at most for a second caller that must get through, however busy the machine.
constexpr int kMostTimesToBreakIn = 100;

// What the second caller did while the first was held.
class CSecondCaller {
public:
    // A second caller that must not wait is awaited, for as long as the watchdog allows.
    explicit CSecondCaller(bool waits) : m_waits(waits) {}

    // From inside the first call.
    void Start(std::function<HRESULT()> call)
    {
        m_thread = std::thread([this, call] {
            m_result = call();
            m_done = true;
        });
        for (int i = 0; i < (m_waits ? 1 : kMostTimesToBreakIn) && !m_done; ++i)
            Sleep(kTimeToBreakIn);
        m_doneWhileHeld = m_done;
    }

    // Whether it waited for the first call to end; and what it got.
    bool Waited()
    {
        if (m_thread.joinable())
            m_thread.join();
        return !m_doneWhileHeld;
    }
    HRESULT Result() const { return m_result; }

private:
    const bool m_waits;
    std::thread m_thread;
    std::atomic<bool> m_done = false;
    bool m_doneWhileHeld = true;
    HRESULT m_result = E_UNEXPECTED;
};

class Threads : public WithRoot {
protected:
    Threads() { DllHeap::Watch("kv_gsmrf_impl.dll"); }

    // The first call is held at its first log record that holds `text`, in either log; an empty `hold` holds none. The
    // log is switched off for the second caller, which would otherwise wait for the log that the first is writing.
    void HoldAtRecord(const char* text, const std::function<void()>& hold)
    {
        SwitchLogOn();
        m_host.Log().Settings() = {3, 0x20};
        const auto logOffThenHold = [this, hold] {
            FindJournal()->Settings() = m_host.Log().Settings() = {-1, 0};
            hold();
        };
        FindJournal()->During(text, hold ? logOffThenHold : std::function<void()>());
        m_host.Log().During(text, hold ? logOffThenHold : std::function<void()>());
    }

    ComPtr<IGsmRxSequence> RxSequence() { return Get(m_root, &IGsmRf::get_GsmRxSequence); }
    ComPtr<IGsmRfControl> RfControl() { return Get(m_root, &IGsmRf::get_GsmRfControl); }
    ComPtr<IGsmTxPowerLevelTuning3> TxPowerTuning()
    {
        return Get(As<IGsmRf3>(m_root), &IGsmRf3::get_GsmTxPowerLevelTuning);
    }

    ComPtr<IGsmTxSequence> TxSequence() { return Get(TxPowerTuning(), &IGsmTxPowerLevelTuning3::CreateTxSequence); }

    // The RF control, and Rx parameters of band 6 of its making with every other setting 1.
    std::pair<ComPtr<IGsmRfControl>, ComPtr<IGsmRxParameters>> RxParameters()
    {
        const auto control = RfControl();
        const auto rx = Get(control, &IGsmRfControl::CreateRxParameters);
        for (const auto put :
             {&IGsmRxParameters::put_Band, &IGsmRxParameters::put_Channel, &IGsmRxParameters::put_MonitorChannel,
              &IGsmRxParameters::put_Agc, &IGsmRxParameters::put_OperationMode})
            EXPECT_HR((rx.Get()->*put)(put == &IGsmRxParameters::put_Band ? 6 : 1), S_OK);
        Sent();
        return {control, rx};
    }

    // A set of band 0, and the frames that a tuning of it sends when nothing meanwhile changes it.
    std::pair<ComPtr<IGsmRxSequenceParameters>, Lines> TunedSet(const ComPtr<IGsmRxSequence>& sequence)
    {
        ComPtr<IGsmRxSequenceParameters> parameters;
        EXPECT_HR(sequence->CreateRxSequenceParameters(0, parameters.GetAddressOf()), S_OK);
        ComPtr<IDoubleValues> values;
        EXPECT_HR(sequence->Tune(parameters.Get(), values.GetAddressOf()), S_OK);
        return {parameters, Sent()};
    }
};

TEST_F(Threads, WaitForTheCallUnderWayOnTheSameObject)
{
    using CFirstCall = std::function<HRESULT()>;
    const auto read = std::make_shared<std::vector<double>>();
    const auto sent = std::make_shared<Lines>();
    const auto rxChannel = std::make_shared<LONG>();
    const struct {
        const char* what;
        // Gives the first call, having arranged that the second caller starts from inside it.
        std::function<CFirstCall(CSecondCaller& second)> arrange;
        HRESULT first;
        HRESULT second;
        // What the second found, told once both have ended.
        std::function<void()> check = [] {};
        // Whether the second must wait for the first; otherwise it must end while the first is held.
        bool waits = true;
    } cases[] = {
        {"a value collection emptied while it is read",
         [this](CSecondCaller& second) {
             Script({Answer(Hex("23 00 03 00 00 00 00 00 00 00 00 00 00 00 00 00 01 00 7C 03 CF"))});
             ComPtr<IDoubleValues> values;
             EXPECT_HR(RxSequence()->GetChannelFrequencies(0, values.GetAddressOf()), S_OK);
             HoldAtRecord("::Clear", [&second, values] {
                 second.Start([values] {
                     ComPtr<IDoubleValue> item;
                     return values->get_Item(1, item.GetAddressOf());
                 });
             });
             return CFirstCall([values] { return values->Clear(); });
         },
         S_OK, E_FAIL},
        {"a sequence's selection changed while a burst is added",
         [this](CSecondCaller& second) {
             const auto sequence = TxSequence();
             EXPECT_HR(sequence->put_Selection(0), S_OK);
             HoldAtRecord("CGsmTxSequence::Add",
                          [&second, sequence] { second.Start([sequence] { return sequence->put_Selection(1); }); });
             return CFirstCall([sequence] { return sequence->Add(37, 0.5, 5, 1); });
         },
         S_OK, HRESULT(0x84060314)},
        {"a Dxr list written while it is read",
         [this, read](CSecondCaller& second) {
             const auto tuning = Get(As<IGsmRfProto>(m_root), &IGsmRfProto::get_GsmDxrTxTuning);
             EXPECT_HR(tuning->put_Band(6), S_OK);
             const auto calculation = Get(tuning, &IGsmDxrTxTuning::CreateCalculationParameters);
             CArray before(VT_R8, std::vector<double>{1, 2});
             EXPECT_HR(calculation->put_TargetPowerLevels(&before), S_OK);
             DllHeap::During([&second, calculation, read] {
                 second.Start([calculation, read] {
                     SAFEARRAY* levels = nullptr;
                     const HRESULT hr = calculation->get_TargetPowerLevels(&levels);
                     *read = TakeArray<double>(levels);
                     return hr;
                 });
             });
             return CFirstCall([calculation] {
                 CArray after(VT_R8, std::vector<double>{3, 4, 5});
                 return calculation->put_TargetPowerLevels(&after);
             });
         },
         S_OK, S_OK, [read] { EXPECT_THAT(*read, ElementsAre(3, 4, 5)); }},
        {"an Rx group's band changed while a tuning reads the groups",
         [this](CSecondCaller& second) {
             const auto sequence = RxSequence();
             ComPtr<IGsmRxSequenceParameters> parameters;
             EXPECT_HR(sequence->CreateRxSequenceParameters(0, parameters.GetAddressOf()), S_OK);
             const auto rx = Get(parameters, &IGsmRxSequenceParameters::get_RxParameters);
             HoldAtRecord("CGsmRxSeqParameters::SetDefaultValues", [&second, sequence, parameters] {
                 second.Start([sequence, parameters] {
                     ComPtr<IDoubleValues> values;
                     return sequence->Tune(parameters.Get(), values.GetAddressOf());
                 });
             });
             return CFirstCall([rx] { return rx->put_Band(1); });
         },
         S_OK, S_OK, [this] { EXPECT_THAT(Sent(), Contains(HasSubstr(kBandOneRequest))); }},
        {"a tuning's read of the groups while the Rx group's band is changed",
         [this, sent](CSecondCaller& second) {
             const auto sequence = RxSequence();
             const auto [parameters, plain] = TunedSet(sequence);
             *sent = plain;
             const auto rx = Get(parameters, &IGsmRxSequenceParameters::get_RxParameters);
             // Once it has read the Rx group, and before the others.
             HoldAtRecord("get_SnrParameters", [&second, rx] { second.Start([rx] { return rx->put_Band(1); }); });
             return CFirstCall([sequence, parameters] {
                 ComPtr<IDoubleValues> values;
                 return sequence->Tune(parameters.Get(), values.GetAddressOf());
             });
         },
         S_OK, S_OK, [this, sent] { EXPECT_EQ(Sent(), *sent) << "the frames of band 0 alone"; }},
        {"the RF control's request built while its Rx parameters are changed",
         [this](CSecondCaller& second) {
             const auto [control, rx] = RxParameters();
             HoldAtRecord("::put_Channel", [&second, control, rx] {
                 second.Start([control, rx] { return control->WriteRx(rx.Get()); });
             });
             return CFirstCall([rx] { return rx->put_Channel(0x0708); });
         },
         S_OK, S_OK, [this] { EXPECT_THAT(Sent(), Contains(StartsWith("F1: 11 00 06 07 08 00 01"))); }},
        {"Rx parameters changed while the RF control builds its request of them",
         [this, rxChannel](CSecondCaller& second) {
             const auto [control, rx] = RxParameters();
             // The settings are read whole before the radio is stopped; the AGC's read is traced when the request
             // takes it, after the stop, when nothing of the settings is held: the change need not wait, and the
             // request has the settings as they were read.
             HoldAtRecord("CGsmRxParameters::get_Agc", [&second, rx, rxChannel] {
                 second.Start([rx, rxChannel] {
                     const HRESULT hr = rx->put_Channel(0x0708);
                     *rxChannel = Get(rx, &IGsmRxParameters::get_Channel);
                     return hr;
                 });
             });
             return CFirstCall([control, rx] { return control->WriteRx(rx.Get()); });
         },
         S_OK, S_OK,
         [this, rxChannel] {
             EXPECT_THAT(Sent(), Contains(StartsWith("F1: 11 00 06 00 01 00 01")));
             EXPECT_EQ(*rxChannel, 0x0708);
         },
         false},
        {"a setter of one field while another is written",
         [this](CSecondCaller& second) {
             const auto tuning = Get(As<IGsmRfProto>(m_root), &IGsmRfProto::get_GsmDxrTxTuning);
             EXPECT_HR(tuning->put_Band(6), S_OK);
             const auto calculation = Get(tuning, &IGsmDxrTxTuning::CreateCalculationParameters);
             DllHeap::During([&second, calculation] {
                 second.Start([calculation] { return calculation->put_PaModeSwitchLevel(7); });
             });
             return CFirstCall([calculation] {
                 CArray levels(VT_R8, std::vector<double>{3, 4, 5});
                 return calculation->put_TargetPowerLevels(&levels);
             });
         },
         S_OK, S_OK},
        {"the permanent memory read by another feature while values for it are gathered",
         [this](CSecondCaller& second) {
             m_host.Phone().Memory().SetRecord({1, 28}, Hex("30 D4 CF 2C 40 00 40 FD 0B 49 EE FF 01 02 03 04"));
             const auto tuning = TxPowerTuning();
             const auto selfTuning = Get(As<IGsmRf3>(m_root), &IGsmRf3::get_GsmTxIqSelfTuning);
             // The memory reads the identifiers of the values that the tuning has made of the host's.
             HoldAtRecord("::get_Identifier", [&second, selfTuning] {
                 second.Start([selfTuning] {
                     ComPtr<IDoubleValues> values;
                     return selfTuning->Read(6, values.GetAddressOf());
                 });
             });
             return CFirstCall([tuning] {
                 CHostValues values({{6101, 0}});
                 return tuning->Write(&values);
             });
         },
         S_OK, S_OK, [] {}, false},
    };
    for (const auto& [what, arrange, first, second, check, waits] : cases) {
        SCOPED_TRACE(what);
        const CWatchdog watchdog(std::chrono::seconds(60), std::string("The row \"") + what + "\"");
        CSecondCaller caller(waits);
        EXPECT_HR(arrange(caller)(), first);
        EXPECT_EQ(caller.Waited(), waits);
        EXPECT_HR(caller.Result(), second);
        check();
        // A hold that never came must not come later.
        HoldAtRecord("", {});
        DllHeap::During({});
    }
}

} // namespace
