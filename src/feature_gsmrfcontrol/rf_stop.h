// Switching the radio off on a feature's own stream.
#pragma once

#include "kv_common/connection_client.h"

// A failed exchange is thrown from `location`.
void StopRf(CConnectionClientImpl& feature, IDLogInterface& log, const CLocation& location);
