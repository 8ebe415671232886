// A stand-in for the root object that lets a test reach the permanent memory without a tuning feature.
#pragma once

#include "com/weak_ref.h"
#include "feature_hidden_gsmpermupdate/gsmpermupdate.h"
#include "kv_common/product_api_feature.h"

struct CMemoryOwner final : CProductApiFeature<CMemoryOwner> {
    static constexpr const char* kTypeName = "class CGsmRf";

    CRecordsLock records;
    IGsmPermUpdateImpl pelka{*this, records, kPmmPelka2};
    IGsmPermUpdateImpl tarvo{*this, records, kPmmTarvoRf};
    CWeakRefSource parts{*this};
};

// What a COM method would return.
template <class Action>
HRESULT Try(Action action)
{
    return UnlockedCall(GlobalLog(), [&] {
        action();
        return S_OK;
    });
}
