// The values for %1, %2, ... of an error text, and putting them in.
#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

// A number, or a text that stays with the caller.
class CInsert {
public:
    CInsert(std::integral auto number) : m_value(static_cast<std::int64_t>(number)) {}
    CInsert(const char* text) : m_value(text) {}
    CInsert(const std::string& text) : m_value(text) {}

    // `format` is what stands between the marks of "%1!d!". Only a number heeds it.
    std::string ToText(std::string_view format = {}) const;

private:
    std::variant<std::int64_t, std::string_view> m_value;
};

using Inserts = std::initializer_list<CInsert>;

// Does the work of FormatMessage, which cannot be told how many inserts there are or of what type, and would read
// whatever a text asks for. An insert that was not given is left out, and so is a remark in parentheses that needs it.
std::string FillInserts(std::string_view message, Inserts inserts);
