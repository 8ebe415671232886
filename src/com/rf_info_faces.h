// The faces of the RF information's two interfaces, which mean different things by Refresh.
#pragma once

#include "com/dual.h"

// Each face passes Refresh on under a name of its own, which the object answers.
class IGsmRfInfoForwardingShim : public CDual<IGsmRfInfo> {
    STDMETHODIMP Refresh() final { return UpdateBandList(); }
    virtual HRESULT UpdateBandList() = 0;
};

class IGsmRfInfo2ForwardingShim : public CDualWithoutErrorInfo<IGsmRfInfo2> {
    STDMETHODIMP Refresh() final { return UpdateBandListAndDspVersion(); }
    virtual HRESULT UpdateBandListAndDspVersion() = 0;
};
