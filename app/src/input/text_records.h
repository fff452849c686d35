// Typed text as keyboard records: each character as its UTF-16 units (so any character arrives
// whatever the host's keyboard layout), and a line break as the Enter key.
#pragma once
#include <cstddef>
#include <string_view>
#include <vector>

#include "display/input_record.h"

// Longest text one event types, in characters (Unicode scalar values).
constexpr std::size_t MAX_TYPED_CHARS = 4000;

// Press and release records for the first MAX_TYPED_CHARS characters. A carriage return is
// dropped (a CR LF pair is one Enter); a line feed is Enter by scan code.
std::vector<InputRecord> text_input_records(std::string_view text);
