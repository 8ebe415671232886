// Gives the ids that the IDL files declare their one definition.
#include <ole2.h>

#include <ocidl.h>

// From here on an id is defined, not just declared; Windows' own, above, come from its libraries.
#include <initguid.h>

#include <kv_gsmrf_lib.h>
#include <kv_host.h>
#include <kv_utility_lib.h>
