/*
 * Bridges wchar_t strings and the char16_t text that the UTF-8 conversions use.
 */
#include "wide.h"

#include "text.h"

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide characters are UTF-16 units");

std::wstring to_wide(std::string_view text) {
  const std::u16string u = utf8_to_utf16(text);
  return std::wstring(u.begin(), u.end());
}

std::string from_wide(std::wstring_view text) {
  // Reads the units in place, relying on the size assertion above.
  return utf16_to_utf8(std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()));
}
