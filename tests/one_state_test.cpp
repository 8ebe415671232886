// Each operation that calls out, to the host or to the phone, against a change of what it reads made at each of its
// calls out in turn: from inside that call, as a host does that calls back or pumps messages meanwhile, and from a
// second thread while the first is held there; and from a second thread at each of its log records, which may come
// between any two of its steps. What the operation sends, stores and reports must be what it would be with the change
// made wholly before it or wholly after it (after, where the change comes at a call out: an operation takes what it
// reads before its first), and the root must still make each feature once.
// And at each call out, a call back into another feature while a second thread is inside that feature, waiting for
// what the operation holds perhaps: the call back goes through or is refused at once, never waits, and the operation
// reports and sends what it would with both made wholly before it or wholly after it (before, where the other feature
// changes what the phone answers, as a radio switched on meanwhile).
#include "support/dll.h"
#include "support/watchdog.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

using namespace testing;
using namespace Simulator;

namespace {

// Long enough for a change that need not wait for a lock to have ended.
constexpr auto kTimeToBreakIn = std::chrono::milliseconds(100);

using Texts = std::vector<std::string>;

// A row's objects, made on one root, and what is done with them.
struct CScene {
    // The operation under test. What it reports and hands out, as text.
    std::function<Texts()> outer;
    // What changes what the outer operation reads.
    std::function<void()> change;
    // Read once both have ended, for what neither reports itself.
    std::function<Texts()> afterwards = [] { return Texts{}; };
};

using Prepare = std::function<CScene(const ComPtr<IGsmRf>& root, CHost& host)>;

// All that one run shows.
struct COutcome {
    Texts reported;
    std::map<std::wstring, Lines> sent; // by stream, the change's own streams left out
    Texts afterwards;

    bool operator==(const COutcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const COutcome& outcome)
{
    out << "reported:";
    for (const auto& text : outcome.reported)
        out << ' ' << text;
    for (const auto& [stream, lines] : outcome.sent) {
        out << "\n  " << std::string(stream.begin(), stream.end()) << ':';
        for (const auto& line : lines)
            out << "\n    " << line;
    }
    out << "\n  afterwards:";
    for (const auto& text : outcome.afterwards)
        out << ' ' << text;
    return out;
}

std::string Code(HRESULT hr)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08lX", static_cast<unsigned long>(hr));
    return text;
}

std::string ValuesText(IDoubleValues* values)
{
    std::string text;
    ComPtr<IDoubleValue> item;
    for (LONG i = 1; values != nullptr && SUCCEEDED(values->get_Item(i, item.ReleaseAndGetAddressOf())); ++i) {
        LONG id = 0;
        double value = 0;
        item->get_Identifier(&id);
        item->get_Value(&value);
        text += std::to_string(id) + '=' + std::to_string(value) + ' ';
    }
    return text;
}

// The change, made on a second thread that may have to wait for the outer operation; it is given a while, and then
// the outer operation goes on without it.
class CSecondThread {
public:
    void Start(const std::function<void()>& change, std::chrono::milliseconds wait = kTimeToBreakIn)
    {
        m_thread = std::thread([this, change] {
            change();
            const std::lock_guard lock(m_mutex);
            m_ended = true;
            m_wake.notify_all();
        });
        std::unique_lock lock(m_mutex);
        m_wake.wait_for(lock, wait, [this] { return m_ended; });
    }

    ~CSecondThread()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_ended = false;
};

enum class EWhen {
    Before,
    After,
    Inside,         // called back from inside the n-th call out
    OnSecondThread, // while the first is held in the n-th call out
    AtRecord,       // while the first is held in writing its n-th log record, between any two of its steps
    IntoHeld,       // called back from inside the n-th call out into a feature that a second thread is inside
};

// An operation that a second thread runs inside its feature, which may wait there for what the outer operation holds,
// and a call back into the same feature.
struct CInside {
    std::function<void()> hold;
    std::function<HRESULT()> callBack;
};

using PrepareInside = std::function<CInside(const ComPtr<IGsmRf>& root, CHost& host)>;

// The refusals of a call back: one that would have to wait for another thread, and one into what its own thread has
// under way.
constexpr HRESULT kWouldWait = static_cast<HRESULT>(0x840E0008);
constexpr HRESULT kInUseOnThisThread = static_cast<HRESULT>(0x8400A00F);

// Long enough for the second thread to be inside its feature, and waiting there if it must.
constexpr auto kTimeToGetIn = std::chrono::milliseconds(20);

// An operation reads what it was given in its first steps; the records past these are those of the values that it
// builds to hand out, each of which would cost a run.
constexpr std::ptrdiff_t kMostRecords = 80;

constexpr KvTraceSettings kLogOn{3, 0x20};
constexpr KvTraceSettings kLogOff{-1, 0};

class OneState : public TestWithParam<std::size_t> {
protected:
    // A new host and phone for every run, so that every run starts from the same memory.
    COutcome Run(const Prepare& prepare, EWhen when, int callOut = 0, const PrepareInside& prepareInside = {})
    {
        CHost host;
        ComPtr<IGsmRf> root;
        EXPECT_HR(m_dll.RootFactory()->CreateInstance(nullptr, IID_PPV_ARGS(root.GetAddressOf())), S_OK);
        EXPECT_HR(As<ISetSubsystemAccess>(root)->SetSubsystemAccess(host.Access()), S_OK);
        COutcome outcome;
        {
            const CScene scene = prepare(root, host);
            const CInside inside = prepareInside ? prepareInside(root, host) : CInside{};
            host.Connection().TakeSent();
            std::vector<CSentFrame> sent;
            const auto keep = [&] {
                for (auto& frame : host.Connection().TakeSent())
                    sent.push_back(std::move(frame));
            };
            if (when == EWhen::Before && prepareInside) {
                inside.hold();
                inside.callBack();
                host.Connection().TakeSent();
            } else if (when == EWhen::Before) {
                scene.change();
                host.Connection().TakeSent();
            }
            std::optional<CSecondThread> second;
            if (when == EWhen::AtRecord) {
                // Switched off before the second thread starts, which would otherwise wait for the log that the first
                // is writing.
                HoldAtRecord(host, callOut, [&] {
                    FindJournal()->Settings() = host.Log().Settings() = kLogOff;
                    keep();
                    second.emplace().Start(scene.change);
                    host.Connection().TakeSent();
                });
            }
            if (when == EWhen::IntoHeld) {
                host.Ledger().AtCallOut(callOut, [&] {
                    keep();
                    second.emplace().Start(inside.hold, kTimeToGetIn);
                    const auto begun = std::chrono::steady_clock::now();
                    const HRESULT hr = inside.callBack();
                    EXPECT_THAT(hr, AnyOf(Eq(S_OK), Eq(kWouldWait), Eq(kInUseOnThisThread))) << Code(hr);
                    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(5))
                        << "the call back waited";
                    host.Connection().TakeSent();
                });
            }
            if (when == EWhen::Inside || when == EWhen::OnSecondThread) {
                host.Ledger().AtCallOut(callOut, [&] {
                    keep();
                    if (when == EWhen::Inside)
                        scene.change();
                    else
                        second.emplace().Start(scene.change);
                    host.Connection().TakeSent();
                });
            }
            outcome.reported = scene.outer();
            host.Ledger().AtCallOut(0, {});
            HoldAtRecord(host, 0, {});
            keep();
            if (when == EWhen::After && prepareInside) {
                inside.hold();
                inside.callBack();
            } else if (when == EWhen::After) {
                scene.change();
            }
            for (const auto& frame : sent) {
                if (!m_changesStreams.contains(frame.client)) {
                    const std::span bytes = frame.bytes;
                    outcome.sent[frame.client].push_back(ToHex(bytes.subspan(3, 1)) + ": " + ToHex(bytes.subspan(9)));
                }
            }
            second.reset(); // before the objects that it uses
            outcome.afterwards = scene.afterwards();
            for (const auto& [address, bytes] : host.Phone().Memory().GetRecords()) {
                outcome.afterwards.push_back(std::to_string(address.group) + '/' + std::to_string(address.index) +
                                             ": " + ToHex(bytes));
            }
        }
        root.Reset();
        EXPECT_TRUE(host.HasEverythingBack());
        return outcome;
    }

