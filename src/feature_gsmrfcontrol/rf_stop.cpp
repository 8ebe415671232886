#include "feature_gsmrfcontrol/rf_stop.h"

#include <wkm_gsm_dsp_test_kpl.h>

using namespace Oxv::ServerApi::GsmDspTest;

void StopRf(CConnectionClientImpl& feature, IDLogInterface& log, const CLocation& location)
{
    CTestRfControlStop request;
    CTestRfControlStopResp reply;
    CheckHr(feature.GetDefaultStream()->MsgIO(request, reply), location);
    LogText(log, "Rf has been stopped");
}
