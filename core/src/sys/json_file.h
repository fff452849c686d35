// Whole JSON files: written so a reader never sees half a file, read without error reports.
#pragma once
#include <optional>

#include "file_io.h"
#include "json.h"

// Writes the value as compact JSON (keys in insertion order) through the target's "tmp"
// sibling and a rename over the target; creates the parent folder first. Returns the first
// failing step's error (folder, write, rename); a failed write leaves the target untouched.
IoStatus write_json_atomic(const fs::path& path, const Json& value);

// The whole file parsed as one JSON value (only white space may follow it); nothing on any
// failure.
std::optional<Json> read_json_file(const fs::path& path);

// The shared steps of every whole-file write: folder, temporary sibling, rename. Holds the
// file's lock throughout.
IoStatus replace_file_contents(const fs::path& path, std::string_view bytes);
// The same through a temporary file of the caller's naming.
IoStatus replace_file_contents(const fs::path& path, std::string_view bytes, const fs::path& tmp);