    // Runs `action` inside the n-th record, of either log, that is not of the stream's own workings, from now on.
    // 0 switches both logs off.
    static void HoldAtRecord(CHost& host, int n, std::function<void()> action)
    {
        FindJournal()->Settings() = host.Log().Settings() = n == 0 ? kLogOff : kLogOn;
        std::function<void(const CLogEntry&)> each;
        if (n != 0) {
            each = [count = std::make_shared<std::atomic<int>>(0), n, action](const CLogEntry& entry) {
                if (IsOperationsOwn(entry) && ++*count == n)
                    action();
            };
        }
        FindJournal()->DuringEach(each);
        host.Log().DuringEach(each);
    }

    static bool IsOperationsOwn(const CLogEntry& entry)
    {
        return ReadRecord(entry.bytes).find("Oxv::Communication::") == std::string::npos;
    }

    // How many calls out the operation makes, and how many log records it writes, when nothing meddles.
    std::pair<int, int> CountSteps(const Prepare& prepare)
    {
        CHost host;
        ComPtr<IGsmRf> root;
        EXPECT_HR(m_dll.RootFactory()->CreateInstance(nullptr, IID_PPV_ARGS(root.GetAddressOf())), S_OK);
        EXPECT_HR(As<ISetSubsystemAccess>(root)->SetSubsystemAccess(host.Access()), S_OK);
        std::pair<int, int> count;
        {
            const CScene scene = prepare(root, host);
            host.Ledger().AtCallOut(0, {});
            FindJournal()->Take();
            host.Log().Take();
            FindJournal()->Settings() = host.Log().Settings() = kLogOn;
            scene.outer();
            FindJournal()->Settings() = host.Log().Settings() = kLogOff;
            auto records = FindJournal()->Take();
            for (auto&& entry : host.Log().Take())
                records.push_back(std::move(entry));
            const auto own = std::count_if(records.begin(), records.end(), IsOperationsOwn);
            count = {host.Ledger().CallOuts(), static_cast<int>(std::min<std::ptrdiff_t>(own, kMostRecords))};
            host.Connection().TakeSent();
            scene.change();
            for (const auto& frame : host.Connection().TakeSent())
                m_changesStreams.insert(frame.client);
        }
        root.Reset();
        return count;
    }

    // The streams that a feature's operation and call back use, which the outer operation's frames are told apart
    // from.
    void NoteStreams(const PrepareInside& prepareInside)
    {
        CHost host;
        ComPtr<IGsmRf> root;
        EXPECT_HR(m_dll.RootFactory()->CreateInstance(nullptr, IID_PPV_ARGS(root.GetAddressOf())), S_OK);
        EXPECT_HR(As<ISetSubsystemAccess>(root)->SetSubsystemAccess(host.Access()), S_OK);
        {
            const CInside inside = prepareInside(root, host);
            host.Connection().TakeSent();
            inside.hold();
            inside.callBack();
            for (const auto& frame : host.Connection().TakeSent())
                m_changesStreams.insert(frame.client);
        }
        root.Reset();
    }

    CLoadedDll m_dll;
    std::set<std::wstring> m_changesStreams;
};

ComPtr<IGsmTxSequence> TxSequence(const ComPtr<IGsmTxPowerLevelTuning3>& tuning, std::initializer_list<LONG> channels)
{
    const auto sequence = Get(tuning, &IGsmTxPowerLevelTuning3::CreateTxSequence);
    EXPECT_HR(sequence->put_Selection(0), S_OK);
    EXPECT_HR(sequence->put_Band(1), S_OK);
    EXPECT_HR(sequence->put_Edge(0), S_OK);
    EXPECT_HR(sequence->put_BaseLevel(0.25), S_OK);
    EXPECT_HR(sequence->put_RepeatCount(1), S_OK);
    EXPECT_HR(sequence->put_OnCount(2), S_OK);
    EXPECT_HR(sequence->put_OffTime(3), S_OK);
    for (const LONG channel : channels)
        EXPECT_HR(sequence->Add(channel, 0.5, 5, 1), S_OK);
    return sequence;
}

// How often the host was asked to tell of a new product: once for each feature that the root made.
Texts Subscriptions(CHost& host)
{
    return {"subscriptions " + std::to_string(host.Ledger().Count("Subscribe"))};
}

