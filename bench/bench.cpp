// What the DLL costs, with the log off: its exchanges against the same frames sent by hand, over the simulated link and
// over a bare one that does next to nothing, its heap allocations, how decoding grows with the number of sub-blocks,
// and whether its heap grows over many operations.
// It prints its figures beside what each must reach. A benchmark, not a test: it fails only when a call does.
#include "host/host.h"
#include "support/dll_heap.h"
#include "support/station_run.h"

#include <kv_gsmrf_lib.h>
#include <wkm_common_dsp_test_kpl.h>

#include <cmn_vtp.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

using Microsoft::WRL::ComPtr;

namespace {

void Check(HRESULT hr, const char* what)
{
    if (FAILED(hr)) {
        char text[256];
        std::snprintf(text, sizeof text, "%s failed with 0x%08lX", what, hr);
        throw std::runtime_error(text);
    }
}

// ---- Time

double Seconds()
{
    static const double frequency = [] {
        LARGE_INTEGER ticks{};
        QueryPerformanceFrequency(&ticks);
        return static_cast<double>(ticks.QuadPart);
    }();
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / frequency;
}

// Microseconds for one run of each action, the best of several rounds. The actions take turns, so that whatever
// else the machine does falls on them alike.
template <std::size_t Count>
std::array<double, Count> TimeSideBySide(const std::array<std::function<void()>, Count>& actions, int runs)
{
    constexpr int kRounds = 7;
    std::array<double, Count> best;
    best.fill(1e300);
    for (int round = 0; round < kRounds; ++round) {
        for (std::size_t i = 0; i < Count; ++i) {
            const double start = Seconds();
            for (int run = 0; run < runs; ++run)
                actions[i]();
            best[i] = std::min(best[i], (Seconds() - start) * 1e6 / runs);
        }
    }
    return best;
}

// ---- The heap

// The busy bytes of the process heap and of the C run-time's, whoever allocated them: the DLL, the system DLLs that
// it calls, the simulator and the benchmark.
long long AllHeapInUse()
{
    const HANDLE heap = GetProcessHeap();
    long long busy = 0;
    PROCESS_HEAP_ENTRY entry{};
    HeapLock(heap);
    while (HeapWalk(heap, &entry) != FALSE) {
        if ((entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) != 0)
            busy += static_cast<long long>(entry.cbData);
    }
    HeapUnlock(heap);

    _HEAPINFO block{};
    while (_heapwalk(&block) == _HEAPOK) {
        if (block._useflag == _USEDENTRY)
            busy += static_cast<long long>(block._size);
    }
    return busy;
}

// The fewest and the most of a thousand runs.
template <class Action>
std::pair<long long, long long> AllocationsOf(Action action)
{
    std::pair<long long, long long> range(LLONG_MAX, 0);
    for (int run = 0; run < 1000; ++run) {
        const long long before = DllHeap::Allocations();
        action();
        const long long count = DllHeap::Allocations() - before;
        range = {std::min(range.first, count), std::max(range.second, count)};
    }
    return range;
}

std::string Range(std::pair<long long, long long> range)
{
    const std::string fewest = std::to_string(range.first);
    return range.first == range.second ? fewest : fewest + " to " + std::to_string(range.second);
}

// ---- The same exchange by hand, through the DLL's own communication library

// Where a station says that the communication library is.
constexpr const char* kLinkKey = R"(Software\Kalvane\OXV\Communication API)";
constexpr const char* kLinkFolderValue = "StreamsDll";

class CHandStream {
public:
    explicit CHandStream(IUnknown* connection)
    {
        char folder[MAX_PATH] = {};
        DWORD size = sizeof folder;
        Check(HRESULT_FROM_WIN32(
                  RegGetValueA(HKEY_LOCAL_MACHINE, kLinkKey, kLinkFolderValue, RRF_RT_REG_SZ, nullptr, folder, &size)),
              "Reading where the communication library is");
        m_library = LoadLibraryA((std::string(folder) + R"(\cmn_vtp.dll)").c_str());
        if (m_library == nullptr)
            throw std::runtime_error("The communication library does not load");
        Bind(m_register, "VTPRegister");
        Bind(m_unregister, "VTPUnregister");
        Bind(m_send, "VTPSend");
        Bind(m_receive, "VTPReceive");
        Bind(m_clear, "VTPClearBuffer");
        Bind(m_getObjectId, "VTPGetObjectID");
        Bind(m_enableFilter, "VTPEnableObjectIDFilter");
        Bind(m_releaseObjectId, "VTPReleaseObjectID");
        Bind(m_getTransactionId, "VTPGetUTID");

        Check(m_register(connection, &m_stream, L"bench", kVtpRegistration), "VTPRegister");
        Check(m_getObjectId(m_stream, &m_objectId), "VTPGetObjectID");
        Check(m_enableFilter(m_stream, TRUE), "VTPEnableObjectIDFilter");
    }

