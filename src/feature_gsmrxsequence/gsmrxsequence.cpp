#include "feature_gsmrxsequence/gsmrxsequence.h"

#include "feature_gsmrfcontrol/gsmrfcontrol.h"
#include "feature_gsmrfcontrol/rf_stop.h"
#include "feature_gsmrxsequence/rx_reply.h"
#include "feature_gsmrxsequence/rx_store.h"

#include <wkm_gsm_dsp_test_kpl.h>

#include <cmath>
#include <type_traits>
#include <utility>

using namespace Oxv::Communication;
using namespace Oxv::ServerApi::GsmDspTest;

namespace {

constexpr const char* kNoCollection = "Error creating new IDoubleValues collection interface.";

// Where a host fills values of one band for storing.
constexpr CRxCollections::Create kTuningValues[kRxBandCount] = {
    &CRxCollections::Make<&IsStorableRxValue<3000, 4000>>, &CRxCollections::Make<&IsStorableRxValue<3100, 4116>>,
    &CRxCollections::Make<&IsStorableRxValue<3200, 4200>>, &CRxCollections::Make<&IsStorableRxValue<3200, 4300>>};

// The request that asks for the channel list has 0 in every field after the band. The encoder refuses a field that
// was not set, and the constructor sets them all: it takes exactly this many after the band.
constexpr std::size_t kFieldsAfterBand = 27;

template <std::size_t... Field>
CTestRxSequence ChannelListRequest(std::uint32_t tunings, std::uint32_t band, std::index_sequence<Field...>)
{
    return CTestRxSequence(tunings, band, (static_cast<void>(Field), 0)...);
}

// How a field of the request is filled from its group.
template <class Group>
using CFieldCopy = void (*)(CTestRxSequence& request, Group& group, CLocation at);

template <class Getter>
struct CGetterOf;
template <class Group, class Value>
struct CGetterOf<HRESULT (STDMETHODCALLTYPE Group::*)(Value*)> {
    using GroupType = Group;
};
template <auto getter>
using GroupOf = typename CGetterOf<decltype(getter)>::GroupType;

LONG AsIs(LONG value)
{
    return value;
}

std::uint32_t AfcFlag(VARIANT_BOOL doAfc)
{
    return doAfc == VARIANT_TRUE ? 1 : 0;
}

// The property, converted; a level or an accuracy that is not finite is refused.
template <auto getter, auto setter, auto convert = AsIs>
void Copy(CTestRxSequence& request, GroupOf<getter>& group, CLocation at)
{
    const auto value = ReadProperty(group, getter, at);
    if constexpr (std::is_same_v<decltype(value), const double>)
        Verify(std::isfinite(value), E_INVALIDARG, at);
    (request.*setter)(convert(value));
}

// With the default AGC selected, the group has no value of its own to tell, and 0 goes.
template <auto selection, auto value, auto setSelection, auto setValue>
void CopyAgc(CTestRxSequence& request, GroupOf<selection>& group, CLocation at)
{
    constexpr LONG kDefaultAgc = 1;
    const LONG selected = ReadProperty(group, selection, at);
    (request.*setSelection)(selected);
    (request.*setValue)(selected == kDefaultAgc ? 0 : ReadProperty(group, value, at));
}

// Each group's fields, in the order in which they are read.
using Rx = IGsmRxParameters;
constexpr CFieldCopy<Rx> kRxFields[] = {
    Copy<&Rx::get_Band, &CTestRxSequence::SetRxBand>,
    Copy<&Rx::get_Channel, &CTestRxSequence::SetRxChannel>,
    Copy<&Rx::get_MonitorChannel, &CTestRxSequence::SetRxMonitorChannel>,
    Copy<&Rx::get_Afc, &CTestRxSequence::SetRxAfc>,
    Copy<&Rx::get_Agc, &CTestRxSequence::SetRxAgc>,
};

using Snr = IGsmSnrParameters;
constexpr CFieldCopy<Snr> kSnrFields[] = {
    Copy<&Snr::get_Channel, &CTestRxSequence::SetSnrChannel>,
    Copy<&Snr::get_Level, &CTestRxSequence::SetSnrLevel, ScaledLevel>,
    Copy<&Snr::get_AgcSelection, &CTestRxSequence::SetSnrAgcSelection>,
    Copy<&Snr::get_AgcSelectionValue, &CTestRxSequence::SetSnrAgcSelectionValue>,
    Copy<&Snr::get_Accuracy, &CTestRxSequence::SetSnrAccuracy, ScaledAccuracy>,
    Copy<&Snr::get_Timeout, &CTestRxSequence::SetSnrTimeout>,
};

using Rssi = IGsmRssiParameters;
constexpr CFieldCopy<Rssi> kRssiFields[] = {
    Copy<&Rssi::get_Channel, &CTestRxSequence::SetRssiChannel>,
    Copy<&Rssi::get_Channel2, &CTestRxSequence::SetRssiChannel2>,
    Copy<&Rssi::get_Channel3, &CTestRxSequence::SetRssiChannel3>,
    Copy<&Rssi::get_Level, &CTestRxSequence::SetRssiLevel, ScaledLevel>,
    CopyAgc<&Rssi::get_AgcSelection, &Rssi::get_AgcSelectionValue, &CTestRxSequence::SetRssiAgcSelection,
            &CTestRxSequence::SetRssiAgcSelectionValue>,
    Copy<&Rssi::get_Accuracy, &CTestRxSequence::SetRssiAccuracy, ScaledAccuracy>,
    Copy<&Rssi::get_Timeout, &CTestRxSequence::SetRssiTimeout>,
};

using BandFilter = IGsmBandFilterParameters;
constexpr CFieldCopy<BandFilter> kBandFilterFields[] = {
    Copy<&BandFilter::get_Level, &CTestRxSequence::SetBandFilterLevel, WholeLevel>,
    Copy<&BandFilter::get_Timeout, &CTestRxSequence::SetBandFilterTimeout>,
};

using Calibration = IGsmRxCalibrationParameters;
constexpr CFieldCopy<Calibration> kCalibrationFields[] = {
    Copy<&Calibration::get_Channel, &CTestRxSequence::SetRxCalibrationChannel>,
    Copy<&Calibration::get_Level, &CTestRxSequence::SetRxCalibrationLevel, WholeLevel>,
    CopyAgc<&Calibration::get_AgcSelection, &Calibration::get_AgcSelectionValue,
            &CTestRxSequence::SetRxCalibrationAgcSelection, &CTestRxSequence::SetRxCalibrationAgcSelectionValue>,
    Copy<&Calibration::get_DoAfc, &CTestRxSequence::SetRxCalibrationDoAfc, AfcFlag>,
    Copy<&Calibration::get_Timeout, &CTestRxSequence::SetRxCalibrationTimeout>,
};

template <class Group, std::size_t N>
void CopyGroup(CTestRxSequence& request, CGsmRxSeqParameters& set,
               HRESULT (STDMETHODCALLTYPE CGsmRxSeqParameters::*getter)(Group**), const CFieldCopy<Group> (&fields)[N],
               CLocation at)
{
    const auto group = Require<Group>([&](Group** out) { return (set.*getter)(out); }, at);
    for (const CFieldCopy<Group> copy : fields)
        copy(request, *group.Get(), at);
}

// In the ANSI code page, as the log shows it.
std::string AnsiText(const std::wstring& name)
{
    const int length = static_cast<int>(name.size());
    std::string text(
        static_cast<std::size_t>(WideCharToMultiByte(CP_ACP, 0, name.data(), length, nullptr, 0, nullptr, nullptr)),
        '\0');
    WideCharToMultiByte(CP_ACP, 0, name.data(), length, text.data(), static_cast<int>(text.size()), nullptr, nullptr);
    return text;
}

void Add(IDoubleValues& values, LONG id, double value, CLocation location)
{
    CheckHr(values.Add(id, value), location);
}

// Where the chip's replies are checked, the stream decodes this one as it receives it, as it does any server's
// message, so that a reply that cannot be decoded is a failed exchange.
class CRxReplyMessage final : public CKplMessage {
public:
    CRxReplyMessage(const CRxChip& chip, IDLogInterface& log) : CKplMessage(log), m_chip(chip) {}