// The AFC that a new set of Rx parameters of the RF control starts from.
Texts RfControlAfc(const ComPtr<IGsmRf>& root)
{
    const auto parameters = Get(Get(root, &IGsmRf::get_GsmRfControl), &IGsmRfControl::CreateRxParameters);
    LONG afc = 0;
    EXPECT_HR(parameters->get_Afc(&afc), S_OK);
    return {"afc " + std::to_string(afc)};
}

// Asks the root for every feature, as a host may do at any time.
void AskForEveryFeature(const ComPtr<IGsmRf>& root)
{
    const auto newest = As<IGsmRf3>(root);
    Get(root, &IGsmRf::get_GsmRfControl);
    Get(root, &IGsmRf::get_GsmMultiSlot);
    Get(root, &IGsmRf::get_GsmRssi);
    Get(root, &IGsmRf::get_GsmRfInfo);
    Get(newest, &IGsmRf3::get_GsmTxPowerLevelTuning);
    Get(newest, &IGsmRf3::get_GsmTxIqSelfTuning);
    Get(newest, &IGsmRf3::get_GsmRxSequence);
    Get(newest, &IGsmRf3::get_GsmTxIqTuning);
    Get(As<IGsmRfProto>(root), &IGsmRfProto::get_GsmDxrTxTuning);
}

// Tunes band 0, whose reply measures an AFC, and hands the values out.
Texts TuneBandZero(const ComPtr<IGsmRxSequence>& sequence)
{
    ComPtr<IGsmRxSequenceParameters> parameters;
    EXPECT_HR(sequence->CreateRxSequenceParameters(0, parameters.GetAddressOf()), S_OK);
    ComPtr<IDoubleValues> values;
    const HRESULT hr = sequence->Tune(parameters.Get(), values.GetAddressOf());
    return {Code(hr), ValuesText(values.Get())};
}

// A collection of ours with these values.
ComPtr<IDoubleValues> Values(ComPtr<IDoubleValues> values, std::initializer_list<std::pair<LONG, double>> items)
{
    for (const auto& [id, value] : items)
        EXPECT_HR(values->Add(id, value), S_OK);
    return values;
}

// Takes one value out and puts another in, as a host does that works on the collection meanwhile.
std::function<void()> Swap(const ComPtr<IDoubleValues>& values, LONG out, LONG in, double value)
{
    return [=] {
        EXPECT_HR(values->Remove(out), S_OK);
        EXPECT_HR(values->Add(in, value), S_OK);
    };
}

ComPtr<IDoubleValues> TxValues(const ComPtr<IGsmTxPowerLevelTuning3>& tuning)
{
    ComPtr<IDoubleValues> values;
    EXPECT_HR(tuning->CreateDoubleValues(6, 0, 1, values.GetAddressOf()), S_OK);
    return Values(values, {{6200, 0.5}, {6201, 0.75}});
}

ComPtr<IDoubleValues> RxValues(const ComPtr<IGsmRxSequence>& sequence)
{
    ComPtr<IDoubleValues> values;
    EXPECT_HR(As<IGsmRxSequence3>(sequence)->CreateTuningValues(0, values.GetAddressOf()), S_OK);
    return Values(values, {{3100, -1.0}, {3101, 2.0}});
}

