// Entry names of ZIP archives written without the UTF-8 flag are in code page 437.
#pragma once
#include <string>
#include <string_view>

// Bytes below 0x80 are ASCII; 0x80 to 0xFF follow the published code page 437 table
// (0x80 is U+00C7, 0xFF the no-break space). The result is UTF-8.
std::string cp437_to_utf8(std::string_view bytes);
