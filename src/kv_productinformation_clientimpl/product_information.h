// What the host knows of the phone that is connected now.
#pragma once

#include "kv_common/subsystem_access.h"

// Null when there is no access, no such service or no product.
ComPtr<IKvProduct> FindProduct(IKvSubsystemAccess* access);

// Sorvel is the chip of the Dxr RF engine.
enum class ERfChip { Pelka, MorabPlus, Sorvel, Tarvo };

// Pelka, which the generic classes serve, unless the host names another.
ERfChip ReadRfChip(IKvSubsystemAccess* access);