const struct {
    const char* what;
    Prepare prepare;
} kRows[] = {
    {"a Tx sequence sent while it is emptied and given other bursts",
     [](const ComPtr<IGsmRf>& root, CHost&) {
         const auto tuning = Get(As<IGsmRf3>(root), &IGsmRf3::get_GsmTxPowerLevelTuning);
         const auto sequence = TxSequence(tuning, {10, 11});
         return CScene{[=] { return Texts{Code(tuning->Send(sequence.Get()))}; },
                       [=] {
                           EXPECT_HR(sequence->Clear(), S_OK);
                           EXPECT_HR(sequence->Add(20, 0.5, 5, 1), S_OK);
                           EXPECT_HR(sequence->Add(21, 0.5, 5, 1), S_OK);
                       }};
     }},
    {"the RF control made while the root is asked for every feature",
     [](const ComPtr<IGsmRf>& root, CHost& host) {
         return CScene{[=] { return Texts{Code(Get(root, &IGsmRf::get_GsmRfControl) ? S_OK : E_FAIL)}; },
                       [=] { AskForEveryFeature(root); },
                       [=, &host] {
                           Texts texts = TuneBandZero(Get(root, &IGsmRf::get_GsmRxSequence));
                           for (auto&& text : Subscriptions(host))
                               texts.push_back(text);
                           for (auto&& text : RfControlAfc(root))
                               texts.push_back(text);
                           return texts;
                       }};
     }},
    {"RF information refreshed while it refreshes",
     [](const ComPtr<IGsmRf>& root, CHost&) {
         const auto info = Get(root, &IGsmRf::get_GsmRfInfo);
         const auto bands = [info] {
             LONG count = 0;
             std::string text;
             EXPECT_HR(info->get_BandCount(&count), S_OK);
             for (LONG i = 0; i < count; ++i) {
                 LONG band = 0;
                 info->GetBand(i, &band);
                 text += std::to_string(band) + ' ';
             }
             return text;
         };
         return CScene{[=] {
                           return Texts{Code(info->Refresh()), bands()};
                       },
                       [=] { info->Refresh(); }, [=] { return Texts{bands()}; }};
     }},
    {"an Rx tuning of band 0 while parameters of band 1 are made",
     [](const ComPtr<IGsmRf>& root, CHost&) {
         const auto sequence = Get(root, &IGsmRf::get_GsmRxSequence);
         ComPtr<IGsmRxSequenceParameters> parameters;
         EXPECT_HR(sequence->CreateRxSequenceParameters(0, parameters.GetAddressOf()), S_OK);
         return CScene{[=] {
                           ComPtr<IDoubleValues> values;
                           const HRESULT hr = sequence->Tune(parameters.Get(), values.GetAddressOf());
                           return Texts{Code(hr), ValuesText(values.Get())};
                       },
                       [=] {
                           ComPtr<IGsmRxSequenceParameters> other;
                           EXPECT_HR(sequence->CreateRxSequenceParameters(1, other.GetAddressOf()), S_OK);
                       }};
     }},
    {"multislot bursts sent while they are emptied and given other settings and bursts",
     [](const ComPtr<IGsmRf>& root, CHost&) {
         const auto multiSlot = Get(root, &IGsmRf::get_GsmMultiSlot);
         const auto bursts = Get(multiSlot, &IGsmMultiSlot::CreateMultiSlotBursts);
         EXPECT_HR(bursts->SetBandDefaults(0), S_OK);
         EXPECT_HR(bursts->ClearBursts(), S_OK);
         EXPECT_HR(bursts->AddBurst(4, 20), S_OK);
         return CScene{[=] { return Texts{Code(multiSlot->SendBursts(bursts.Get()))}; },
                       [=] {
                           EXPECT_HR(bursts->put_TxChannel(0x0304), S_OK);
                           EXPECT_HR(bursts->ClearBursts(), S_OK);
                           EXPECT_HR(bursts->AddBurst(5, 21), S_OK);
                           EXPECT_HR(bursts->AddBurst(6, 22), S_OK);
                       }};
     }},
    {"Rx parameters of the RF control written while they change",
     [](const ComPtr<IGsmRf>& root, CHost&) {
         const auto control = Get(root, &IGsmRf::get_GsmRfControl);
         const auto rx = Get(control, &IGsmRfControl::CreateRxParameters);
         EXPECT_HR(rx->put_Band(6), S_OK);
         EXPECT_HR(rx->put_Channel(0x0102), S_OK);
         EXPECT_HR(rx->put_MonitorChannel(0x0506), S_OK);
         EXPECT_HR(rx->put_Agc(3), S_OK);
         EXPECT_HR(rx->put_OperationMode(1), S_OK);
         return CScene{[=] { return Texts{Code(control->WriteRx(rx.Get()))}; },
                       [=] {
                           EXPECT_HR(rx->put_Channel(0x0304), S_OK);
                           EXPECT_HR(rx->put_Agc(7), S_OK);
                       }};
     }},
    {"Tx parameters of the RF control written while they change",
     [](const ComPtr<IGsmRf>& root, CHost&) {
         const auto control = Get(root, &IGsmRf::get_GsmRfControl);
         const auto tx = Get(control, &IGsmRfControl::CreateTxParameters);
         EXPECT_HR(tx->put_Band(6), S_OK);
         EXPECT_HR(tx->put_Channel(0x0102), S_OK);
         EXPECT_HR(tx->put_PaMode(2), S_OK);
         EXPECT_HR(tx->put_PowerLevel(5), S_OK);
         EXPECT_HR(tx->put_DataType(4), S_OK);
         EXPECT_HR(tx->put_OperationMode(1), S_OK);
         return CScene{[=] { return Texts{Code(control->WriteTx(tx.Get()))}; },
                       [=] {
                           EXPECT_HR(tx->put_Channel(0x0304), S_OK);
                           EXPECT_HR(tx->put_PowerLevel(9), S_OK);
                       }};
     }},
    {"Tx power coefficients written while the collection changes",
     [](const ComPtr<IGsmRf>& root, CHost&) {
         const auto tuning = Get(As<IGsmRf3>(root), &IGsmRf3::get_GsmTxPowerLevelTuning);
         const auto values = TxValues(tuning);
         return CScene{[=] { return Texts{Code(tuning->Write(values.Get()))}; }, Swap(values, 6201, 6202, 1.5)};
     }},
    {"Tx power coefficients sent while the collection changes",
     [](const ComPtr<IGsmRf>& root, CHost&) {
         const auto tuning = Get(As<IGsmRf3>(root), &IGsmRf3::get_GsmTxPowerLevelTuning);
         const auto values = TxValues(tuning);
         return CScene{[=] { return Texts{Code(tuning->SendCoefficients2(values.Get(), 37, 0, 1, 1, 5, 0))}; },
                       Swap(values, 6201, 6202, 1.5)};
     }},
    {"Rx values written while the collection changes",
     [](const ComPtr<IGsmRf>& root, CHost&) {
         const auto sequence = Get(root, &IGsmRf::get_GsmRxSequence);
         const auto values = RxValues(sequence);
         return CScene{[=] { return Texts{Code(sequence->Write(values.Get()))}; }, Swap(values, 3101, 3102, 0.5)};
     }},
    {"Rx values of band 0 written signed while values of band 1 are made",
     [](const ComPtr<IGsmRf>& root, CHost&) {
         const auto sequence = Get(root, &IGsmRf::get_GsmRxSequence);
         const auto values = RxValues(sequence);
         return CScene{[=] { return Texts{Code(As<IGsmRxSequence3>(sequence)->WriteSigned(values.Get()))}; },
                       [=] {
                           ComPtr<IDoubleValues> other;
                           EXPECT_HR(As<IGsmRxSequence3>(sequence)->CreateTuningValues(1, other.GetAddressOf()), S_OK);
                       }};
     }},
    {"an IQ self tuning while its parameters change",
     [](const ComPtr<IGsmRf>& root, CHost&) {
         const auto tuning = Get(As<IGsmRf3>(root), &IGsmRf3::get_GsmTxIqSelfTuning);
         ComPtr<IGsmTxIqSelfTuningParameters> parameters;
         EXPECT_HR(tuning->CreateSelfTuneParameters(0, parameters.GetAddressOf()), S_OK);
         EXPECT_HR(parameters->put_PowerLevel(5), S_OK);
         EXPECT_HR(parameters->put_Channel(62), S_OK);
         return CScene{[=] {
                           ComPtr<IGsmTxIqSelfTuningResult> result;
                           return Texts{Code(tuning->Tune(parameters.Get(), result.GetAddressOf()))};
                       },
                       [=] {
                           EXPECT_HR(parameters->put_Channel(70), S_OK);
                           EXPECT_HR(parameters->put_PowerLevel(7), S_OK);
                       }};
     }},
    {"IQ modulator settings written while they change",
     [](const ComPtr<IGsmRf>& root, CHost& host) {
         // Band 0's Tx record, which is only ever changed.
         host.Phone().Memory().SetRecord({1, 2}, Hex("11 11 22 22 33 33 44 44 55 55 EE FF"));
         const auto tuning = Get(As<IGsmRf3>(root), &IGsmRf3::get_GsmTxIqTuning);
         const auto params = Get(tuning, &IGsmTxIqTuning::CreateModulatorParams);
         EXPECT_HR(params->put_DcOffsetI(1), S_OK);
         EXPECT_HR(params->put_AmplitudeDiff(0.5), S_OK);
         return CScene{[=] { return Texts{Code(tuning->WriteModulatorParams(0, params.Get()))}; },
                       [=] {
                           EXPECT_HR(params->put_DcOffsetI(2), S_OK);
                           EXPECT_HR(params->put_AmplitudeDiff(-0.5), S_OK);
                       }};
     }},
    {"a Dxr measurement while its parameters change",
     [](const ComPtr<IGsmRf>& root, CHost&) {
         const auto tuning = Get(As<IGsmRfProto>(root), &IGsmRfProto::get_GsmDxrTxTuning);
         EXPECT_HR(tuning->put_Band(0), S_OK);
         ComPtr<IGsmDxrTxTuningParameters> parameters;
         EXPECT_HR(tuning->CreateTxTuningParameters(parameters.GetAddressOf()), S_OK);
         return CScene{[=] {
                           ComPtr<IGsmDxrTxAdcValues> readings;
                           return Texts{Code(tuning->MeasureTxAdcValues(parameters.Get(), readings.GetAddressOf()))};
                       },
                       [=] {
                           EXPECT_HR(parameters->put_Entry(0, 1), S_OK);
                           EXPECT_HR(parameters->put_Setting9(12), S_OK);
                       }};
     }},
    // The operations that read none of the objects that they were given meet a host that asks the root for every
    // feature meanwhile, which makes features and reads the permanent memory.
    {"an RSSI reading while the root is asked for every feature",
     [](const ComPtr<IGsmRf>& root, CHost&) {
         const auto rssi = Get(root, &IGsmRf::get_GsmRssi);
         return CScene{[=] {
                           double dbm = 0;
                           const HRESULT hr = rssi->ReadRssi(1, &dbm);
                           return Texts{Code(hr), std::to_string(dbm)};
                       },
                       [=] { AskForEveryFeature(root); }};
     }},
    {"the radio switched off while the root is asked for every feature",
     [](const ComPtr<IGsmRf>& root, CHost&) {
         const auto control = Get(root, &IGsmRf::get_GsmRfControl);
         const auto multiSlot = Get(root, &IGsmRf::get_GsmMultiSlot);
         return CScene{[=] {
                           return Texts{Code(control->SetRfOff()), Code(multiSlot->Stop())};
                       },
                       [=] { AskForEveryFeature(root); }};
     }},
    {"the stored AFC read after a notice while the root is asked for every feature",
     [](const ComPtr<IGsmRf>& root, CHost& host) {
         const auto control = Get(root, &IGsmRf::get_GsmRfControl);
         host.AnnounceProduct(false, false, true);
         return CScene{[=] { return RfControlAfc(root); }, [=] { AskForEveryFeature(root); }};
     }},
    {"channel frequencies while the root is asked for every feature",
     [](const ComPtr<IGsmRf>& root, CHost&) {
         const auto sequence = Get(root, &IGsmRf::get_GsmRxSequence);
         return CScene{[=] {
                           ComPtr<IDoubleValues> frequencies;
                           const HRESULT hr = sequence->GetChannelFrequencies(0, frequencies.GetAddressOf());
                           return Texts{Code(hr), ValuesText(frequencies.Get())};
                       },
                       [=] { AskForEveryFeature(root); }};
     }},
    {"the results of a started Rx tuning while parameters of band 1 are made",
     [](const ComPtr<IGsmRf>& root, CHost&) {
         const auto sequence = Get(As<IGsmRf3>(root), &IGsmRf3::get_GsmRxSequence);
         ComPtr<IGsmRxSequenceParameters> parameters;
         EXPECT_HR(sequence->CreateRxSequenceParameters(0, parameters.GetAddressOf()), S_OK);
         EXPECT_HR(sequence->StartTune(parameters.Get()), S_OK);
         return CScene{[=] {
                           ComPtr<IDoubleValues> values;
                           const HRESULT hr = sequence->WaitForTuningResults(1000, values.GetAddressOf());
                           return Texts{Code(hr), ValuesText(values.Get())};
                       },
                       [=] {
                           ComPtr<IGsmRxSequenceParameters> other;
                           EXPECT_HR(sequence->CreateRxSequenceParameters(1, other.GetAddressOf()), S_OK);
                       }};
     }},
    {"Tx power read, asked for and stopped while the root is asked for every feature",
     [](const ComPtr<IGsmRf>& root, CHost&) {
         const auto tuning = Get(As<IGsmRf3>(root), &IGsmRf3::get_GsmTxPowerLevelTuning);
         return CScene{[=] {
                           ComPtr<IDoubleValues> values;
                           const HRESULT read = tuning->Read(6, 0, 1, values.GetAddressOf());
                           VARIANT_BOOL isSupported = VARIANT_FALSE;
                           const HRESULT asked = tuning->get_IsFeatureSupported(&isSupported);
                           return Texts{Code(read), ValuesText(values.Get()), Code(asked), std::to_string(isSupported),
                                        Code(tuning->Stop())};
                       },
                       [=] { AskForEveryFeature(root); }};
     }},
    {"IQ modulator settings read, and a tuning stopped, while the root is asked for every feature",
     [](const ComPtr<IGsmRf>& root, CHost& host) {
         host.Phone().Memory().SetRecord({1, 2}, Hex("11 11 22 22 33 33 44 44 55 55 EE FF"));
         const auto tuning = Get(As<IGsmRf3>(root), &IGsmRf3::get_GsmTxIqTuning);
         return CScene{[=] {
                           ComPtr<IGsmTxIqModulatorParams> stored;
                           const HRESULT hr = tuning->ReadModulatorParams(0, stored.GetAddressOf());
                           double amplitude = 0;
                           double dcOffsetI = 0;
                           if (stored) {
                               stored->get_AmplitudeDiff(&amplitude);
                               stored->get_DcOffsetI(&dcOffsetI);
                           }
                           return Texts{Code(hr), std::to_string(amplitude), std::to_string(dcOffsetI),
                                        Code(tuning->StopTuning())};
                       },
                       [=] { AskForEveryFeature(root); }};
     }},
    {"an IQ tuning started while its settings change",
     [](const ComPtr<IGsmRf>& root, CHost&) {
         const auto tuning = Get(As<IGsmRf3>(root), &IGsmRf3::get_GsmTxIqTuning);
         const auto params = Get(tuning, &IGsmTxIqTuning::CreateModulatorParams);
         EXPECT_HR(params->put_AmplitudeDiff(0.5), S_OK);
         return CScene{[=] {
                           constexpr LONG kDcOffsetI = 0;
                           constexpr LONG kAnswer = 1; // the DSP reports when it has stepped through
                           SAFEARRAY* values = SafeArrayCreateVector(VT_R8, 0, 2);
                           for (LONG i = 0; i < 2; ++i) {
                               double step = 1.0 + 0.5 * i;
                               SafeArrayPutElement(values, &i, &step);
                           }
                           LONG vbatDac = 0;
                           const HRESULT hr =
                               tuning->StartTuning(kDcOffsetI, 0, kAnswer, 0, &values, params.Get(), &vbatDac);
                           SafeArrayDestroy(values);
                           return Texts{Code(hr), std::to_string(vbatDac)};
                       },
                       [=] { EXPECT_HR(params->put_AmplitudeDiff(-1.5), S_OK); }};
     }},
    {"stored IQ registers read, and the self tuning asked for, while the root is asked for every feature",
     [](const ComPtr<IGsmRf>& root, CHost&) {
         const auto tuning = Get(As<IGsmRf3>(root), &IGsmRf3::get_GsmTxIqSelfTuning);
         return CScene{[=] {
                           ComPtr<IDoubleValues> values;
                           const HRESULT read = tuning->Read(0, values.GetAddressOf());
                           VARIANT_BOOL isSupported = VARIANT_FALSE;
                           const HRESULT asked = tuning->get_IsSupported(&isSupported);
                           return Texts{Code(read), ValuesText(values.Get()), Code(asked), std::to_string(isSupported)};
                       },
                       [=] { AskForEveryFeature(root); }};
     }},
    {"Dxr tables written while the results change",
     [](const ComPtr<IGsmRf>& root, CHost&) {
         const auto tuning = Get(As<IGsmRfProto>(root), &IGsmRfProto::get_GsmDxrTxTuning);
         EXPECT_HR(tuning->put_Band(0), S_OK);
         const auto results = Get(tuning, &IGsmDxrTxTuning::CreateTxTuningResults);
         EXPECT_HR(results->SetPaModeSwitchLevel(0, 10), S_OK);
         return CScene{[=] { return Texts{Code(tuning->WriteTuningTables(results.Get()))}; },
                       [=] { EXPECT_HR(results->SetPaModeSwitchLevel(0, 20), S_OK); }};
     }},
    {"Dxr common data written while it changes, and the tables reloaded",
     [](const ComPtr<IGsmRf>& root, CHost&) {
         const auto tuning = Get(As<IGsmRfProto>(root), &IGsmRfProto::get_GsmDxrTxTuning);
         const auto common = Get(tuning, &IGsmDxrTxTuning::CreateCommonTxData);
         EXPECT_HR(common->SetWord(0, 0x1111), S_OK);
         EXPECT_HR(common->SetWord(7, 0x2222), S_OK);
         return CScene{
             [=] {
                 return Texts{Code(tuning->WriteCommonTxData(common.Get())), Code(tuning->ReloadTuningValues())};
             },
             [=] {
                 EXPECT_HR(common->SetWord(0, 0x3333), S_OK);
                 EXPECT_HR(common->SetWord(7, 0x4444), S_OK);
             }};
     }},
    {"RF information and the DSP's version refreshed while the band list is refreshed",
     [](const ComPtr<IGsmRf>& root, CHost&) {
         const auto info = Get(root, &IGsmRf::get_GsmRfInfo);
         return CScene{[=] {
                           const auto newer = As<IGsmRfInfo2>(info);
                           const HRESULT hr = newer->Refresh();
                           LONG version = 0;
                           const HRESULT read = newer->get_DspVersion(&version);
                           return Texts{Code(hr), Code(read), std::to_string(version)};
                       },
                       [=] { info->Refresh(); }};
     }},
};

