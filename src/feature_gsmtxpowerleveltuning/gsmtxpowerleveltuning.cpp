#include "feature_gsmtxpowerleveltuning/gsmtxpowerleveltuning.h"

#include "com_collections/double_values.h"
#include "com_collections/given_values.h"
#include "feature_gsmtxpowerleveltuning/feature_query.h"
#include "feature_gsmtxpowerleveltuning/gsmtxsequence.h"
#include "feature_gsmtxpowerleveltuning/sequence_levels.h"
#include "feature_hidden_gsmpermupdate/permanentmemory.h"
#include "kv_common/create_object.h"

#include <wkm_common_dsp_test_kpl.h>
#include <wkm_gsm_dsp_test_kpl.h>

#include <cmath>

using namespace Oxv::ServerApi::GsmDspTest;

constinit const CTxPowerClass kGsmTxPowerLevelTuning{
    "CGsmTxPowerLevelTuning", CSourceUnit(R"(feature_gsmtxpowerleveltuning\gsmtxpowerleveltuning)"), kPelkaTxPower};
constinit const CTxPowerClass kGsmMorabPlusTxPowerLevelTuning{
    "CGsmMorabPlusTxPowerLevelTuning", CSourceUnit(R"(feature_gsmtxpowerleveltuning\gsmmorabplustxpowerleveltuning)"),
    kMorabPlusTxPower};
constinit const CTxPowerClass kGsmTarvoTxPowerLevelTuning{
    "CGsmTarvoTxPowerLevelTuning", CSourceUnit(R"(feature_gsmtxpowerleveltuning\gsmtarvotxpowerleveltuning)"),
    kTarvoTxPower};

namespace {

constexpr DWORD kFeatureQueryTimeOut = 5000; // ms
constexpr std::uint8_t kInformationReply = 16;

// A collection of the coefficients of one table, or of all of them.
HRESULT CreateCoefficientValues(CIdRange range, IDoubleValues** values)
{
    return CreateInstanceAs<CRangeValues>(IID_IDoubleValues, reinterpret_cast<void**>(values), range.first, range.last);
}

// Leaves out a value that the collection does not admit.
void AddCoefficient(IDoubleValues& values, LONG id, double value, CLocation location)
{
    const HRESULT hr = values.Add(id, value);
    Verify(SUCCEEDED(hr) || hr == VALUES_E_NOT_ADMITTED, GSMRF_E_TX_VALUE_REFUSED, location);
}

// The whole sequence, read under its lock where it is ours, so that another thread's changes come wholly before or
// wholly after.
CTestTxPwrSequence MakeSequenceRequest(const CHeld<IGsmTxSequence>& in, const CSourceUnit& unit)
{
    const LONG band = in.Read(&IGsmTxSequence::get_Band, unit.At(270));
    const LONG edge = in.Read(&IGsmTxSequence::get_Edge, unit.At(271));
    const LONG selection = in.Read(&IGsmTxSequence::get_Selection, unit.At(298));
    const double base = SendsBaseLevel(selection) ? in.Read(&IGsmTxSequence::get_BaseLevel, unit.At(307)) : 0.0;
    const LONG offTime = in.Read(&IGsmTxSequence::get_OffTime, unit.At(312));
    const LONG onCount = in.Read(&IGsmTxSequence::get_OnCount, unit.At(315));
    const LONG repeatCount = in.Read(&IGsmTxSequence::get_RepeatCount, unit.At(318));
    const LONG count = in.Read(&IGsmTxSequence::get_Count, unit.At(322));

    CTestTxPwrSequence request;
    request.SetSelection(static_cast<std::uint32_t>(selection));
    request.SetBand(SequenceBandCode(band, edge, unit));
    request.SetBaseLevel(BaseLevelField(base, unit));
    request.SetOffTime(static_cast<std::uint32_t>(offTime));
    request.SetOnCount(static_cast<std::uint32_t>(onCount));
    request.SetRepeatCount(static_cast<std::uint32_t>(repeatCount));
    for (LONG i = 0; i < count; ++i) {
        const auto burst = Require<IGsmTxBurst>([&](auto out) { return in->get_Item(i + 1, out); }, unit.At(332));
        request.AddChannelNumber(
            static_cast<std::uint32_t>(ReadProperty(*burst.Get(), &IGsmTxBurst::get_ChannelNumber, unit.At(335))));
        const double level = ReadProperty(*burst.Get(), &IGsmTxBurst::get_LevelData, unit.At(336));
        CTestDspPowerControlLoopData_000_001 loop;
        loop.SetPaMode(static_cast<std::uint32_t>(ReadProperty(*burst.Get(), &IGsmTxBurst::get_PaMode, unit.At(337))));
        loop.SetTxPowerClass(
            static_cast<std::uint32_t>(ReadProperty(*burst.Get(), &IGsmTxBurst::get_TxPowerClass, unit.At(338))));

        CTestDspPowerLevelData_000_001 power;
        power.SetLevelData(BurstLevelField(selection, base, level, unit));
        request.AddPowerLevelData(power);
        request.AddPowerControlLoopData(loop);
    }
    return request;
}

} // namespace

