// resolucion.json: the mode a monitor had before the first temporary change of a session, kept
// in the data folder while the change is in force so it can be put back, even by a later run.
//
//   {"monitor": "DISPLAY1", "orig": {"w": 1920, "h": 1080, "hz": 60}, "fecha": "YYYY-MM-DD HH:MM:SS"}
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "display/display_mode.h"
#include "sys/file_io.h"
#include "sys/json.h"

fs::path resolution_file_path();

// The saved document, or nothing when the file is missing, unreadable, not JSON, or its
// "monitor" is not text.
std::optional<Json> read_resolution_file();

// The starting mode stored under "orig": "w" and "h" must both be non-negative whole numbers
// (no fraction or exponent) within 32 bits, else there is none; "hz" read the same way, else 60.
std::optional<DisplayMode> saved_starting_mode(const Json& document);

// Writes the document for a first change made now (local time).
IoStatus write_resolution_file(const std::string& monitor, const DisplayMode& starting);
