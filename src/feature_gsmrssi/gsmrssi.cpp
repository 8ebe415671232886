#include "feature_gsmrssi/gsmrssi.h"

#include <wkm_gsm_dsp_test_kpl.h>

using namespace Oxv::ServerApi::GsmDspTest;

namespace {

constexpr CSourceUnit kUnit{R"(feature_gsmrssi\gsmrssi)"};

constexpr LONG kLastIndex = 2;
constexpr double kStepsPerDb = 64;

} // namespace

STDMETHODIMP CGsmRssi::ReadRssi(LONG index, double* dbm)
{
    return ComCall("CGsmRssi::ReadRssi", Log(), [&] {
        Verify(dbm != nullptr, GSMRF_E_RSSI_NULL_POINTER, kUnit.At(174));
        if (index < 0 || index > kLastIndex)
            return Error(GSMRF_E_RSSI_INDEX);

        CTestRssiRead request;
        request.SetIndex(index);
        CTestRssiReadResp reply;
        CheckHr(GetDefaultStream()->MsgIO(request, reply), kUnit.At(188));

        *dbm = reply.GetRssi_000_001().GetRssiLevel() / kStepsPerDb;
        return S_OK;
    });
}
