// Texts from message tables, and their conversion to the wide form that COM uses.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

// From the calling thread's ANSI code page.
std::wstring ToWide(std::string_view text);

// A message as it stands in its table, with its line end and its inserts still open. `tables` holds
// FORMAT_MESSAGE_FROM_HMODULE, FORMAT_MESSAGE_FROM_SYSTEM or both.
std::optional<std::string> FindMessage(DWORD tables, HMODULE module, DWORD id, LANGID language);

std::string WithoutLineEnd(std::string message);

// The words for one of Windows' error numbers, without the line end: from the system's table, or, with
// FORMAT_MESSAGE_FROM_HMODULE among `tables`, first from the calling program's own. Nothing for 0, which is no error.
std::optional<std::string> DescribeWindowsError(DWORD error, DWORD tables = FORMAT_MESSAGE_FROM_SYSTEM);