    void SetData(ByteView frame) override
    {
        CKplMessage::SetData(frame);
        CheckRxReply(m_chip, GetReceived());
    }

private:
    const CRxChip& m_chip;
};

} // namespace

CRxSequence::CRxSequence(const CRxChip& chip, const CRxCollections& collections, CObjectName name)
    : CProductApiFeature(name), m_chip(chip), m_collections(collections)
{
}

CRxSequence::~CRxSequence() = default;

STDMETHODIMP CRxSequence::CreateRxSequenceParameters(LONG band, IGsmRxSequenceParameters** parameters)
{
    return ComCall(NameOf("::CreateRxSequenceParameters"), Log(), GSMRF_E_RX_PARAMETERS_FAILED, COuts(parameters), [&] {
        Verify(parameters != nullptr, GSMRF_E_RX_NULL_POINTER, Unit().Here());
        ComPtr<CGsmRxSeqParameters> set;
        CheckHr(CreateInstance(set), Unit().Here());
        set->InitFrom(*this);
        set->SetAfcInit(m_afcInit);
        CheckHr(set->SetDefaultValues(band), Unit().Here());
        CheckHr(set.CopyTo(parameters), Unit().Here());
        m_band = band;
        return S_OK;
    });
}

STDMETHODIMP CRxSequence::GetChannelFrequencies(LONG band, IDoubleValues** frequencies)
{
    return ComCall(NameOf("::GetChannelFrequencies"), Log(), GSMRF_E_RX_SEQUENCE_FAILED, COuts(frequencies), [&] {
        Verify(frequencies != nullptr, GSMRF_E_RX_NULL_POINTER, Unit().Here());
        *frequencies = nullptr;
        ComPtr<IDoubleValues> cached;
        unsigned productChanges = 0;
        {
            const std::lock_guard lock(m_frequenciesLock);
            if (const auto found = m_frequencies.find(band); found != m_frequencies.end())
                cached = found->second;
            productChanges = m_productChanges;
        }
        if (cached)
            return cached.CopyTo(frequencies);

        CTestRxSequence request = ChannelListRequest(m_chip.channelListTunings, static_cast<std::uint32_t>(band),
                                                     std::make_index_sequence<kFieldsAfterBand>());
        CTestRxSequenceResp1 reply;
        CheckHr(GetDefaultStream()->MsgIO(request, reply), Unit().Here());

        ComPtr<IDoubleValues> created;
        CheckHr(m_collections.channels(created.GetAddressOf()), Unit().Here());
        for (std::size_t i = 0; i < reply.GetChannelDataCount(); ++i) {
            const auto frequency = ChannelFrequency(band, reply.GetChannelData(i));
            if (!frequency)
                return Error(GSMRF_E_BAND);
            // The collection keeps the first forty.
            created->Add(static_cast<LONG>(i + 1), *frequency);
        }
        {
            // A notice that came while the phone was asked may well be about the phone that answered.
            const std::lock_guard lock(m_frequenciesLock);
            if (m_productChanges == productChanges)
                m_frequencies[band] = created;
        }
        *frequencies = created.Detach();
        return S_OK;
    });
}

