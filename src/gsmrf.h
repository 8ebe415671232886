// The root object, which a host creates by class id.
#pragma once

#include "com/connection_points.h"
#include "kv_common/product_api_feature.h"

class CGsmRf final : public CProductApiFeature<CGsmRf, CEventSource<IGsmRfEvents>> {
public:
    static constexpr const char* kTypeName = "class CGsmRf";
};
