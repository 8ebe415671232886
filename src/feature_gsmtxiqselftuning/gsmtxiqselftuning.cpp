#include "feature_gsmtxiqselftuning/gsmtxiqselftuning.h"

#include "com_collections/double_values.h"
#include "feature_gsmtxiqselftuning/gsmtxiqselftuningparameters.h"
#include "feature_gsmtxiqselftuning/gsmtxiqselftuningresults.h"
#include "kv_common/create_object.h"

#include <wkm_gsm_dsp_test_kpl.h>

#include <utility>

using namespace Oxv::ServerApi::CommonDspTest;
using Oxv::Communication::ETimeOut;

namespace {

constexpr CSourceUnit kUnit{R"(feature_gsmtxiqselftuning\gsmtxiqselftuning)"};

// A DSP that can self tune answers the version query at once, and one that cannot may not answer at all.
constexpr DWORD kVersionTimeOut = 250;
// Major × 1000 + minor.
constexpr std::uint32_t kFirstSelfTuningVersion = 7;

template <std::int32_t Base>
HRESULT CreateValueSet(IDoubleValues** values)
{
    using Collection = CDoubleValuesImpl<&CGsmTxIqSelfTuning::IsValid<Base, Base + kValuesPerSet - 1>>;
    return CreateObject<Collection>(values);
}

template <std::size_t... Sets>
constexpr auto ValueSetCreators(std::index_sequence<Sets...>)
{
    return std::array{&CreateValueSet<kValueSetBaseIds[Sets]>...};
}

// By value set.
constexpr auto kCreators = ValueSetCreators(std::make_index_sequence<kValueSetBaseIds.size()>());

// The receive time-out goes back to what it was, however the exchange ends.
class CTimeOutChange {
public:
    CTimeOutChange(Oxv::Communication::CStream& stream, DWORD milliseconds) : m_stream(stream)
    {
        CheckHr(stream.GetTimeOut(ETimeOut::Receive, &m_saved), kUnit.Here());
        CheckHr(stream.SetTimeOut(ETimeOut::Receive, milliseconds), kUnit.Here());
    }

    CTimeOutChange(const CTimeOutChange&) = delete;
    CTimeOutChange& operator=(const CTimeOutChange&) = delete;

    ~CTimeOutChange() { m_stream.SetTimeOut(ETimeOut::Receive, m_saved); }

private:
    Oxv::Communication::CStream& m_stream;
    DWORD m_saved = 0;
};

using IParameters = IGsmTxIqSelfTuningParameters;
using Getter = HRESULT (STDMETHODCALLTYPE IParameters::*)(LONG*);

// In the order of the request's fields.
constexpr std::pair<Getter, std::int32_t CSelfTuningSettings::*> kFields[] = {
    {&IParameters::get_Band, &CSelfTuningSettings::band},
    {&IParameters::get_Edge, &CSelfTuningSettings::edge},
    {&IParameters::get_PaMode, &CSelfTuningSettings::paMode},
    {&IParameters::get_PowerLevel, &CSelfTuningSettings::powerLevel},
    {&IParameters::get_Channel, &CSelfTuningSettings::channel},
    {&IParameters::get_DcIOffset, &CSelfTuningSettings::dcIOffset},
    {&IParameters::get_DcQOffset, &CSelfTuningSettings::dcQOffset},
    {&IParameters::get_AmplitudeOffset, &CSelfTuningSettings::amplitudeOffset},
};

// As the parameters tell them. A property that they refuse, as they do without a band, stays not set.
CSelfTuningSettings FetchSettings(CGsmTxIqSelfTuningParameters& parameters)
{
    CSelfTuningSettings settings{.band = kNotSet, .tuningMask = parameters.GetSettings().tuningMask};
    for (const auto& [get, field] : kFields) {
        LONG value = kNotSet;
        (parameters.*get)(&value);
        settings.*field = value;
    }
    return settings;
}

// The status of the last part that failed; 0 when none did. A part is taken only when the answer has it once.
HRESULT ParseSelfTuningResults(const CCTestIqSelfTuningResp& reply, CGsmTxIqSelfTuningResult& result)
{
    HRESULT status = 0;
    const auto take = [&status](HRESULT part) {
        if (part != 0)
            status = part;
    };
    if (reply.GetCTestSbAmplitudeResult_000_002Count() == 1) {
        CSelfTuningValue& amplitude = result.CreateAmplitudeResult();
        FillAmplitude(amplitude, reply.GetCTestSbAmplitudeResult_000_002(0));
        take(amplitude.status);
    }
    if (reply.GetCTestSbDcOffsetResult_000_002Count() == 1) {
        CSelfTuningDcValue& dcOffset = result.CreateDcResult();
        FillDcOffset(dcOffset, reply.GetCTestSbDcOffsetResult_000_002(0));
        take(dcOffset.status);
    }
    if (reply.GetCTestSbPhaseResult_000_002Count() == 1) {
        CSelfTuningValue& phase = result.CreatePhaseResult();
        FillPhase(phase, reply.GetCTestSbPhaseResult_000_002(0));
        take(phase.status);
    }
    return status;
}

} // namespace

STDMETHODIMP CGsmTxIqSelfTuning::CreateSelfTuneParameters(LONG band, IGsmTxIqSelfTuningParameters** parameters)
{
    return ComCall("CGsmTxIqSelfTuning::CreateSelfTuneParameters", Log(), GSMRF_E_SELF_UNEXPECTED, COuts(parameters),
                   [&] {
                       Verify(parameters != nullptr, GSMRF_E_SELF_ARGUMENT, kUnit.Here());
                       ComPtr<CGsmTxIqSelfTuningParameters> created;
                       CheckHr(CreateInstance(created), kUnit.Here());
                       created->SetBand(band);
                       return created->QueryInterface(IID_PPV_ARGS(parameters));
                   });
}