    ~CHandStream()
    {
        m_releaseObjectId(m_stream);
        m_unregister(m_stream);
        FreeLibrary(m_library);
    }

    CHandStream(const CHandStream&) = delete;
    CHandStream& operator=(const CHandStream&) = delete;

    // Sends the request with a new transaction id, and checks that the reply answers it.
    void Exchange(Bytes& request)
    {
        using Frame::kResource, Frame::kSenderObject, Frame::kTransactionId;
        constexpr DWORD kTimeOut = 5000; // ms, as a stream has unless told otherwise

        Check(m_clear(m_stream), "VTPClearBuffer");
        Check(m_getTransactionId(&request[kTransactionId]), "VTPGetUTID");
        request[kSenderObject] = m_objectId;
        const auto vexlo = static_cast<DWORD>(Oxv::Communication::EMessageType::Vexlo);
        DWORD ticket = 0;
        Check(m_send(m_stream, request.data(), static_cast<DWORD>(request.size()), vexlo, kVtpSendMode, kTimeOut,
                     nullptr, nullptr, nullptr, &ticket),
              "VTPSend");

        BYTE* buffer = m_buffer.data();
        DWORD size = static_cast<DWORD>(m_buffer.size());
        DWORD length = 0;
        DWORD unread[2] = {};
        Check(m_receive(m_stream, &buffer, &size, &length, &unread[0], &unread[1], kTimeOut, nullptr, nullptr, nullptr),
              "VTPReceive");
        if (length <= kTransactionId || m_buffer[kResource] != request[kResource] ||
            m_buffer[kTransactionId] != request[kTransactionId])
            throw std::runtime_error("The phone's reply by hand does not answer the request");
    }

private:
    template <class Function>
    void Bind(Function*& function, const char* name)
    {
        function = reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(m_library, name)));
        if (function == nullptr)
            throw std::runtime_error(std::string("The communication library has no ") + name);
    }

    HMODULE m_library = nullptr;
    decltype(VTPRegister)* m_register = nullptr;
    decltype(VTPUnregister)* m_unregister = nullptr;
    decltype(VTPSend)* m_send = nullptr;
    decltype(VTPReceive)* m_receive = nullptr;
    decltype(VTPClearBuffer)* m_clear = nullptr;
    decltype(VTPGetObjectID)* m_getObjectId = nullptr;
    decltype(VTPEnableObjectIDFilter)* m_enableFilter = nullptr;
    decltype(VTPReleaseObjectID)* m_releaseObjectId = nullptr;
    decltype(VTPGetUTID)* m_getTransactionId = nullptr;
    DWORD m_stream = 0;
    BYTE m_objectId = 0;
    std::array<BYTE, 1024> m_buffer{};
};

// Points every stream that opens meanwhile at the communication library in `folder`, as a station's set-up would, and
// puts back the folder that was there.
class CLinkFolder {
public:
    explicit CLinkFolder(const std::string& folder)
    {
        DWORD size = sizeof m_previous;
        Check(HRESULT_FROM_WIN32(RegGetValueA(HKEY_LOCAL_MACHINE, kLinkKey, kLinkFolderValue, RRF_RT_REG_SZ, nullptr,
                                              m_previous, &size)),
              "Reading where the communication library is");
        if (!Set(folder.c_str()))
            throw std::runtime_error("Cannot point the streams at another communication library");
    }

    ~CLinkFolder()
    {
        if (!Set(m_previous))
            std::fputs("The benchmark could not point the streams back at their communication library\n", stderr);
    }

