// Version texts of the update feed ("0.4.3", "v1.10") as lists of integers that compare
// element by element, the way the signing side compares them.
#pragma once
#include <optional>
#include <string_view>
#include <vector>

using Int128 = __int128;

// Never empty; compare two with operator< (lexicographic, so 0.4.3.1 > 0.4.3). A text with
// any part that is not an integer gives [0].
using VersionList = std::vector<Int128>;

// Trims White_Space, drops every leading lower-case "v", splits at "." and reads each part
// with parse_int_text.
VersionList parse_version(std::string_view text);

// An integer written with an optional sign, decimal digits of any of the accepted scripts, and
// single underscores between digits; White_Space around it is ignored. Nothing when the text is
// anything else or the value does not fit a signed 128-bit integer.
std::optional<Int128> parse_int_text(std::string_view text);
