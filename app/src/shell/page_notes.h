// What the page asks the program to show or write for it: a notice (POST /api/aviso) and a line
// of its own diagnostics in the log (POST /api/diag).
#pragma once
#include <cstddef>
#include <string>
#include <utility>

#include "sys/json.h"

// Longest diagnostics line kept, in characters.
constexpr std::size_t DIAG_MAX_CHARS = 1500;

// The notice's title and text: `titulo` when it is a JSON string (the empty one too), else the
// program's name; `texto` when it is a JSON string, else empty.
std::pair<std::string, std::string> notice_title_and_text(const Json& request);

// The log text of a diagnostics request: `texto` without control characters (C0, DEL and C1,
// line breaks among them, so one request always makes exactly one log line), cut to
// DIAG_MAX_CHARS.
std::string diag_log_text(const Json& request);