STDMETHODIMP CRxSequence::Tune(IGsmRxSequenceParameters* parameters, IDoubleValues** values)
{
    return ComCall(NameOf("::Tune"), Log(), GSMRF_E_RX_SEQUENCE_FAILED, COuts(values), [&] {
        CReadAhead tuning([&] {
            Verify(parameters != nullptr, GSMRF_E_RX_NULL_POINTER, Unit().Here());
            const CHeld held(*parameters);
            CTuning read{ReadRequest(held), 0, m_band};
            read.timeout = held.Read(&IGsmRxSequenceParameters::get_Timeout, Unit().Here());
            return read;
        });
        DemandAccess(Unit().Here());
        StopRf(*this, Log(), Unit().Here());
        Verify(parameters != nullptr, GSMRF_E_RX_NULL_POINTER, Unit().Here());
        Verify(values != nullptr, GSMRF_E_RX_NULL_POINTER, Unit().Here());
        CTuning read = tuning.Take();
        CTestRxSequence sent = AddRxSequenceParams(std::move(read.request));
        SetReceiveTimeOut(read.timeout);

        CRxReplyMessage reply(m_chip, Log());
        CheckHr(GetDefaultStream()->MsgIO(sent, reply), Unit().Here());
        return HandOutResults(reply.GetReceived(), &sent, read.band, values);
    });
}

