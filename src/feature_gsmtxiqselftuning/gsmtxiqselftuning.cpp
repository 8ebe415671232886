#include "feature_gsmtxiqselftuning/gsmtxiqselftuning.h"

#include "com_collections/double_values.h"
#include "com_collections/given_values.h"
#include "feature_gsmtxiqselftuning/gsmtxiqselftuningparameters.h"
#include "feature_gsmtxiqselftuning/gsmtxiqselftuningresults.h"
#include "kv_common/create_object.h"

#include <wkm_gsm_dsp_test_kpl.h>

using namespace Oxv::ServerApi::CommonDspTest;
using Oxv::Communication::ETimeOut;

namespace {

constexpr CSourceUnit kUnit{R"(feature_gsmtxiqselftuning\gsmtxiqselftuning)"};

// A DSP that can self tune answers the version query at once, and one that cannot may not answer at all.
constexpr DWORD kVersionTimeOut = 250;
// Major × 1000 + minor.
constexpr std::uint32_t kFirstSelfTuningVersion = 7;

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

// What the host's parameters say, each property read through their interface, so that the log shows the read, and in
// the order of the request's fields. A property that they refuse, as they do band and modulation without a band,
// stays not set.
CSelfTuningSettings FetchSettings(IParameters& parameters, std::uint32_t tuningMask)
{
    const auto read = [&parameters](HRESULT (STDMETHODCALLTYPE IParameters::*get)(LONG*)) {
        LONG value = kNotSet;
        (parameters.*get)(&value);
        return value;
    };
    // A braced list is evaluated from left to right.
    return {
        .band = read(&IParameters::get_Band),
        .edge = read(&IParameters::get_Edge),
        .paMode = read(&IParameters::get_PaMode),
        .powerLevel = read(&IParameters::get_PowerLevel),
        .channel = read(&IParameters::get_Channel),
        .dcIOffset = read(&IParameters::get_DcIOffset),
        .dcQOffset = read(&IParameters::get_DcQOffset),
        .amplitudeOffset = read(&IParameters::get_AmplitudeOffset),
        .tuningMask = tuningMask,
    };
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
    // Once the DSP has answered, the caller holds the results whatever the outcome: a part that failed tells its
    // status beside the values that the others found, and those stand even when the reload fails.
    return ComCall("CGsmTxIqSelfTuning::Tune", Log(), GSMRF_E_SELF_TUNE_UNEXPECTED, COuts::KeptOnFailure(result), [&] {
        CReadAhead read([&] {
            const auto own = Recognise<CGsmTxIqSelfTuningParameters>(parameters);
            Verify(own != nullptr && result != nullptr, GSMRF_E_SELF_ARGUMENT, kUnit.Here());
            const CHeld held(*parameters);
            return FetchSettings(*own.Get(), own->GetTuningMask());
        });
        DemandAccess(kUnit.Here());
        const CSelfTuningSettings settings = read.Take();

        CCTestIqSelfTuningReq request;
        if (const HRESULT fault = BuildSelfTuningRequest(settings, request); fault != 0)
            ThrowHr(WithoutErrorInfo(fault), kUnit.Here());
        CCTestIqSelfTuningResp reply;
        CheckHr(GetDefaultStream()->MsgIO(request, reply), kUnit.Here());

        ComPtr<CGsmTxIqSelfTuningResult> results;
        CheckHr(CreateInstance(results), kUnit.Here());
        CheckHr(results->QueryInterface(IID_PPV_ARGS(result)), kUnit.Here());

        HRESULT status = 0;
        const HRESULT parsed = UnlockedCall(Log(), GSMRF_E_SELF_UNEXPECTED, [&] {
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
        return S_OK;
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
        // Known, or neither collection would have been made; should that change, this throws rather than read nothing.
        const LONG base = GetValueSetBaseId(valueSet).value();

        const auto memory = GetPermUpdate();
        m_indexRefresh.RefreshIfDue(*memory, true);
        memory->Read(base, *stored.Get());

        // The work collection is this call's own: each value is added as it is read.
        const CLocation at = kUnit.Here();
        WalkGivenValues(*stored.Get(), {at, at, at, {}, at}, [&](const CGivenValue& read) {
            const HRESULT added = (*values)->Add(read.id, StoredToSetting(read.id - base, read.value));
            Verify(SUCCEEDED(added) || added == VALUES_E_NOT_ADMITTED, GSMRF_E_TX_VALUE_REFUSED, kUnit.Here());
        });
        return S_OK;
    });
}

HRESULT CGsmTxIqSelfTuning::CreateDoubleValues(LONG valueSet, IDoubleValues** values)
{
    return ComCall("CGsmTxIqSelfTuning::CreateDoubleValues", Log(), GSMRF_E_TX_VALUES, [&] {
        Verify(values != nullptr, GSMRF_E_TX_NULL_POINTER, kUnit.Here());
        const auto first = GetValueSetBaseId(valueSet);
        if (!first)
            return WithoutErrorInfo(GSMRF_E_TX_VALUES);
        // The registers of the value set.
        CheckHr(CreateInstanceAs<CRangeValues>(IID_IDoubleValues, reinterpret_cast<void**>(values), *first,
                                               *first + kValuesPerSet - 1),
                kUnit.Here());
        return S_OK;
    });
}
