// Two threads on one object: the second caller starts while the first is held inside a call, and must wait for it.
#include "support/dll.h"
#include "support/dll_heap.h"
#include "support/safe_array.h"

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

// What the second caller did while the first was held.
class CSecondCaller {
public:
    // From inside the first call.
    void Start(std::function<HRESULT()> call)
    {
        m_thread = std::thread([this, call] {
            m_result = call();
            m_done = true;
        });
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

    ComPtr<IGsmTxSequence> TxSequence()
    {
        const auto tuning = Get(As<IGsmRf3>(m_root), &IGsmRf3::get_GsmTxPowerLevelTuning);
        return Get(tuning, &IGsmTxPowerLevelTuning3::CreateTxSequence);
    }
};

TEST_F(Threads, WaitForTheCallUnderWayOnTheSameObject)
{
    using CFirstCall = std::function<HRESULT()>;
    const auto read = std::make_shared<std::vector<double>>();
    const struct {
        const char* what;
        // Gives the first call, having arranged that the second caller starts from inside it.
        std::function<CFirstCall(CSecondCaller& second)> arrange;
        HRESULT first;
        HRESULT second;
        // What the second found, told once both have ended.
        std::function<void()> check = [] {};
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
    };
    for (const auto& [what, arrange, first, second, check] : cases) {
        SCOPED_TRACE(what);
        CSecondCaller caller;
        EXPECT_HR(arrange(caller)(), first);
        EXPECT_TRUE(caller.Waited());
        EXPECT_HR(caller.Result(), second);
        check();
        // A hold that never came must not come later.
        HoldAtRecord("", {});
        DllHeap::During({});
    }
}

} // namespace
