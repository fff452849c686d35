// The system clipboard's plain Unicode text (CF_UNICODETEXT), for the clipboard exchange between
// the technician and the host PC.
#pragma once
#include <optional>
#include <string>
#include <string_view>

// Nothing when the clipboard holds no text or stays held by another program (about 300 ms of
// tries).
std::optional<std::string> read_clipboard_text();

// True when the clipboard now holds exactly the text (the empty text included).
bool write_clipboard_text(std::string_view text);