STDMETHODIMP CRxSequence::StartTune(IGsmRxSequenceParameters* parameters)
{
    return ComCall(NameOf("::StartTune"), Log(), GSMRF_E_RX_SEQUENCE_FAILED, [&] {
        CReadAhead request([&] {
            Verify(parameters != nullptr, GSMRF_E_RX_NULL_POINTER, Unit().Here());
            return ReadRequest(CHeld(*parameters));
        });
        DemandAccess(Unit().Here());
        StopRf(*this, Log(), Unit().Here());
        Verify(parameters != nullptr, GSMRF_E_RX_NULL_POINTER, Unit().Here());
        CTestRxSequence sent = AddRxSequenceParams(request.Take());
        CheckHr(GetDefaultStream()->Send(sent), Unit().Here());
        return S_OK;
    });
}

STDMETHODIMP CRxSequence::WaitForTuningResults(LONG milliseconds, IDoubleValues** values)
{
    return ComCall(NameOf("::WaitForTuningResults"), Log(), GSMRF_E_RX_SEQUENCE_FAILED, COuts(values), [&] {
        Verify(values != nullptr, GSMRF_E_RX_NULL_POINTER, Unit().Here());
        // The values are those of the band chosen when the wait began, whatever is chosen while it waits.
        const LONG band = m_band;
        SetReceiveTimeOut(milliseconds);
        const auto stream = GetDefaultStream();
        CRxReplyMessage reply(m_chip, Log());
        // The failure goes on as it is, after its record where the chip leaves one.
        const auto logged = [&](const Oxv::CHrException& failure) {
            if (m_chip.logsWaitFailure && IsLogged(ELogLevel::Trace))
                LogText(Log(), ("Error description: " + failure.GetText()).c_str());
            throw;
        };
        const auto wait = [&] { AnswerFailure([&] { CheckHr(stream->Wait(reply), Unit().Here()); }, logged); };

        wait();
        // Some DSPs send a short frame ahead of their results.
        if (reply.GetReceived().size() < m_chip.shortestFirstFrame)
            wait();
        return HandOutResults(reply.GetReceived(), nullptr, band, values);
    });
}

STDMETHODIMP CRxSequence::Write(IDoubleValues* values)
{
    return Store(values, false);
}

HRESULT CRxSequence::Store(IDoubleValues* values, bool isSigned)
{
    return ComCall(NameOf("::Write"), Log(), GSMRF_E_RX_WRITE_FAILED, [&] {
        if (m_chip.stored.empty())
            return Error(GSMRF_E_RX_NOT_SUPPORTED);
        const LONG band = m_band;
        CReadAhead read([&] {
            Verify(values != nullptr, GSMRF_E_RX_NULL_POINTER, Unit().Here());
            return ReadStoredValues(CHeld(*values));
        });
        DemandAccess(Unit().Here());
        Verify(values != nullptr, GSMRF_E_RX_NULL_POINTER, Unit().Here());
        const CStoredValues given = read.Take();
        const ComPtr<IDoubleValues> stored = CreateBandValues(band);
        if (!stored)
            return Error(GSMRF_E_RX_BAND);
        CheckHr(AddTuningValuesToCollection(given, *stored.Get(), isSigned), Unit().Here());

        const auto memory = GetPermUpdate();
        m_indexRefresh.RefreshIfDue(*memory, m_chip.queriesIndexes);
        memory->Write(*stored.Get());
        return S_OK;
    });
}

STDMETHODIMP CRxSequence::WriteSigned(IDoubleValues* values)
{
    return ComCall(Log(), [&] {
        if (!m_chip.hasSignedWrite)
            return Error(GSMRF_E_RX_NOT_SUPPORTED);
        if (values == nullptr)
            return Error(GSMRF_E_RX_NULL_POINTER);
        return Store(values, true);
    });
}