    CLinkFolder(const CLinkFolder&) = delete;
    CLinkFolder& operator=(const CLinkFolder&) = delete;

private:
    static bool Set(const char* folder) noexcept
    {
        const auto size = static_cast<DWORD>(std::strlen(folder) + 1);
        return RegSetKeyValueA(HKEY_LOCAL_MACHINE, kLinkKey, kLinkFolderValue, REG_SZ, folder, size) == ERROR_SUCCESS;
    }

    char m_previous[MAX_PATH] = {};
};

// The folder of the bare communication library, beside the benchmark's own.
std::string BareLinkFolder()
{
    char program[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, program, MAX_PATH);
    if (length == 0 || length == MAX_PATH)
        throw std::runtime_error("The benchmark does not know where it is");
    const std::string path(program, length);
    return path.substr(0, path.find_last_of('\\')) + R"(\bare)";
}

// ---- Decoding

// A reply of the DSP with `count` sub-blocks, the five kinds that it sends in turn.
Bytes InfoQueryReply(std::size_t count)
{
    const Bytes kinds[] = {
        {0x00, 0x0A, 0x00, 0x1C, 0x00, 0x01, 0x00, 0x64, 0x00, 0x65, 0x00, 0x66, 0x00, 0x67,
         0x00, 0x68, 0x00, 0x69, 0x00, 0x6A, 0x00, 0x6B, 0x00, 0x6C, 0x01, 0x6D, 0x00, 0x00},
        {0x00, 0x0B, 0x00, 0x10, 0x00, 0xC8, 0x00, 0xC9, 0x00, 0xCA, 0x00, 0xCB, 0x00, 0xCC, 0x00, 0xCD},
        {0x00, 0x16, 0x00, 0x08, 0x00, 0x00, 0x00, 0x01},
        {0x00, 0x0D, 0x00, 0x08, 0x00, 0x01, 0x00, 0x02},
        {0x00, 0x0C, 0x00, 0x14, 0x00, 0x01, 0x00, 0x02, 0x00, 0x03,
         0x00, 0x04, 0x00, 0x05, 0x00, 0x06, 0x00, 0x07, 0x00, 0x00},
    };
    Bytes frame = {0x00, 0x10, 0x00, 0xEC, 0x00, 0x00, 0x40, 0x00, 0x07, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00};
    frame.push_back(static_cast<std::uint8_t>(count));
    for (std::size_t i = 0; i < count; ++i)
        frame.insert(frame.end(), kinds[i % std::size(kinds)].begin(), kinds[i % std::size(kinds)].end());
    const std::size_t length = frame.size() - Frame::kUncountedBytes;
    frame[Frame::kLength] = static_cast<std::uint8_t>(length >> 8);
    frame[Frame::kLength + 1] = static_cast<std::uint8_t>(length);
    return frame;
}

// Nanoseconds per sub-block, for a reply object made anew for each frame, as an exchange makes one.
std::array<double, 2> DecodingPerSubBlock(std::size_t few, std::size_t many)
{
    using Oxv::ServerApi::CommonDspTest::CCTestCdspInfoQueryResp;
    const Bytes fewFrame = InfoQueryReply(few);
    const Bytes manyFrame = InfoQueryReply(many);
    const auto decode = [](const Bytes& frame) {
        return [&frame] {
            CCTestCdspInfoQueryResp reply;
            reply.SetData(frame);
        };
    };
    // Each side decodes about as many sub-blocks.
    const int manyRuns = 400;
    const int fewRuns = static_cast<int>(manyRuns * many / few);
    const auto fewTime = TimeSideBySide<1>({decode(fewFrame)}, fewRuns)[0];
    const auto manyTime = TimeSideBySide<1>({decode(manyFrame)}, manyRuns)[0];
    return {fewTime * 1000 / static_cast<double>(few), manyTime * 1000 / static_cast<double>(many)};
}

// ---- The DLL

struct CFeatures {
    ComPtr<IGsmRf> root;
    ComPtr<IGsmRfControl> control;
    ComPtr<IGsmRssi> rssi;
    ComPtr<IGsmRfInfo> info;
    ComPtr<IGsmMultiSlot> multiSlot;
};