STDMETHODIMP CGsmTxIqSelfTuning::Tune(IGsmTxIqSelfTuningParameters* parameters, IGsmTxIqSelfTuningResult** result)
{
    return ComCall("CGsmTxIqSelfTuning::Tune", Log(), GSMRF_E_SELF_TUNE_UNEXPECTED, COuts(result), [&] {
        DemandAccess(kUnit.Here());
        const auto own = Recognise<CGsmTxIqSelfTuningParameters>(parameters);
        Verify(own != nullptr && result != nullptr, GSMRF_E_SELF_ARGUMENT, kUnit.Here());
        const CSelfTuningSettings settings = FetchSettings(*own.Get());

        CCTestIqSelfTuningReq request;
        if (const HRESULT fault = BuildSelfTuningRequest(settings, request); fault != 0)
            ThrowHr(WithoutErrorInfo(fault), kUnit.Here());
        CCTestIqSelfTuningResp reply;
        CheckHr(GetDefaultStream()->MsgIO(request, reply), kUnit.Here());

        // A part that failed is told by the code; the results go out only when every part has succeeded.
        ComPtr<CGsmTxIqSelfTuningResult> results;
        CheckHr(CreateInstance(results), kUnit.Here());

        HRESULT status = 0;
        const HRESULT parsed = ComCall(Log(), GSMRF_E_SELF_UNEXPECTED, [&] {
            status = ParseSelfTuningResults(reply, *results.Get());
            return S_OK;
        });
        if (FAILED(parsed))
            return parsed;
        if (status != 0) {
            const SharedBytes sent = request.GetData();
            const SharedBytes received = reply.GetData();
            return Error(status, {GetResourceName(*sent), DumpMessageBytes(*sent), DumpMessageBytes(*received)});
        }

        // The DSP has stored what it found, and is to use it.
        Oxv::ServerApi::GsmDspTest::CTestTuningValsRead reload;
        reload.SetBand(static_cast<std::uint32_t>(settings.band));
        Oxv::ServerApi::GsmDspTest::CTestTuningValsReadResp reloaded;
        CheckHr(GetDefaultStream()->MsgIO(reload, reloaded), kUnit.Here());
        return results->QueryInterface(IID_PPV_ARGS(result));
    });
}

STDMETHODIMP CGsmTxIqSelfTuning::get_IsSupported(VARIANT_BOOL* supported)
{
    return ComCall("CGsmTxIqSelfTuning::get_IsSupported", Log(), GSMRF_E_SELF_UNEXPECTED, [&] {
        Verify(supported != nullptr, GSMRF_E_SELF_ARGUMENT, kUnit.Here());
        *supported = VARIANT_FALSE;

        const auto stream = GetDefaultStream();
        const CTimeOutChange quickly(*stream, kVersionTimeOut);
        CCommKplVersionGetReq request;
        CCommKplVersionGetResp reply;
        CheckHr(stream->MsgIO(request, reply), kUnit.Here());
        if (reply.GetKplVersionZzz() * 1000 + reply.GetKplVersionYyy() >= kFirstSelfTuningVersion)
            *supported = VARIANT_TRUE;
        return S_OK;
    });
}

STDMETHODIMP CGsmTxIqSelfTuning::Read(LONG valueSet, IDoubleValues** values)
{
    return ComCall("CGsmTxIqSelfTuning::Read", Log(), COuts(values), [&] {
        Verify(values != nullptr, GSMRF_E_TX_NULL_POINTER, kUnit.Here());
        ComPtr<IDoubleValues> stored;
        CheckHr(CreateDoubleValues(valueSet, stored.GetAddressOf()), kUnit.Here());
        CheckHr(CreateDoubleValues(valueSet, values), kUnit.Here());
        const LONG base = GetValueSetBaseId(valueSet);
        if (base == -1)
            return Error(GSMRF_E_PERM_UNKNOWN_ID);

        const auto memory = GetPermUpdate();
        m_indexRefresh.RefreshIfDue(*memory, true);
        memory->Read(base, *stored.Get());

        const LONG count = ReadProperty(*stored.Get(), &IDoubleValues::get_Count, kUnit.Here());
        for (LONG i = 1; i <= count; ++i) {
            const auto item = Require<IDoubleValue>([&](auto out) { return stored->get_Item(i, out); }, kUnit.Here());
            const LONG id = ReadProperty(*item.Get(), &IDoubleValue::get_Identifier, kUnit.Here());
            const double value = ReadProperty(*item.Get(), &IDoubleValue::get_Value, kUnit.Here());
            const HRESULT added = (*values)->Add(id, StoredToSetting(id - base, value));
            Verify(SUCCEEDED(added) || added == VALUES_E_NOT_ADMITTED, GSMRF_E_TX_VALUE_REFUSED, kUnit.Here());
        }
        return S_OK;
    });
}

HRESULT CGsmTxIqSelfTuning::CreateDoubleValues(LONG valueSet, IDoubleValues** values)
{
    return ComCall("CGsmTxIqSelfTuning::CreateDoubleValues", Log(), GSMRF_E_TX_VALUES, [&] {
        Verify(values != nullptr, GSMRF_E_TX_NULL_POINTER, kUnit.Here());
        if (valueSet < 0 || valueSet >= std::ssize(kCreators))
            return WithoutErrorInfo(GSMRF_E_TX_VALUES);
        CheckHr(kCreators[valueSet](values), kUnit.Here());
        return S_OK;
    });
}
