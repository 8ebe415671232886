#include "platform/text.h"

#include <algorithm>
#include <memory>

std::wstring ToWide(std::string_view text)
{
    // No code page needs fewer bytes for a character than UTF-16 needs units.
    std::wstring wide(text.size(), L'\0');
    const int size = static_cast<int>(text.size());
    wide.resize(MultiByteToWideChar(CP_THREAD_ACP, 0, text.data(), size, wide.data(), size));
    return wide;
}

std::optional<std::string> FindMessage(DWORD tables, HMODULE module, DWORD id, LANGID language)
{
    char* buffer = nullptr;
    const DWORD length = FormatMessageA(tables | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS, module,
                                        id, language, reinterpret_cast<char*>(&buffer), 0, nullptr);
    const std::unique_ptr<char, decltype(&LocalFree)> owner(buffer, LocalFree);
    if (length == 0)
        return std::nullopt;
    return std::string(buffer, length);
}

std::string WithoutLineEnd(std::string message)
{
    constexpr std::size_t kLineEnd = std::string_view("\r\n").size();
    message.resize(message.size() - std::min(message.size(), kLineEnd));
    return message;
}

std::optional<std::string> DescribeWindowsError(DWORD error, DWORD tables)
{
    const auto message = FindMessage(tables, nullptr, error, 0);
    // A text with inserts says nothing without them.
    if (error == ERROR_SUCCESS || !message || message->find('%') != std::string::npos)
        return std::nullopt;
    return WithoutLineEnd(*message);
}
