// The description of a tuning value, which a value collection hands out as the value's name.
#pragma once

#include <string>

// The text that the DLL's string table holds under the identifier; empty when it holds none. Each feature keeps the
// texts of its own values in a descriptions.rc of its folder, or makes it from a table of its values.
std::wstring ValueDescription(long identifier);
