#include "feature_gsmtxiqtuning/gsmtxiqtuning.h"

#include "feature_gsmrfcontrol/rf_stop.h"
#include "feature_gsmtxiqtuning/gsmtxiqmodulatorparams.h"
#include "feature_hidden_gsmpermupdate/index_tables.h"
#include "feature_hidden_gsmpermupdate/permanentmemory.h"
#include "kv_common/create_object.h"

#include <cmn_vtp.h>
#include <wkm_gsm_dsp_test_kpl.h>

#include <cmath>

using namespace Oxv::ServerApi::GsmDspTest;

namespace {

constexpr CSourceUnit kUnit{R"(feature_gsmtxiqtuning\gsmtxiqtuning)"};

constexpr HRESULT kNoReply = kVtpReceiveTimedOut;

std::uint32_t TxRecordOf(LONG band)
{
    const auto record = FindTxRecord(band);
    Verify(record.has_value(), GSMRF_E_IQ_BAND, kUnit.Here());
    return *record;
}

struct CSetting {
    HRESULT (STDMETHODCALLTYPE IGsmTxIqModulatorParams::*get)(double*);
    HRESULT (STDMETHODCALLTYPE IGsmTxIqModulatorParams::*put)(double);
    double CIqSettings::*field;
};

using I = IGsmTxIqModulatorParams;
constexpr CSetting kAmplitude{&I::get_AmplitudeDiff, &I::put_AmplitudeDiff, &CIqSettings::amplitudeDiff};
constexpr CSetting kPhase{&I::get_PhaseDiff, &I::put_PhaseDiff, &CIqSettings::phaseDiff};
constexpr CSetting kDcOffsetI{&I::get_DcOffsetI, &I::put_DcOffsetI, &CIqSettings::dcOffsetI};
constexpr CSetting kDcOffsetQ{&I::get_DcOffsetQ, &I::put_DcOffsetQ, &CIqSettings::dcOffsetQ};

// Each is taken in the order of the bytes that it becomes.
constexpr CSetting kRecordOrder[] = {kDcOffsetI, kDcOffsetQ, kAmplitude, kPhase};
constexpr CSetting kRequestOrder[] = {kAmplitude, kPhase, kDcOffsetI, kDcOffsetQ};

// A getter that fails ends the operation; so does a setting that is not a number. Params of ours are read under their
// lock, so that another thread's changes come wholly before or wholly after.
CIqSettings FetchSettings(const CHeld<IGsmTxIqModulatorParams>& params, std::span<const CSetting> order)
{
    CIqSettings settings;
    for (const CSetting& setting : order)
        settings.*setting.field = params.Read(setting.get, kUnit.Here());
    Verify(settings.IsFinite(), GSMRF_E_IQ_ARGUMENT, kUnit.Here());
    return settings;
}

// Only a one-dimensional array of numbers is read, and only as far as the request can count.
std::vector<double> FetchValues(SAFEARRAY& array, LONG tuningType)
{
    VARTYPE type = VT_EMPTY;
    LONG lower = 0;
    LONG upper = -1;
    const bool isReadable = SafeArrayGetDim(&array) == 1 && SUCCEEDED(SafeArrayGetVartype(&array, &type)) &&
                            type == VT_R8 && SUCCEEDED(SafeArrayGetLBound(&array, 1, &lower)) &&
                            SUCCEEDED(SafeArrayGetUBound(&array, 1, &upper));
    Verify(isReadable, GSMRF_E_IQ_ARGUMENT, kUnit.Here());

    const std::int64_t count = std::int64_t{upper} - lower + 1;
    Verify(count <= std::int64_t{kMostTuningValues}, GSMRF_E_IQ_ARGUMENT, kUnit.Here());
    Verify(count <= 0 || HasConversion(tuningType), GSMRF_E_IQ_ARGUMENT, kUnit.Here());

    std::vector<double> values;
    for (LONG i = lower; i <= upper; ++i) {
        double value = 0;
        const bool isGood = SUCCEEDED(SafeArrayGetElement(&array, &i, &value)) && std::isfinite(value);
        Verify(isGood, GSMRF_E_IQ_ARGUMENT, kUnit.Here());
        values.push_back(value);
    }
    return values;
}

// A station's engineer finds the description of the failure in the log. The error information stays as it was set
// where the failure arose.
HRESULT LogFailure(IDLogInterface& log, const char* heading, const Oxv::CHrException& failure)
{
    LogText(log, (heading + failure.GetText()).c_str());
    return failure.GetHr();
}

Bytes ReadWholeRecord(CPermanentMemory& memory, std::uint32_t record)
{
    memory.SetGroupID(kTuningGroup);
    memory.SetIndex(record);
    memory.SetOffset(0);
    return memory.ReadRecord(memory.QuerySize());
}

} // namespace

STDMETHODIMP CGsmTxIqTuning::CreateModulatorParams(IGsmTxIqModulatorParams** params)
{
    return ComCall(Log(), COuts(params), [&] {
        Verify(params != nullptr, GSMRF_E_IQ_ARGUMENT, kUnit.Here());
        return CreateObject<CGsmTxIqModulatorParams>(params);
    });
}

