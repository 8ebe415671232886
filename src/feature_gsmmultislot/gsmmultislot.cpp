#include "feature_gsmmultislot/gsmmultislot.h"

#include "feature_gsmmultislot/gsmmultislotbursts.h"
#include "feature_gsmrfcontrol/rf_stop.h"
#include "kv_common/create_object.h"

using namespace Oxv::ServerApi::GsmDspTest;

namespace {

constexpr CSourceUnit kUnit{R"(feature_gsmmultislot\gsmmultislot)"};

// What a set of the caller's making delivers from a getter that succeeds and writes nothing.
constexpr LONG kUnwritten = -1;

template <class Interface>
LONG Read(const CHeld<Interface>& object, HRESULT (STDMETHODCALLTYPE Interface::*getter)(LONG*), int site)
{
    return ReadProperty(*object, getter, kUnit.At(site), kUnwritten);
}

CGTestMultiSlotRfControlReq MakeRequest(const CHeld<IGsmMultiSlotBursts>& bursts)
{
    CGTestMultiSlotRfControlReq request;
    request.SetBand(Read(bursts, &IGsmMultiSlotBursts::get_Band, 288));
    request.SetRxChannel(Read(bursts, &IGsmMultiSlotBursts::get_RxChannel, 289));
    request.SetTxChannel(Read(bursts, &IGsmMultiSlotBursts::get_TxChannel, 290));
    request.SetMonitorChannel(Read(bursts, &IGsmMultiSlotBursts::get_MonitorChannel, 291));
    request.SetAfcDac(Read(bursts, &IGsmMultiSlotBursts::get_AfcDac, 292));
    request.SetTxControlDataType(Read(bursts, &IGsmMultiSlotBursts::get_TxControlDataType, 293));
    request.SetTxTimingAdvance(Read(bursts, &IGsmMultiSlotBursts::get_TxTimingAdvance, 294));
    return request;
}

CBurst ReadBurst(const CHeld<IGsmMultiSlotBursts>& bursts, LONG index)
{
    const auto item =
        Require<IGsmMultiSlotBurst>([&](auto out) { return bursts->get_Item(index, out); }, kUnit.At(330));
    const CHeld burst(*item.Get());
    return {Read(burst, &IGsmMultiSlotBurst::get_BurstType, 333),
            Read(burst, &IGsmMultiSlotBurst::get_AgcOrPower, 334)};
}

std::vector<CBurst> ReadBursts(const CHeld<IGsmMultiSlotBursts>& bursts)
{
    const LONG count = Read(bursts, &IGsmMultiSlotBursts::get_Count, 320);
    std::vector<CBurst> read;
    for (LONG i = 0; i < count; ++i)
        read.push_back(ReadBurst(bursts, i + 1));
    return read;
}

void AddBurst(CGTestMultiSlotRfControlReq& request, CBurst burst)
{
    CTestBurstData_005_020 record;
    record.SetBurstType(burst.type);
    record.SetAgcOrPower(burst.agcOrPower);
    request.AddBurstData(record);
}

} // namespace

STDMETHODIMP CGsmMultiSlot::SendBursts(IGsmMultiSlotBursts* bursts)
{
    return ComCall("CGsmMultiSlot::SendBursts", Log(), [&] {
        // All that the frame takes from the set is read at once, under its lock where it is ours: the settings, and
        // then the bursts. To the station the radio stops between the two: it is stopped once the settings are read,
        // and a failure of the bursts' read is told only after that.
        bool hasSettings = false;
        CReadAhead frame([&] {
            Verify(bursts != nullptr, GSMRF_E_MULTISLOT_NULL_POINTER, kUnit.At(287));
            const CHeld held(*bursts);
            CGTestMultiSlotRfControlReq settings = MakeRequest(held);
            hasSettings = true;
            return std::pair(std::move(settings), ReadBursts(held));
        });
        DemandAccess(kUnit.At(285));
        Verify(bursts != nullptr, GSMRF_E_MULTISLOT_NULL_POINTER, kUnit.At(287));
        if (hasSettings)
            StopRf(*this, Log(), kUnit.At(301));

        auto [request, read] = frame.Take();
        for (const CBurst burst : read)
            AddBurst(request, burst);
        CheckHr(AddDefaultBursts(request, static_cast<LONG>(read.size())), kUnit.At(341));

        CGTestMultiSlotRfControlResp reply;
        CheckHr(GetDefaultStream()->MsgIO(request, reply), kUnit.At(344));
        if (reply.GetStatus() == 0)
            return S_OK;
        const SharedBytes sent = request.GetData();
        return Error(GSMRF_E_MULTISLOT_REFUSED,
                     {GetResourceName(*sent), DumpMessageBytes(*sent), DumpMessageBytes(*reply.GetData())});
    });
}

// The request has to name every time slot.
HRESULT CGsmMultiSlot::AddDefaultBursts(CGTestMultiSlotRfControlReq& request, LONG count)
{
    if (count < 1)
        return Error(GSMRF_E_MULTISLOT_NO_BURSTS);
    if (count > std::ssize(kDefaultBursts))
        return Error(GSMRF_E_MULTISLOT_TOO_MANY_BURSTS);
    for (const CBurst burst : std::span(kDefaultBursts).subspan(count))
        AddBurst(request, burst);
    return S_OK;
}

STDMETHODIMP CGsmMultiSlot::CreateMultiSlotBursts(IGsmMultiSlotBursts** bursts)
{
    return ComCall("CGsmMultiSlot::CreateMultiSlotBursts", Log(), COuts(bursts), [&] {
        Verify(bursts != nullptr, GSMRF_E_MULTISLOT_NULL_POINTER, kUnit.At(236));
        CheckHr(CreateObject<CGsmMultiSlotBursts>(bursts), kUnit.At(239));
        return S_OK;
    });
}

STDMETHODIMP CGsmMultiSlot::Stop()
{
    return ComCall("CGsmMultiSlot::Stop", Log(), [&] {
        CheckHr(GetRfControl().SetRfOff(), kUnit.At(204));
        return S_OK;
    });
}
