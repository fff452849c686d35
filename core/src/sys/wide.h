// UTF-16 text for Win32 calls.
#pragma once
#include <string>
#include <string_view>

// The text's UTF-16 code units; c_str() adds the terminating 0 unit (the empty text gives just
// that unit). Characters above U+FFFF become surrogate pairs; invalid UTF-8 becomes U+FFFD.
std::wstring to_wide(std::string_view text);

// UTF-16 from Windows back to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string from_wide(std::wstring_view text);