// For each feature, an operation that holds it and may wait for what another holds (the RF control, the records, a
// stream), and a call back into it.
const struct {
    const char* what;
    PrepareInside prepare;
} kInsides[] = {
    {"the Tx power tuning stopping, and a sequence made",
     [](const ComPtr<IGsmRf>& root, CHost&) {
         const auto tuning = Get(As<IGsmRf3>(root), &IGsmRf3::get_GsmTxPowerLevelTuning);
         return CInside{[=] { tuning->Stop(); },
                        [=] {
                            ComPtr<IGsmTxSequence> sequence;
                            return tuning->CreateTxSequence(sequence.GetAddressOf());
                        }};
     }},
    {"an Rx tuning, and parameters of band 1 made",
     [](const ComPtr<IGsmRf>& root, CHost&) {
         const auto sequence = Get(root, &IGsmRf::get_GsmRxSequence);
         ComPtr<IGsmRxSequenceParameters> parameters;
         EXPECT_HR(sequence->CreateRxSequenceParameters(0, parameters.GetAddressOf()), S_OK);
         return CInside{[=] {
                            ComPtr<IDoubleValues> values;
                            sequence->Tune(parameters.Get(), values.GetAddressOf());
                        },
                        [=] {
                            ComPtr<IGsmRxSequenceParameters> other;
                            return sequence->CreateRxSequenceParameters(1, other.GetAddressOf());
                        }};
     }},
    {"Rx values written, and values of band 1 made",
     [](const ComPtr<IGsmRf>& root, CHost&) {
         const auto sequence = Get(root, &IGsmRf::get_GsmRxSequence);
         const auto values = RxValues(sequence);
         return CInside{[=] { sequence->Write(values.Get()); },
                        [=] {
                            ComPtr<IDoubleValues> other;
                            return As<IGsmRxSequence3>(sequence)->CreateTuningValues(1, other.GetAddressOf());
                        }};
     }},
    {"multislot bursts sent, and bursts made",
     [](const ComPtr<IGsmRf>& root, CHost&) {
         const auto multiSlot = Get(root, &IGsmRf::get_GsmMultiSlot);
         const auto bursts = Get(multiSlot, &IGsmMultiSlot::CreateMultiSlotBursts);
         EXPECT_HR(bursts->SetBandDefaults(0), S_OK);
         return CInside{[=] { multiSlot->SendBursts(bursts.Get()); },
                        [=] {
                            ComPtr<IGsmMultiSlotBursts> other;
                            return multiSlot->CreateMultiSlotBursts(other.GetAddressOf());
                        }};
     }},
    {"IQ modulator settings written, and settings made",
     [](const ComPtr<IGsmRf>& root, CHost&) {
         const auto tuning = Get(As<IGsmRf3>(root), &IGsmRf3::get_GsmTxIqTuning);
         const auto params = Get(tuning, &IGsmTxIqTuning::CreateModulatorParams);
         return CInside{[=] { tuning->WriteModulatorParams(0, params.Get()); },
                        [=] {
                            ComPtr<IGsmTxIqModulatorParams> other;
                            return tuning->CreateModulatorParams(other.GetAddressOf());
                        }};
     }},
    {"Dxr common data written, and common data made",
     [](const ComPtr<IGsmRf>& root, CHost&) {
         const auto tuning = Get(As<IGsmRfProto>(root), &IGsmRfProto::get_GsmDxrTxTuning);
         const auto common = Get(tuning, &IGsmDxrTxTuning::CreateCommonTxData);
         return CInside{[=] { tuning->WriteCommonTxData(common.Get()); },
                        [=] {
                            ComPtr<IGsmDxrCommonTxData> other;
                            return tuning->CreateCommonTxData(other.GetAddressOf());
                        }};
     }},
    {"the radio switched off, and Tx parameters made",
     [](const ComPtr<IGsmRf>& root, CHost&) {
         const auto control = Get(root, &IGsmRf::get_GsmRfControl);
         return CInside{[=] { control->SetRfOff(); },
                        [=] {
                            ComPtr<IGsmTxParameters> parameters;
                            return control->CreateTxParameters(parameters.GetAddressOf());
                        }};
     }},
    {"an RSSI reading, and another",
     [](const ComPtr<IGsmRf>& root, CHost&) {
         const auto rssi = Get(root, &IGsmRf::get_GsmRssi);
         return CInside{[=] {
                            double dbm = 0;
                            rssi->ReadRssi(1, &dbm);
                        },
                        [=] {
                            double dbm = 0;
                            return rssi->ReadRssi(1, &dbm);
                        }};
     }},
};