STDMETHODIMP CRxSequence::CreateTuningValues(LONG band, IDoubleValues** values)
{
    return ComCall(Log(), GSMRF_E_RX_BAND, COuts(values), [&] {
        if (!m_chip.hasSignedWrite)
            return Error(GSMRF_E_RX_NOT_SUPPORTED);
        const std::size_t index = RxBandIndex(band);
        if (index >= kRxBandCount)
            return WithoutErrorInfo(GSMRF_E_RX_BAND);
        const HRESULT hr = kTuningValues[index](values);
        if (SUCCEEDED(hr))
            m_band = band;
        return hr;
    });
}

// Only the groups' getters leave records here; the step's own come where the step is.
CRxSequence::CReadRequest CRxSequence::ReadRequest(const CHeld<IGsmRxSequenceParameters>& parameters)
{
    const auto set = Recognise<CGsmRxSeqParameters>(&*parameters);
    Verify(set != nullptr, GSMRF_E_RX_SEQUENCE_FAILED, Unit().Here());
    const auto held = set->HoldGroups();
    CReadRequest read;
    try {
        const CLocation at = Unit().Here();
        read.request.SetEnabledTunings(set->GetEnabledTunings());
        CopyGroup(read.request, *set.Get(), &CGsmRxSeqParameters::get_RxParameters, kRxFields, at);
        CopyGroup(read.request, *set.Get(), &CGsmRxSeqParameters::get_SnrParameters, kSnrFields, at);
        CopyGroup(read.request, *set.Get(), &CGsmRxSeqParameters::get_RssiParameters, kRssiFields, at);
        CopyGroup(read.request, *set.Get(), &CGsmRxSeqParameters::get_BandFilterParameters, kBandFilterFields, at);
        CopyGroup(read.request, *set.Get(), &CGsmRxSeqParameters::get_RxCalibrationParameters, kCalibrationFields, at);
        read.isWhole = true;
    } catch (const Oxv::CRefusal&) {
        throw; // the groups are another thread's for now: nothing is wrong with them
    } catch (...) {
        // Told in the step.
    }
    return read;
}

CTestRxSequence CRxSequence::AddRxSequenceParams(CReadRequest read)
{
    {
        const CDLogFunctionTrace trace(NameOf("::AddRxSequenceParams"), Log());
        if (!read.isWhole) {
            LogText(Log(),
                    "Error in AddRxSequenceParams() method. Unable to add all input parameters to request message.");
        }
    }
    CheckHr(read.isWhole ? S_OK : E_FAIL, Unit().Here());
    return std::move(read.request);
}

void CRxSequence::SetReceiveTimeOut(LONG milliseconds)
{
    CheckHr(GetDefaultStream()->SetTimeOut(ETimeOut::Receive, static_cast<DWORD>(milliseconds)), Unit().Here());
}

HRESULT CRxSequence::HandOutResults(ByteView frame, CTestRxSequence* request, LONG band, IDoubleValues** values)
{
    CRxReply reply;
    try {
        reply = ReadRxReply(m_chip, frame, RxBandIndex(band));
    } catch (const Oxv::ServerApi::CException& failure) {
        // As the stream reports a reply that it cannot decode.
        SetServerApiErrorInfo(failure);
        ThrowHr(failure.GetCode(), Unit().Here());
    }
    if (reply.failedStep != 0) {
        const HRESULT hr = RxSequenceStatusToHr(reply.status, reply.failedStep);
        // The server is named after the request, encoded once more, or else after the reply.
        if (request == nullptr)
            return Error(hr, {GetResourceName(frame), "", DumpMessageBytes(frame)});
        const SharedBytes sent = request->GetData();
        return Error(hr, {GetResourceName(*sent), DumpMessageBytes(*sent), DumpMessageBytes(frame)});
    }

    ComPtr<IDoubleValues> results = CreateBandValues(band);
    if (!results)
        return Error(GSMRF_E_RX_BAND);
    if (reply.measuredAfc) {
        *m_afcInit = *reply.measuredAfc;
        if (const auto rfControl = Recognise<CGsmRfControl>(&GetRfControl()))
            rfControl->SetAfc(*reply.measuredAfc);
    }
    const CDLogFunctionTrace trace(NameOf("::AddAllValuesToCollection"), Log());
    for (const auto& [id, value] : reply.values)
        results->Add(id, value);
    *values = results.Detach();
    return S_OK;
}