STDMETHODIMP CTxPowerLevelTuning::Start()
{
    return ComCall(Trace("Start"), Log(), GSMRF_E_TXPOWER_START, [] { return S_OK; });
}

// A transmitter that may still be on is reported.
STDMETHODIMP CTxPowerLevelTuning::Stop()
{
    return ComCall(Trace("Stop"), Log(), GSMRF_E_TXPOWER_STOP, [&] {
        CheckHr(GetRfControl().SetRfOff(), m_identity.unit.Here());
        return S_OK;
    });
}

STDMETHODIMP CTxPowerLevelTuning::CreateTxSequence(IGsmTxSequence** sequence)
{
    return ComCall(Trace("CreateTxSequence"), Log(), GSMRF_E_TXPOWER_CREATE_SEQUENCE, COuts(sequence), [&] {
        Verify(sequence != nullptr, GSMRF_E_TX_NULL_POINTER, At(790));
        CheckHr(CreateObject<CGsmTxSequence>(sequence), At(793));
        return S_OK;
    });
}

STDMETHODIMP CTxPowerLevelTuning::CreateDoubleValues(LONG band, LONG edge, LONG paMode, IDoubleValues** values)
{
    return ComCall(Trace("CreateDoubleValues"), Log(), GSMRF_E_TX_VALUES, COuts(values), [&] {
        Verify(values != nullptr, GSMRF_E_TX_NULL_POINTER, At(834));
        const CCoefficientTable* table = FindTable(m_chip, band, edge, paMode);
        if (table == nullptr)
            return WithoutErrorInfo(GSMRF_E_TX_VALUES);
        CheckHr(CreateCoefficientValues(table->ids, values), At(843));
        return S_OK;
    });
}

STDMETHODIMP CTxPowerLevelTuning::Read(LONG band, LONG edge, LONG paMode, IDoubleValues** values)
{
    return ComCall(Trace("Read"), Log(), COuts(values), [&] {
        Verify(values != nullptr, GSMRF_E_TX_NULL_POINTER, At(1224));
        // The band's GMSK High-PA table.
        if (m_chip.readsBaseByBand) {
            edge = 0;
            paMode = 1;
        }
        const auto unread = [&](const Oxv::CHrException& failure) {
            LogText(Log(), (CPermanentMemory::kFailureHeading + failure.GetText()).c_str());
            return Error(failure.GetHr());
        };
        const auto fill = [&] {
            ComPtr<IDoubleValues> stored;
            CheckHr(CreateDoubleValues(band, edge, paMode, stored.GetAddressOf()), At(1228));
            CheckHr(CreateDoubleValues(band, edge, paMode, values), At(1229));
            const auto baseId = GetBaseId(band, edge, paMode);
            if (!baseId)
                return Error(GSMRF_E_PERM_UNKNOWN_ID);

            const auto memory = GetPermUpdate();
            m_indexRefresh.RefreshIfDue(*memory, m_chip.asksForRecords);
            memory->Read(*baseId, *stored.Get());
            // The work collection is this call's own: each value is added as it is read.
            const CGivenValueSites at{At(1244), At(1253), At(1256), {}, At(1257)};
            WalkGivenValues(*stored.Get(), at, [&](const CGivenValue& read) {
                AddCoefficient(**values, read.id, ReadValue(KindOf(m_chip, read.id), read.value), At(1277));
            });
            return S_OK;
        };
        return AnswerFailure(fill, unread);
    });
}