CFeatures CreateFeatures(IKvSubsystemAccess* access)
{
    CFeatures features;
    ComPtr<ISetSubsystemAccess> handOver;
    Check(CoCreateInstance(CLSID_GsmRf, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(features.root.GetAddressOf())),
          "Creating the root");
    Check(features.root.As(&handOver), "ISetSubsystemAccess");
    Check(handOver->SetSubsystemAccess(access), "SetSubsystemAccess");
    Check(features.root->get_GsmRfControl(features.control.GetAddressOf()), "get_GsmRfControl");
    Check(features.root->get_GsmRssi(features.rssi.GetAddressOf()), "get_GsmRssi");
    Check(features.root->get_GsmRfInfo(features.info.GetAddressOf()), "get_GsmRfInfo");
    Check(features.root->get_GsmMultiSlot(features.multiSlot.GetAddressOf()), "get_GsmMultiSlot");
    return features;
}

// One of several kinds of call, failures among them, by turn.
void MixedOperation(const CFeatures& features, long turn)
{
    double dbm = 0;
    switch (turn % 7) {
    case 0:
        Check(features.control->SetRfOff(), "SetRfOff");
        break;
    case 1:
        Check(features.rssi->ReadRssi(turn % 3, &dbm), "ReadRssi");
        break;
    case 2: {
        ComPtr<IGsmRxParameters> rx;
        Check(features.control->CreateRxParameters(rx.GetAddressOf()), "CreateRxParameters");
        Check(rx->put_Band(0), "put_Band");
        Check(rx->put_Channel(37), "put_Channel");
        Check(rx->put_MonitorChannel(37), "put_MonitorChannel");
        Check(features.control->WriteRx(rx.Get()), "WriteRx");
        break;
    }
    case 3: {
        ComPtr<IGsmTxParameters> tx;
        Check(features.control->CreateTxParameters(tx.GetAddressOf()), "CreateTxParameters");
        Check(tx->put_Band(0), "put_Band");
        Check(tx->put_Channel(37), "put_Channel");
        Check(tx->put_PowerLevel(5), "put_PowerLevel");
        Check(features.control->WriteTx(tx.Get()), "WriteTx");
        break;
    }
    case 4: {
        LONG count = 0;
        Check(features.info->Refresh(), "Refresh");
        Check(features.info->get_BandCount(&count), "get_BandCount");
        break;
    }
    case 5: {
        ComPtr<IGsmMultiSlotBursts> bursts;
        Check(features.multiSlot->CreateMultiSlotBursts(bursts.GetAddressOf()), "CreateMultiSlotBursts");
        Check(bursts->SetBandDefaults(0), "SetBandDefaults");
        Check(features.multiSlot->SendBursts(bursts.Get()), "SendBursts");
        break;
    }
    default:
        // Refused, with error information.
        if (SUCCEEDED(features.rssi->ReadRssi(7, &dbm)))
            throw std::runtime_error("ReadRssi took an index that it should refuse");
        SetErrorInfo(0, nullptr);
        break;
    }
}

// The most that an exchange through the DLL may take, as a multiple of the same frames sent by hand: over the
// simulated link, and over the bare one, where nearly all of the time is the DLL's own.
constexpr double kOverTheLink = 1.3;
constexpr double kOverTheBareLink = 8;

void PrintFigure(const char* figure, const std::string& measured, const char* target, bool reached)
{
    std::printf("%-66s %-28s %-12s %s\n", figure, measured.c_str(), target, reached ? "reached" : "NOT REACHED");
}

