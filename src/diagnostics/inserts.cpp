/*
 * Fills a message's placeholders from a list of typed values. FillInserts cuts the message into
 * plain stretches and remarks in parentheses, AppendFilled copies each and expands what
 * TakePlaceholder recognises, and CInsert::ToText words the value. A format from the message
 * reaches snprintf only after IsIntegerFormat has accepted it.
 */
#include "diagnostics/inserts.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>

namespace {

struct CPlaceholder {
    std::size_t number = 0;
    std::string_view format;
};

// Takes "2" or "2!d!" from the front of what follows a percent sign.
std::optional<CPlaceholder> TakePlaceholder(std::string_view& text)
{
    CPlaceholder placeholder;
    // At most two digits count, so "%123" is insert 12 followed by a plain "3".
    const auto digits = text.substr(0, 2);
    const char* end = std::from_chars(digits.data(), digits.data() + digits.size(), placeholder.number).ptr;
    // No digits, or only zeros: `text` is left untouched and the caller treats the percent sign as
    // an ordinary character.
    if (placeholder.number == 0)
        return std::nullopt;
    text.remove_prefix(end - digits.data());

    if (const auto close = text.find('!', 1); text.starts_with('!') && close != std::string_view::npos) {
        placeholder.format = text.substr(1, close - 1);
        text.remove_prefix(close + 1);
    }
    return placeholder;
}

// Returns false when `text` asks for an insert that was not given.
bool AppendFilled(std::string& result, std::string_view text, Inserts inserts)
{
    bool isComplete = true;
    while (!text.empty()) {
        const char next = text.front();
        text.remove_prefix(1);
        const auto placeholder = next == '%' ? TakePlaceholder(text) : std::nullopt;
        if (!placeholder) {
            result += next;
            // A doubled percent sign gives one, so "%%1" becomes "%1" and is not filled.
            if (next == '%' && text.starts_with('%'))
                text.remove_prefix(1);
        } else if (placeholder->number <= inserts.size()) {
            result += inserts.begin()[placeholder->number - 1].ToText(placeholder->format);
        } else {
            isComplete = false;
        }
    }
    return isComplete;
}

// Flags, a width, a precision and one integer conversion, as in "08X" or ".3d": nothing that would read another
// argument ("*") or another type.
bool IsIntegerFormat(std::string_view format)
{
    const std::size_t flags = std::min(format.find_first_not_of("-+ #0"), format.size());
    std::size_t end = std::min(format.find_first_not_of("0123456789", flags), format.size());
    if (end < format.size() && format[end] == '.')
        end = std::min(format.find_first_not_of("0123456789", end + 1), format.size());
    // Exactly one character must be left, which also keeps back() from being called on an empty
    // format.
    return end + 1 == format.size() && std::string_view("diuxX").find(format.back()) != std::string_view::npos;
}

} // namespace

std::string CInsert::ToText(std::string_view format) const
{
    if (const auto* text = std::get_if<std::string_view>(&m_value))
        return std::string(*text);

    const auto number = std::get<std::int64_t>(m_value);
    if (!IsIntegerFormat(format))
        return std::to_string(number);

    char text[32] = {};
    // The cast keeps the low 32 bits, so -2147467259 with "08X" reads "80004005". A result longer
    // than 31 characters is cut.
    std::snprintf(text, sizeof text, ('%' + std::string(format)).c_str(), static_cast<unsigned>(number));
    return text;
}

std::string FillInserts(std::string_view message, Inserts inserts)
{
    std::string result;
    for (;;) {
        const auto open = message.find(" (");
        const auto close = message.find(')', open);
        // Covers a missing " (" as well, since a search that starts at npos finds nothing.
        if (close == std::string_view::npos)
            break;

        AppendFilled(result, message.substr(0, open), inserts);
        // The remark includes its leading space: without inserts, "Failed (%1)." becomes "Failed."
        if (std::string remark; AppendFilled(remark, message.substr(open, close + 1 - open), inserts))
            result += remark;
        message.remove_prefix(close + 1);
    }
    AppendFilled(result, message, inserts);
    return result;
}
