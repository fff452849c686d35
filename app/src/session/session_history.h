// The session history: sesiones.jsonl in the data folder, one compact JSON object per ended
// support session, appended and never rewritten.
#pragma once
#include <cstddef>
#include <string_view>

#include "session/session_registry.h"
#include "sys/file_io.h"
#include "sys/json.h"

// How many of the newest entries the status reply shows.
constexpr std::size_t SESSION_HISTORY_SHOWN = 15;

fs::path session_history_path();

// The history line of a session that ended at `ended_at` (local time) after `seconds`:
// {"fecha", "rol" ("recibi" or "di"), "con", "id", "segundos" (a floating-point number),
// "control"}.
Json session_history_line(const SessionEntry& entry, std::string_view ended_at, double seconds);

// Appends the line and a line feed, creating the file when missing. Failures are ignored: the
// session has ended all the same.
void append_session_history(const Json& line);

// The newest SESSION_HISTORY_SHOWN entries, newest first. Lines that do not parse are skipped;
// a missing, unreadable or non-UTF-8 file gives an empty array.
Json read_session_history();

// The same over the file's text.
Json session_history_from_text(std::string_view text);