ComPtr<IDoubleValues> CRxSequence::CreateBandValues(LONG band)
{
    ComPtr<IDoubleValues> values;
    if (const std::size_t index = RxBandIndex(band); index < kRxBandCount)
        CheckHr(m_collections.bands[index](values.GetAddressOf()), Unit().Here());
    else
        LogText(Log(), kNoCollection);
    return values;
}

// The caller's values, and the partner of each that is stored as a pair, read under the collection's lock where it is
// ours.
CRxSequence::CStoredValues CRxSequence::ReadStoredValues(const CHeld<IDoubleValues>& source) const
{
    const CLocation at = Unit().Here();
    CStoredValues read{ReadGivenValues(*source, {at, at, at, at, at}), {}};
    for (const CGivenValue& given : read.given.values) {
        const CRxStoreRun* run = FindStoreRun(m_chip, given.id);
        double second = 0;
        const bool isPair = run != nullptr && run->store == ERxStore::ChannelFilterPair;
        read.partners.push_back(isPair && SUCCEEDED(source->GetValue(given.id + 1, &second))
                                    ? std::optional<double>(second)
                                    : std::nullopt);
    }
    return read;
}

// Every value is checked before the first is stored.
HRESULT CRxSequence::AddTuningValuesToCollection(const CStoredValues& source, IDoubleValues& target, bool isSigned)
{
    return UnlockedCall(NameOf("::AddTuningValuesToCollection"), Log(), [&] {
        for (std::size_t i = 0; i < source.given.values.size(); ++i) {
            const auto& [id, value, name] = source.given.values[i];
            const CRxStoreRun* run = FindStoreRun(m_chip, id);
            if (run == nullptr) {
                if (IsLogged(ELogLevel::Trace)) {
                    const std::string text = "Identifier [" + AnsiText(name) + "] skipped";
                    LogText(Log(), text.c_str());
                }
                continue;
            }
            Verify(std::isfinite(value), E_INVALIDARG, Unit().Here());
            switch (run->store) {
            case ERxStore::AmRegister:
                Add(target, id, StoredAmRegister(value), Unit().Here());
                break;
            case ERxStore::Offset:
                Add(target, id, StoredOffset(value, isSigned), Unit().Here());
                break;
            case ERxStore::AsIs:
                Add(target, id, value, Unit().Here());
                break;
            case ERxStore::ChannelFilter:
                Add(target, id, StoredChannelFilter(value), Unit().Here());
                break;
            case ERxStore::ChannelFilterPair: {
                const LONG partner = id + 1;
                const std::optional<double> second = source.partners[i];
                if (!second) {
                    const std::string text = "Error when trying to get the Channel Filter Calibration value " +
                                             std::to_string(partner % 100 + 1) + " for GSM " +
                                             (partner / 100 % 10 == 0 ? "850." : "900.");
                    LogText(Log(), text.c_str());
                    return Error(GSMRF_E_RX_CHANNEL_FILTER_PAIR, {partner});
                }
                Verify(std::isfinite(*second), E_INVALIDARG, Unit().Here());
                const auto [high, low] = StoredChannelFilterPair(value, *second);
                Add(target, id, high, Unit().Here());
                Add(target, partner, low, Unit().Here());
                break;
            }
            }
        }
        source.given.ThrowFailure();
        return S_OK;
    });
}

void CRxSequence::OnProductChanged(const CProductNotice& notice)
{
    if (notice.b || notice.c)
        m_indexRefresh.Set();
    if (!notice.b)
        return;
    std::map<LONG, ComPtr<IDoubleValues>> dropped; // released after the lock is given back
    const std::lock_guard lock(m_frequenciesLock);
    dropped.swap(m_frequencies);
    ++m_productChanges;
}