STDMETHODIMP CTxPowerLevelTuning::Write(IDoubleValues* values)
{
    return ComCall(Trace("Write"), Log(), GSMRF_E_TXPOWER_WRITE, [&] {
        CReadAhead read([&] {
            Verify(values != nullptr, GSMRF_E_TX_NULL_POINTER, At(573));
            return ReadCoefficients(*values, {576, 589, 591, 592});
        });
        DemandAccess(At(570));
        Verify(values != nullptr, GSMRF_E_TX_NULL_POINTER, At(573));
        const auto given = read.Take();
        for (const auto& [id, value] : given)
            Verify(std::isfinite(value), E_INVALIDARG, m_identity.unit.Here());

        ComPtr<IDoubleValues> converted;
        CheckHr(CreateCoefficientValues(kAllCoefficients, converted.GetAddressOf()), At(580));
        // One base serves all levels: the last in the collection.
        double base = 0.0;
        for (const auto& [id, value] : given) {
            if (KindOf(m_chip, id) == ECoefficientKind::Base) {
                base = value;
                AddCoefficient(*converted.Get(), id, StoredBase(value), At(607));
            }
        }
        for (const auto& [id, value] : given) {
            const ECoefficientKind kind = KindOf(m_chip, id);
            if (kind != ECoefficientKind::Base) {
                const double stored = kind == ECoefficientKind::RawValue ? value : StoredLevel(m_chip, value, base);
                AddCoefficient(*converted.Get(), id, stored, At(646));
            }
        }

        const auto memory = GetPermUpdate();
        m_indexRefresh.RefreshIfDue(*memory, m_chip.asksForRecords);
        memory->Write(*converted.Get());

        // The DSP keeps its own copy of the values, which it reads again band by band.
        CTestTuningValsRead request;
        request.SetBand(static_cast<std::uint32_t>(ReloadBand(given)));
        CTestTuningValsReadResp reply;
        CheckHr(GetDefaultStream()->MsgIO(request, reply), At(710));
        return S_OK;
    });
}

STDMETHODIMP CTxPowerLevelTuning::Send(IGsmTxSequence* sequence)
{
    return ComCall(Trace("Send"), Log(), GSMRF_E_TXPOWER_SEND, [&] {
        CReadAhead request([&] {
            Verify(sequence != nullptr, GSMRF_E_TX_NULL_POINTER, At(261));
            return MakeSequenceRequest(CHeld(*sequence), m_identity.unit);
        });
        DemandAccess(At(258));
        Verify(sequence != nullptr, GSMRF_E_TX_NULL_POINTER, At(261));
        // The sequence starts from a quiet transmitter. Whether it could be switched off is not looked at.
        GetRfControl().SetRfOff();

        CTestTxPwrSequence sent = request.Take();
        CTestTxPwrSequenceResp reply;
        CheckHr(GetDefaultStream()->MsgIO(sent, reply), At(374));
        return S_OK;
    });
}

STDMETHODIMP CTxPowerLevelTuning::SendCoefficients(IDoubleValues* values, LONG channel, LONG offTime, LONG onCount,
                                                   LONG repeatCount, LONG txPowerClass)
{
    return SendCoefficients2(values, channel, offTime, onCount, repeatCount, txPowerClass, 0);
}