// What the outer operation reports and sends, its own streams only.
std::pair<Texts, std::map<std::wstring, Lines>> Seen(const COutcome& outcome)
{
    return {outcome.reported, outcome.sent};
}

TEST_P(OneState, EveryCallOutMeetsACallBackIntoAFeatureThatAnotherThreadIsInside)
{
    const auto& [what, prepare] = kRows[GetParam()];
    SCOPED_TRACE(what);
    const CWatchdog watchdog(std::chrono::seconds(100), what + std::string(", with a call back into a held feature"));
    for (const auto& [feature, prepareInside] : kInsides) {
        SCOPED_TRACE(feature);
        m_changesStreams.clear();
        const int callOuts = CountSteps(prepare).first;
        NoteStreams(prepareInside);
        const auto before = Seen(Run(prepare, EWhen::Before, 0, prepareInside));
        const auto after = Seen(Run(prepare, EWhen::After, 0, prepareInside));
        for (int n = 1; n <= callOuts; ++n) {
            SCOPED_TRACE("call out " + std::to_string(n) + " of " + std::to_string(callOuts));
            EXPECT_THAT(Seen(Run(prepare, EWhen::IntoHeld, n, prepareInside)), AnyOf(Eq(before), Eq(after)));
        }
    }
}

TEST_P(OneState, EveryCallOutMeetsAChangeWhollyBeforeOrWhollyAfter)
{
    {
        const auto& [what, prepare] = kRows[GetParam()];
        SCOPED_TRACE(what);
        const CWatchdog watchdog(std::chrono::seconds(60), what);
        m_changesStreams.clear();
        const auto [callOuts, records] = CountSteps(prepare);
        ASSERT_GT(callOuts, 0);
        const COutcome before = Run(prepare, EWhen::Before);
        const COutcome after = Run(prepare, EWhen::After);
        const struct {
            EWhen when;
            const char* where;
            int steps;
        } ways[] = {{EWhen::Inside, "called back at call out ", callOuts},
                    {EWhen::OnSecondThread, "second thread at call out ", callOuts},
                    {EWhen::AtRecord, "second thread at log record ", records}};
        for (const auto& [when, where, steps] : ways) {
            for (int n = 1; n <= steps; ++n) {
                SCOPED_TRACE(where + std::to_string(n) + " of " + std::to_string(steps));
                const COutcome outcome = Run(prepare, when, n);
                // An operation takes what it reads before its first call out, so a change at a call out comes after.
                if (when == EWhen::AtRecord)
                    EXPECT_THAT(outcome, AnyOf(Eq(before), Eq(after)));
                else
                    EXPECT_EQ(outcome, after);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EachOperation, OneState, Range(std::size_t{0}, std::size(kRows)));

} // namespace

namespace {

// Two features that patch one record, band 0's Tx record: the IQ modulator settings, and the Tx power levels of GSM900
// GMSK with the high-power PA; and two that share record 0, the stored AFC and GSM900's Rx values. Each operation
// returns what it reported, and the AFC read what it read too.
using Patch = std::function<std::function<HRESULT()>(const ComPtr<IGsmRf>& root)>;

Patch IqPatch()
{
    return [](const ComPtr<IGsmRf>& root) {
        const auto tuning = Get(As<IGsmRf3>(root), &IGsmRf3::get_GsmTxIqTuning);
        const auto params = Get(tuning, &IGsmTxIqTuning::CreateModulatorParams);
        EXPECT_HR(params->put_DcOffsetI(1), S_OK);
        EXPECT_HR(params->put_AmplitudeDiff(0.5), S_OK);
        return std::function<HRESULT()>([=] { return tuning->WriteModulatorParams(0, params.Get()); });
    };
}

Patch TxPowerPatch()
{
    return [](const ComPtr<IGsmRf>& root) {
        const auto tuning = Get(As<IGsmRf3>(root), &IGsmRf3::get_GsmTxPowerLevelTuning);
        ComPtr<IDoubleValues> values;
        EXPECT_HR(tuning->CreateDoubleValues(0, 0, 1, values.GetAddressOf()), S_OK);
        for (const auto& [id, value] : {std::pair{6400, 0.5}, {6401, 0.625}, {6402, 0.75}})
            EXPECT_HR(values->Add(id, value), S_OK);
        return std::function<HRESULT()>([=] { return tuning->Write(values.Get()); });
    };
}

Patch RxPatch()
{
    return [](const ComPtr<IGsmRf>& root) {
        const auto sequence = As<IGsmRxSequence3>(Get(root, &IGsmRf::get_GsmRxSequence));
        ComPtr<IDoubleValues> values;
        EXPECT_HR(sequence->CreateTuningValues(0, values.GetAddressOf()), S_OK);
        for (const auto& [id, value] : {std::pair{4115, -300.0}, {4116, 901.0}})
            EXPECT_HR(values->Add(id, value), S_OK);
        return std::function<HRESULT()>([=] { return sequence->Write(values.Get()); });
    };
}

// Reads the stored AFC afresh, for new Rx settings; S_OK only where it read the one that it was told to expect.
std::function<Patch(std::set<LONG>)> AfcRead()
{
    return [](std::set<LONG> expected) {
        return Patch([expected](const ComPtr<IGsmRf>& root) {
            const auto control = Get(root, &IGsmRf::get_GsmRfControl);
            return std::function<HRESULT()>([=] {
                ComPtr<IGsmRxParameters> parameters;
                const HRESULT hr = control->CreateRxParameters(parameters.GetAddressOf());
                LONG afc = 0;
                if (SUCCEEDED(hr)) {
                    EXPECT_HR(parameters->get_Afc(&afc), S_OK);
                }
                return FAILED(hr) ? hr : expected.contains(afc) ? S_OK : E_UNEXPECTED;
            });
        });
    };
}

// The records after `outer`, with `other` made at its n-th call out (0: not at all; -1: wholly after; -2: wholly
// before), from inside or from a second thread; and what each reported.
struct CPatched {
    HRESULT outer = E_FAIL;
    HRESULT other = E_FAIL;
    std::string record;
    int callOuts = 0;
};

CPatched RunPatches(CLoadedDll& dll, const Patch& outer, const Patch& other, int n, bool isInside)
{
    CHost host;
    host.Phone().Memory().SetRecord({1, 2}, Bytes(98, 0x11));
    Bytes afc(110);
    std::ranges::copy(Hex("FF 38 12 34"), std::back_inserter(afc)); // -200, the stored AFC
    host.Phone().Memory().SetRecord({1, 0}, afc);
    ComPtr<IGsmRf> root;
    EXPECT_HR(dll.RootFactory()->CreateInstance(nullptr, IID_PPV_ARGS(root.GetAddressOf())), S_OK);
    EXPECT_HR(As<ISetSubsystemAccess>(root)->SetSubsystemAccess(host.Access()), S_OK);
    CPatched patched;
    {
        const auto first = outer(root);
        const auto second = other(root);
        std::optional<CSecondThread> thread;
        host.Ledger().AtCallOut(n > 0 ? n : 0, [&] {
            if (isInside)
                patched.other = second();
            else
                thread.emplace().Start([&] { patched.other = second(); });
        });
        if (n == -2)
            patched.other = second();
        patched.outer = first();
        patched.callOuts = host.Ledger().CallOuts();
        host.Ledger().AtCallOut(0, {});
        if (n < 0)
            patched.other = second();
        thread.reset();
        const auto records = host.Phone().Memory().GetRecords();
        for (const std::uint32_t record : {2, 0})
            patched.record += ToHex(records.at({1, record})) + " / ";
    }
    root.Reset();
    EXPECT_TRUE(host.HasEverythingBack());
    return patched;
}

TEST(OneRecord, KeepsBothChangesOfTwoFeaturesThatPatchIt)
{
    CLoadedDll dll;
    const struct {
        const char* what;
        Patch outer;
        Patch other;
        bool isOtherAWrite;
    } pairs[] = {{"IQ settings, and Tx power levels meanwhile", IqPatch(), TxPowerPatch(), true},
                 {"Tx power levels, and IQ settings meanwhile", TxPowerPatch(), IqPatch(), true},
                 // The read changes nothing; it reads the AFC stored before or after, never a record half written.
                 {"Rx values, and the stored AFC read meanwhile", RxPatch(), AfcRead()({-200, -300}), false}};
    for (const auto& [what, outer, other, isOtherAWrite] : pairs) {
        SCOPED_TRACE(what);
        const CWatchdog watchdog(std::chrono::seconds(60), what);
        const CPatched alone = RunPatches(
            dll, outer, [](auto&) { return [] { return S_FALSE; }; }, 0, true);
        const CPatched both = RunPatches(dll, outer, other, -1, true);
        const CPatched otherFirst = RunPatches(dll, outer, other, -2, true);
        ASSERT_HR(both.outer, S_OK);
        ASSERT_HR(both.other, S_OK);
        ASSERT_HR(otherFirst.outer, S_OK);
        if (isOtherAWrite) {
            EXPECT_NE(both.record, alone.record) << "the other write changes the record";
        }
        for (const bool isInside : {true, false}) {
            for (int n = 1; n <= alone.callOuts; ++n) {
                SCOPED_TRACE((isInside ? "called back at call out " : "second thread at call out ") +
                             std::to_string(n));
                const CPatched patched = RunPatches(dll, outer, other, n, isInside);
                EXPECT_HR(patched.outer, S_OK);
                // A call back into the records that this thread holds is refused and changes nothing.
                EXPECT_THAT(patched.other, AnyOf(Eq(S_OK), Eq(kInUseOnThisThread)));
                if (patched.other == S_OK) {
                    EXPECT_THAT(patched.record, AnyOf(Eq(both.record), Eq(otherFirst.record)));
                } else {
                    EXPECT_EQ(patched.record, alone.record);
                }
            }
        }
    }
}

} // namespace
