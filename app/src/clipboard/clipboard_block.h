// The text inside a clipboard memory block.
#pragma once
#include <cstddef>
#include <string>

// Most UTF-16 units of clipboard text read.
constexpr std::size_t MAX_CLIPBOARD_UNITS = 4000000;

// The units up to the first zero unit, but never past the end of the block (a program may put a
// text without its terminating zero on the clipboard) and at most MAX_CLIPBOARD_UNITS; unpaired
// surrogates become U+FFFD.
std::string clipboard_block_text(const char16_t* units, std::size_t block_bytes);