// The levels go as they are given: with selection 0, absolute, each at least the base.
STDMETHODIMP CTxPowerLevelTuning::SendCoefficients2(IDoubleValues* values, LONG channel, LONG offTime, LONG onCount,
                                                    LONG repeatCount, LONG txPowerClass, LONG selection)
{
    return ComCall(Trace("SendCoefficients2"), Log(), GSMRF_E_TXPOWER_SEND_COEFFICIENTS, [&] {
        CReadAhead read([&] {
            Verify(values != nullptr, GSMRF_E_TX_NULL_POINTER, At(477));
            return ReadCoefficients(*values, {485, 493, 498, 499});
        });
        DemandAccess(At(474));
        Verify(values != nullptr, GSMRF_E_TX_NULL_POINTER, At(477));
        ComPtr<IGsmTxSequence> sequence;
        CheckHr(CreateObject<CGsmTxSequence>(sequence.GetAddressOf()), At(481));
        const auto given = read.Take();

        // What the sequence refuses stays unset, and Send then names it.
        sequence->put_Selection(selection);
        LONG band = 0;
        LONG edge = 0;
        double base = 0.0;
        for (const auto& [id, value] : given) {
            band = BandOfTable(id, GSMRF_E_TXPOWER_SEND_COEFFICIENTS);
            edge = m_chip.sendsEdgeBandCodes && IsEdgeId(id);
            if (IsBaseId(id))
                base = value;
            else
                CheckHr(sequence->Add(channel, value, txPowerClass, IsHighPaId(id)), m_identity.unit.Here());
        }
        sequence->put_Band(band);
        CheckHr(sequence->put_BaseLevel(base), At(517));
        sequence->put_Edge(edge);
        sequence->put_OffTime(offTime);
        sequence->put_OnCount(onCount);
        sequence->put_RepeatCount(repeatCount);

        CheckHr(Send(sequence.Get()), At(524));
        return S_OK;
    });
}

STDMETHODIMP CTxPowerLevelTuning::get_IsFeatureSupported(VARIANT_BOOL* result)
{
    return ComCall(Log(), [&] {
        Verify(result != nullptr, GSMRF_E_TX_NULL_POINTER, m_identity.unit.Here());
        const auto stream = GetDefaultStream();
        CheckHr(stream->SetTimeOut(Oxv::Communication::ETimeOut::Receive, kFeatureQueryTimeOut), At(1501));

        Oxv::ServerApi::CommonDspTest::CCTestCdspInfoQueryReq request(kGsmFeatureInformation);
        Oxv::Communication::CKplMessage reply(Log());
        CheckHr(stream->MsgIO(request, reply), At(1503));
        // A refusal for want of authentication comes under an id of its own, so the id is checked after it.
        CheckHr(CheckServiceNotAuthenticated(reply), At(1505));
        const ByteView frame = reply.GetReceived();
        Verify(frame.size() > Frame::kMessageId && frame[Frame::kMessageId] == kInformationReply, STREAM_E_WRONG_REPLY,
               m_identity.unit.Here());

        *result = IsGsmFeatureSupported(frame, m_identity.unit) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    });
}

void CTxPowerLevelTuning::OnProductChanged(const CProductNotice& notice)
{
    if (notice.b || notice.c)
        m_indexRefresh.Set();
}

std::vector<CTxPowerLevelTuning::CCoefficient> CTxPowerLevelTuning::ReadCoefficients(IDoubleValues& values,
                                                                                     const CReadSites& sites)
{
    const CGivenValueSites at{At(sites.count), At(sites.item), At(sites.identifier), {}, At(sites.value)};
    std::vector<CCoefficient> coefficients;
    for (const auto& [id, value, name] : ReadGivenValues(values, at).Whole())
        coefficients.push_back({id, value});
    return coefficients;
}

// A value of no table is named in the log, and the calling method fails with `failure`, its own code.
LONG CTxPowerLevelTuning::BandOfTable(LONG id, HRESULT failure)
{
    const auto band = GetBandCodeOfId(id);
    if (!band)
        Error(GSMRF_E_TXPOWER_UNKNOWN_ID, {id});
    Verify(band.has_value(), failure, m_identity.unit.Here());
    return *band;
}

// That of the last value; every value must belong to a table.
LONG CTxPowerLevelTuning::ReloadBand(const std::vector<CCoefficient>& coefficients)
{
    LONG band = 0;
    for (const auto& [id, value] : coefficients) {
        band = BandOfTable(id, GSMRF_E_TXPOWER_WRITE);
        if (m_chip.sendsEdgeBandCodes && IsEdgeId(id))
            band = *EdgeBandCode(band);
    }
    return band;
}