STDMETHODIMP CGsmTxIqTuning::ReadModulatorParams(LONG band, IGsmTxIqModulatorParams** params)
{
    return ComCall(Log(), COuts(params), [&] {
        Verify(params != nullptr, GSMRF_E_IQ_ARGUMENT, kUnit.Here());
        const std::uint32_t record = TxRecordOf(band);

        const auto unread = [&](const Oxv::CHrException& failure) -> Bytes {
            LogFailure(Log(), CPermanentMemory::kFailureHeading, failure);
            ThrowHr(Error(GSMRF_E_IQ_FAILED), kUnit.Here());
        };
        const Bytes content = AnswerFailure(
            [&] {
                const CRecordsLock::CHeld held(GetRecords(), kUnit.Here());
                CPermanentMemory memory(*this, Log(), held);
                return ReadWholeRecord(memory, record);
            },
            unread);

        ComPtr<IGsmTxIqModulatorParams> read;
        CheckHr(CreateObject<CGsmTxIqModulatorParams>(read.GetAddressOf()), kUnit.Here());
        const CIqSettings settings = ReadRegisters(content);
        for (const CSetting& setting : kRecordOrder)
            CheckHr((read.Get()->*setting.put)(settings.*setting.field), kUnit.Here());
        *params = read.Detach();
        return S_OK;
    });
}

STDMETHODIMP CGsmTxIqTuning::WriteModulatorParams(LONG band, IGsmTxIqModulatorParams* params)
{
    return ComCall(Log(), [&] {
        Verify(params != nullptr, GSMRF_E_IQ_ARGUMENT, kUnit.Here());
        const std::uint32_t record = TxRecordOf(band);
        const CIqSettings settings = FetchSettings(CHeld(*params), kRecordOrder);

        // Only a record that is there is changed: the phone's own software makes them.
        const auto absent = [&](const Oxv::CHrException&) -> Bytes { ThrowHr(Error(GSMRF_E_PERM_READ), kUnit.Here()); };
        const auto unwritten = [&](const Oxv::CHrException& failure) {
            if (failure.GetHr() == kNoReply)
                return WithoutErrorInfo(GSMRF_E_IQ_FAILED);
            return LogFailure(Log(), CPermanentMemory::kFailureHeading, failure);
        };
        const auto patch = [&] {
            // Read, patched and written back under the one lock of the records, which the Tx power levels, stored
            // in the same record, are written under too.
            const CRecordsLock::CHeld held(GetRecords(), kUnit.Here());
            CPermanentMemory memory(*this, Log(), held);
            Bytes content = AnswerFailure([&] { return ReadWholeRecord(memory, record); }, absent);
            if (content.size() < kIqBlockSize)
                ThrowHr(Error(GSMRF_E_PERM_READ), kUnit.Here());

            PlaceRegisters(content, settings);
            memory.WriteRecord(content);
            return S_OK;
        };
        const HRESULT written = AnswerFailure(patch, unwritten);
        if (FAILED(written))
            return written;

        // The DSP goes on with the values that it has until it is told to read them again.
        CTestTuningValsRead reload;
        reload.SetBand(static_cast<std::uint32_t>(band));
        CTestTuningValsReadResp reply;
        CheckHr(GetDefaultStream()->MsgIO(reload, reply), kUnit.Here());
        return S_OK;
    });
}

STDMETHODIMP CGsmTxIqTuning::StartTuning(LONG tuningType, LONG parameterByte, LONG controlByte, LONG parameterWord,
                                         SAFEARRAY** values, IGsmTxIqModulatorParams* params, LONG* vbatDac)
{
    return ComCall(Log(), [&] {
        if (params == nullptr || vbatDac == nullptr || values == nullptr || *values == nullptr)
            return WithoutErrorInfo(GSMRF_E_IQ_ARGUMENT);

        const CIqTuningRequest wanted{tuningType, parameterByte, controlByte, parameterWord,
                                      FetchSettings(CHeld(*params), kRequestOrder)};
        const Bytes message = IqModulatorTuningMessage(wanted, FetchValues(**values, tuningType));
        Oxv::Communication::CKplMessage request(Log());
        request.SetHeaderByte(Frame::kResource, Oxv::ServerApi::GsmDspTest::kResource);
        request.SetBytes(Frame::kMessageId, message.data(), message.size());

        // The tuning starts from silence.
        StopTuning();

        // With control byte 0 the DSP keeps transmitting and does not answer.
        const auto unanswered = [&](const Oxv::CHrException& failure) {
            if (failure.GetHr() == kNoReply)
                return controlByte == 0 ? S_OK : WithoutErrorInfo(GSMRF_E_IQ_FAILED);
            return LogFailure(Log(), "Error description: ", failure);
        };
        const auto tune = [&] {
            CTestIqModulatorTuningResp reply;
            CheckHr(GetDefaultStream()->MsgIO(request, reply), kUnit.Here());
            *vbatDac = static_cast<LONG>(reply.GetVbatDac());
            return S_OK;
        };
        return AnswerFailure(tune, unanswered);
    });
}

STDMETHODIMP CGsmTxIqTuning::StopTuning()
{
    return ComCall("CGsmTxIqTuning::StopTuning", Log(), [&] {
        StopRf(*this, Log(), kUnit.Here());
        return S_OK;
    });
}
