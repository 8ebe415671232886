// The root object, which a host creates by class id.
#pragma once

#include "com/connection_points.h"
#include "com/object.h"

class CGsmRf final : public CComObject<CEventSource<IGsmRfEvents>> {};