std::string Format(const char* format, double a, double b = 0, double c = 0)
{
    char text[128];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

// A ratio as it is printed, to two decimals, so that a mark is judged on the figure that the reader sees.
double AsPrinted(double ratio)
{
    return std::strtod(Format("%.2f", ratio).c_str(), nullptr);
}

// The log of the host, and that of the library that the DLL's global logger writes to.
std::vector<Simulator::CJournal*> Logs(Simulator::CHost& host)
{
    std::vector<Simulator::CJournal*> logs = {&host.Log()};
    if (const HMODULE library = GetModuleHandleA("trace_journal.dll")) {
        const auto journal =
            reinterpret_cast<decltype(&GetJournal)>(reinterpret_cast<void*>(GetProcAddress(library, "GetJournal")));
        if (journal != nullptr)
            logs.push_back(journal());
    }
    return logs;
}

// The DLL's heap in use after one station's run, each on a new phone with a new root, and after `count` of them.
std::pair<long long, long long> HeapOfRoots(int count)
{
    ComPtr<IClassFactory> factory;
    Check(CoGetClassObject(CLSID_GsmRf, CLSCTX_INPROC_SERVER, nullptr, IID_PPV_ARGS(factory.GetAddressOf())),
          "CoGetClassObject");
    std::pair<long long, long long> inUse;
    for (int run = 1; run <= count; ++run) {
        Simulator::CHost host;
        PrepareGenericPhone(host);
        const CStationRun station = RunStation(*factory.Get(), host);
        if (!station.failedCall.empty())
            throw std::runtime_error("The station's run failed at " + station.failedCall);
        if (run == 1)
            inUse.first = DllHeap::BytesInUse();
    }
    inUse.second = DllHeap::BytesInUse();
    return inUse;
}

void Run(Simulator::CHost& host)
{
    const CFeatures features = CreateFeatures(host.Access());
    for (Simulator::CJournal* log : Logs(host)) {
        log->Settings() = {-1, 0};
        log->Take();
    }
    DllHeap::Watch("kv_gsmrf_impl.dll");
    Simulator::CConnection& link = host.Connection();

    // The frames that the DLL sends, to be sent again by hand.
    Check(features.control->SetRfOff(), "SetRfOff");
    double dbm = 0;
    Check(features.rssi->ReadRssi(0, &dbm), "ReadRssi");
    auto sent = link.TakeSent();
    if (sent.size() != 2)
        throw std::runtime_error("SetRfOff and ReadRssi are not one exchange each");
    Bytes rfOffFrame = sent[0].bytes;
    Bytes rssiFrame = sent[1].bytes;
    CHandStream hand(&link);

    // The link keeps every frame until it is asked for them, on either path alike.
    int turn = 0;
    const auto emptyingTheLink = [&](auto call) {
        return [&, call] {
            call();
            if (++turn % 4096 == 0)
                link.TakeSent();
        };
    };
    const auto rfOff = emptyingTheLink([&] { Check(features.control->SetRfOff(), "SetRfOff"); });
    const auto rssi = emptyingTheLink([&] { Check(features.rssi->ReadRssi(0, &dbm), "ReadRssi"); });
    const auto rfOffByHand = emptyingTheLink([&] { hand.Exchange(rfOffFrame); });
    const auto rssiByHand = emptyingTheLink([&] { hand.Exchange(rssiFrame); });
    const auto times = TimeSideBySide<4>({rfOff, rfOffByHand, rssi, rssiByHand}, 2000);

    // The same over the bare link, through a root of its own, whose streams open while the registry points there.
    CFeatures bare;
    std::optional<CHandStream> bareHand;
    {
        const CLinkFolder bareLink(BareLinkFolder());
        bare = CreateFeatures(host.Access());
        Check(bare.control->SetRfOff(), "SetRfOff over the bare link");
        Check(bare.rssi->ReadRssi(0, &dbm), "ReadRssi over the bare link");
        bareHand.emplace(&link);
    }
    const auto bareTimes = TimeSideBySide<4>(
        {[&] { Check(bare.control->SetRfOff(), "SetRfOff"); }, [&] { bareHand->Exchange(rfOffFrame); },
         [&] { Check(bare.rssi->ReadRssi(0, &dbm), "ReadRssi"); }, [&] { bareHand->Exchange(rssiFrame); }},
        2000);

    ComPtr<IGsmRxParameters> rx;
    Check(features.control->CreateRxParameters(rx.GetAddressOf()), "CreateRxParameters");
    Check(rx->put_Band(0), "put_Band");
    Check(rx->put_Channel(37), "put_Channel");
    Check(rx->put_MonitorChannel(37), "put_MonitorChannel");
    ComPtr<IGsmTxParameters> tx;
    Check(features.control->CreateTxParameters(tx.GetAddressOf()), "CreateTxParameters");
    Check(tx->put_Band(0), "put_Band");
    Check(tx->put_Channel(37), "put_Channel");
    Check(tx->put_PowerLevel(5), "put_PowerLevel");
    const auto writeRx = emptyingTheLink([&] { Check(features.control->WriteRx(rx.Get()), "WriteRx"); });
    const auto writeTx = emptyingTheLink([&] { Check(features.control->WriteTx(tx.Get()), "WriteTx"); });

    const auto rfOffAllocations = AllocationsOf(rfOff);
    const auto rssiAllocations = AllocationsOf(rssi);
    const auto writeRxAllocations = AllocationsOf(writeRx);
    const auto writeTxAllocations = AllocationsOf(writeTx);

    const auto [fewCost, manyCost] = DecodingPerSubBlock(16, 255);

    long turnOfMix = 0;
    const auto mix = [&](long count) {
        for (long i = 0; i < count; ++i) {
            MixedOperation(features, turnOfMix++);
            if (turnOfMix % 4096 == 0)
                link.TakeSent();
        }
    };
    // The system DLLs keep caches of their own, which fill up during the first few thousand.
    mix(1000);
    link.TakeSent();
    const long long inUseAfterFew = DllHeap::BytesInUse();
    const long long allAfterFew = AllHeapInUse();
    mix(9000);
    link.TakeSent();
    const long long allAfterSome = AllHeapInUse();
    mix(90000);
    link.TakeSent();
    const long long inUseAfterMany = DllHeap::BytesInUse();
    const long long allAfterMany = AllHeapInUse();
    const auto [inUseAfterRoot, inUseAfterRoots] = HeapOfRoots(1000);

    for (Simulator::CJournal* log : Logs(host)) {
        if (!log->Take().empty())
            throw std::runtime_error("Something was logged, so the figures are not those with the log off");
    }

    std::printf("%-66s %-28s %-12s\n", "figure", "measured", "must reach");
    const auto printRatio = [](const char* figure, double dll, double byHand, double most) {
        const double ratio = dll / byHand;
        PrintFigure(figure, Format("%.2f times (%.2f / %.2f us)", ratio, dll, byHand),
                    Format("at most %g", most).c_str(), AsPrinted(ratio) <= most);
    };
    printRatio("SetRfOff through the DLL, against the frames by hand", times[0], times[1], kOverTheLink);
    printRatio("  the same over a bare link", bareTimes[0], bareTimes[1], kOverTheBareLink);
    printRatio("ReadRssi through the DLL, against the frames by hand", times[2], times[3], kOverTheLink);
    printRatio("  the same over a bare link", bareTimes[2], bareTimes[3], kOverTheBareLink);
    const auto printAllocations = [](const char* figure, std::pair<long long, long long> range) {
        PrintFigure(figure, Range(range), "none", range.second == 0);
    };
    printAllocations("heap allocations in a SetRfOff exchange", rfOffAllocations);
    printAllocations("heap allocations in a ReadRssi exchange", rssiAllocations);
    printAllocations("heap allocations in a WriteRx, with its RF stop", writeRxAllocations);
    printAllocations("heap allocations in a WriteTx, with its RF stop", writeTxAllocations);
    const double decodingRatio = manyCost / fewCost;
    PrintFigure("decoding per sub-block, 255 sub-blocks against 16",
                Format("%.2f times (%.0f / %.0f ns)", decodingRatio, manyCost, fewCost), "at most 1.3",
                AsPrinted(decodingRatio) <= 1.3);
    PrintFigure("DLL heap in use after 100,000 mixed operations, against 1,000",
                Format("%+.0f bytes (%.0f / %.0f)", static_cast<double>(inUseAfterMany - inUseAfterFew),
                       static_cast<double>(inUseAfterMany), static_cast<double>(inUseAfterFew)),
                "no growth", inUseAfterMany <= inUseAfterFew);
    std::printf("%-66s %.0f / %.0f / %.0f bytes\n", "all heap in use after 1,000 / 10,000 / 100,000 of them",
                static_cast<double>(allAfterFew), static_cast<double>(allAfterSome), static_cast<double>(allAfterMany));
    PrintFigure("DLL heap in use after 1,000 roots through every feature, against 1",
                Format("%+.0f bytes (%.0f / %.0f)", static_cast<double>(inUseAfterRoots - inUseAfterRoot),
                       static_cast<double>(inUseAfterRoots), static_cast<double>(inUseAfterRoot)),
                "no growth", inUseAfterRoots <= inUseAfterRoot);
}

} // namespace

int main()
try {
    Check(CoInitializeEx(nullptr, COINIT_MULTITHREADED), "CoInitializeEx");
    {
        Simulator::CHost host;
        Run(host);
    }
    CoUninitialize();
    return 0;
} catch (const std::exception& failure) {
    std::fprintf(stderr, "The benchmark failed: %s\n", failure.what());
    return 1;
}
