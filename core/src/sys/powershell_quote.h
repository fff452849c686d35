// Text placed inside a PowerShell single-quoted string.
#pragma once
#include <string>
#include <string_view>

// The text with every character that PowerShell takes as a single quote doubled: the ASCII
// apostrophe and the typographic single quotes U+2018 to U+201B. Inside '...' only these end
// the string, so a path holding any of them cannot break out into the script. The caller
// writes the surrounding quotes.
std::string powershell_single_quoted(std::string_view text);
