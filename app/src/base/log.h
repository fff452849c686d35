// The program's log and its JSON document files in the data folder.
#pragma once
#include <string_view>

#include "sys/file_io.h"
#include "sys/json.h"
#include "sys/result.h"

// Size above which the log is renamed to vantrisupport.anterior.log before the next entry.
constexpr std::uint64_t LOG_ROTATE_BYTES = 2097152;

// Appends "YYYY-MM-DD HH:MM:SS <text>\n" (local time) to vantrisupport.log in the data folder,
// rotating the file first when it has grown past LOG_ROTATE_BYTES. Never fails visibly: an entry
// that cannot be written is lost. Callers never pass passwords or keys.
void log_line(std::string_view text);

// Writes the value indented by two spaces through the target's "tmp" sibling and a rename.
// Returns the first failing step's error.
IoStatus write_json_pretty(const fs::path& path, const Json& value);

// Reads and parses the whole file as one JSON value. The error says whether the file could not
// be read, was not UTF-8, or was not one JSON value.
Result<Json> load_json_file(const fs::path& path);
