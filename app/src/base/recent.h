// The PCs this user connected to lately, newest first: recientes.json in the data folder, a JSON
// array of {"id", "nombre", "fecha"} objects. Entries of any other shape found in the file are
// carried along untouched.
#pragma once
#include <string>
#include <string_view>

#include "sys/file_io.h"
#include "sys/json.h"

// Most entries kept after a change.
constexpr std::size_t RECENT_MAX = 12;
// Longest peer name kept, in characters.
constexpr std::size_t PEER_NAME_MAX = 40;

// recientes.json in the data folder.
fs::path recent_path();

// The stored array; an empty array when the file is missing, unreadable, not JSON or not an
// array.
Json recent_load();

// Puts the peer first (dropping its earlier entries) with the name cleaned and the local time,
// keeps at most RECENT_MAX entries and stores the list. An ID not of the ID form changes
// nothing. Gives the list after the change; a failed write is not reported.
Json recent_add(std::string_view id, std::string_view name);

// Removes every entry of the ID and stores the list, even when nothing was removed. Gives the
// list after the change.
Json recent_remove(std::string_view id);

// The list edits themselves, apart from the file.
Json recent_list_with(Json list, std::string_view id, std::string_view name, std::string_view fecha);
Json recent_list_without(Json list, std::string_view id);

// The name without control characters (line breaks and tabs too), cut to PEER_NAME_MAX
// characters; not trimmed.
std::string clean_peer_name(std::string_view name);
