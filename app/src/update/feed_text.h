// The feed's body read as text and then as one JSON document, each failure described the way
// the check reports it.
#pragma once
#include <string>
#include <string_view>

#include "sys/json.h"
#include "sys/result.h"

// The bytes as UTF-8 text, or "invalid utf-8 sequence of N bytes from index I" (a sequence that
// cannot go on; N is how many of its bytes were still a valid start) or "incomplete utf-8 byte
// sequence from index I" (the text ends inside a sequence).
Result<std::string> decode_utf8(std::string_view bytes);

// One JSON value that only whitespace may follow, or the reader's description of the fault
// followed by " at line L column C". Nesting deeper than JSON_MAX_DEPTH is a fault too.
Result<Json> parse_feed_json(std::string_view text);
