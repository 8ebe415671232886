#include "feature_gsmrfcontrol/gsmrfcontrol.h"

#include "feature_gsmrfcontrol/gsmparameters.h"
#include "feature_gsmrfcontrol/rf_stop.h"
#include "feature_hidden_gsmpermupdate/index_tables.h"
#include "feature_hidden_gsmpermupdate/permanentmemory.h"
#include "kv_common/bands.h"
#include "kv_common/create_object.h"

#include <wkm_gsm_dsp_test_kpl.h>

using namespace Oxv::ServerApi::GsmDspTest;

namespace {

constexpr CSourceUnit kUnit{R"(feature_gsmrfcontrol\gsmrfcontrol)"};

constexpr LONG kLastOperationMode = 1;
constexpr LONG kLastDataType = 4;
constexpr LONG kLastPaMode = 2;
constexpr LONG kEdgeOn = 1; // any other value is GMSK

// The AFC value and its slope, wherever the DSP says that its records are.
constexpr CPlace kAfcPlace{.record = 0, .offset = 110, .size = 4};

constexpr const char* kUpdated = "RfControl updated to product succesfully:";

LONG Checked(LONG value, LONG last, HRESULT failure, int site)
{
    Verify(value >= 0 && value <= last, failure, kUnit.At(site));
    return value;
}

LONG GetDspBandCode(LONG code, bool isEdge, int site)
{
    const CBand* band = FindBand(code);
    Verify(band != nullptr, GSMRF_E_BAND, kUnit.At(site));
    return isEdge ? band->edgeCode : band->code;
}

// The settings were read ahead, whole; the request takes them after the radio is stopped, with the checks of each
// and the traces of those reads that leave one (CParameter::Read).
CTestRfRxControl MakeRequest(const CGsmRxParameters::CSettings& rx)
{
    const auto& [band, channel, afc, operationMode] = rx.common;
    CTestRfRxControl request;
    request.SetBand(GetDspBandCode(band.Value(), false, 287));
    request.SetOperationMode(Checked(operationMode.Value(), kLastOperationMode, GSMRF_E_CONTROL_OPERATION_MODE, 288));
    request.SetChannel(channel.Value());
    request.SetMonitorChannel(rx.monitorChannel.Read());
    request.SetAfc(afc.Value());
    request.SetAgc(rx.agc.Read());
    return request;
}

CTestRfTxControl MakeRequest(const CGsmTxParameters::CSettings& tx)
{
    const auto& [band, channel, afc, operationMode] = tx.common;
    CTestRfTxControl request;
    request.SetBand(GetDspBandCode(band.Value(), tx.edge.Read() == kEdgeOn, 404));
    request.SetOperationMode(Checked(operationMode.Value(), kLastOperationMode, GSMRF_E_CONTROL_OPERATION_MODE, 405));
    request.SetDataType(Checked(tx.dataType.Read(), kLastDataType, GSMRF_E_CONTROL_DATA_TYPE, 413));
    request.SetPaMode(Checked(tx.paMode.Read(), kLastPaMode, GSMRF_E_CONTROL_PA_MODE, 414));
    request.SetPowerLevel(tx.powerLevel.Read());
    request.SetChannel(channel.Value());
    request.SetAfc(afc.Value());
    return request;
}

} // namespace

STDMETHODIMP CGsmRfControl::CreateRxParameters(IGsmRxParameters** parameters)
{
    return ComCall("CGsmRfControl::CreateRxParameters", Log(), COuts(parameters), [&] {
        Verify(parameters != nullptr, GSMRF_E_CONTROL_ARGUMENT, kUnit.At(218));
        CheckHr(CreateObject<CGsmRxParameters>(parameters, GetSubsystemAccess()), kUnit.At(222));

        if (!m_isAfcValid)
            ReadDefaultAfc();
        (*parameters)->put_Afc(m_afc);
        LogText(Log(), "Returning IGsmRxParameters: ");
        return S_OK;
    });
}

STDMETHODIMP CGsmRfControl::CreateTxParameters(IGsmTxParameters** parameters)
{
    return ComCall("CGsmRfControl::CreateTxParameters", Log(), COuts(parameters), [&] {
        Verify(parameters != nullptr, GSMRF_E_CONTROL_ARGUMENT, kUnit.At(338));
        CheckHr(CreateObject<CGsmTxParameters>(parameters, GetSubsystemAccess()), kUnit.At(342));

        (*parameters)->put_Afc(m_afc);
        LogText(Log(), "Returning IGsmTxParameters: ");
        return S_OK;
    });
}

