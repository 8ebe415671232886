// The headers that a feature may include before a message header, and those that the generated code includes itself.
// Their macros, as the compiler lists them, are names that the message generator keeps out of the classes it writes,
// which the macros would otherwise replace.
#include "helpers/decoder.h"
#include "helpers/encoder.h"
#include "messages/refusals.h"

#include <cassert>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include <ocidl.h>
#include <ole2.h>
#include <oleauto.h>
#include <olectl.h>
#include <shlobj.h>
#include <wrl/client.h>
#endif
