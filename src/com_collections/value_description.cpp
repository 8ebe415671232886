#include "com_collections/value_description.h"

#include "platform/library.h"

std::wstring ValueDescription(long identifier)
{
    // Asked for a length of 0, LoadString points at the text in the resource itself, which is not terminated.
    const wchar_t* text = nullptr;
    const int length = identifier < 0 || identifier > 0xFFFF ? 0
                                                             : LoadStringW(ThisModule(), static_cast<UINT>(identifier),
                                                                           reinterpret_cast<LPWSTR>(&text), 0);
    return length > 0 ? std::wstring(text, static_cast<std::size_t>(length)) : std::wstring();
}