STDMETHODIMP CGsmRfControl::WriteRx(IGsmRxParameters* parameters)
{
    return ComCall("CGsmRfControl::WriteRx", Log(), [&] {
        // The parameters are read before the first exchange, and what is wrong with them told where it always was.
        const auto rx = Recognise<CGsmRxParameters>(parameters);
        CReadAhead read([&] {
            Verify(rx != nullptr, GSMRF_E_CONTROL_ARGUMENT, kUnit.At(277));
            return rx->ReadSettings();
        });
        DemandAccess(kUnit.At(274));
        Verify(rx != nullptr, GSMRF_E_CONTROL_ARGUMENT, kUnit.At(277));

        // Off first, so that an order which is refused leaves no earlier one running.
        CheckHr(SetRfOff(), kUnit.At(283));
        CTestRfRxControl request = MakeRequest(read.Take());
        CTestRfRxControlResp reply;
        CheckHr(GetDefaultStream()->MsgIO(request, reply), kUnit.At(302));
        LogText(Log(), kUpdated);
        return S_OK;
    });
}

STDMETHODIMP CGsmRfControl::WriteTx(IGsmTxParameters* parameters)
{
    return ComCall("CGsmRfControl::WriteTx", Log(), [&] {
        // The parameters are read before the first exchange, and what is wrong with them told where it always was.
        const auto tx = Recognise<CGsmTxParameters>(parameters);
        CReadAhead read([&] {
            Verify(tx != nullptr, GSMRF_E_CONTROL_ARGUMENT, kUnit.At(391));
            return tx->ReadSettings();
        });
        DemandAccess(kUnit.At(388));
        Verify(tx != nullptr, GSMRF_E_CONTROL_ARGUMENT, kUnit.At(391));
        LogText(Log(), "");

        CheckHr(SetRfOff(), kUnit.At(400));
        CTestRfTxControl request = MakeRequest(read.Take());
        CTestRfTxControlResp reply;
        CheckHr(GetDefaultStream()->MsgIO(request, reply), kUnit.At(425));
        LogText(Log(), kUpdated);
        return S_OK;
    });
}

STDMETHODIMP CGsmRfControl::SetRfOff()
{
    return ComCall("CGsmRfControl::SetRfOff", Log(), [&] {
        StopRf(*this, Log(), kUnit.At(462));
        return S_OK;
    });
}

void CGsmRfControl::SetAfc(LONG afc)
{
    const CReentrantHold serving = Hold(CallLock());
    m_afc = afc;
    m_isAfcValid = true;
    ++m_afcSets;
}

void CGsmRfControl::OnProductChanged(const CProductNotice& notice)
{
    VARIANT_BOOL isIdentified = VARIANT_FALSE;
    const bool hasAnswered =
        notice.product != nullptr && SUCCEEDED(CallOut([&] { return notice.product->IsIdentified(&isIdentified); }));
    m_isAfcValid = hasAnswered && isIdentified != VARIANT_FALSE && !notice.c;
}

// A phone that has not been tuned has no value yet. That is no failure: it starts from 0, and is asked again next time.
// A refusal of ours is no answer of the phone's, and is no CHrException: it reaches the caller.
void CGsmRfControl::ReadDefaultAfc()
{
    const CRecordsLock::CHeld held(GetRecords(), kUnit.Here());
    CPermanentMemory memory(*this, Log(), held);
    memory.SetGroupID(kTuningGroup);
    memory.SetIndex(kAfcPlace.record);
    memory.SetOffset(kAfcPlace.offset);

    // Marked beforehand, so that a notice which arrives during the read has the last word; a value that a tuning
    // called back meanwhile has measured is newer than the stored one, and stays.
    m_isAfcValid = true;
    const unsigned setsBefore = m_afcSets;
    const auto settle = [&](bool isRead, LONG afc) {
        if (m_afcSets != setsBefore)
            return;
        m_isAfcValid = isRead && m_isAfcValid;
        m_afc = afc;
    };
    try {
        const Bytes bytes = memory.ReadRecord(kAfcPlace.size);
        CheckHr(bytes.size() >= 2 ? S_OK : GSMRF_E_PERM_READ, kUnit.Here());
        settle(true, static_cast<std::int16_t>(ReadBigEndianWord(bytes, 0)));
    } catch (const Oxv::CHrException&) {
        settle(false, 0);
    } catch (...) {
        settle(false, m_afc);
        throw;
    }
}
