// The few rules by which the updater judges JSON values from the feed and its own files.
#pragma once
#include <string>
#include <string_view>

#include "sys/json.h"

// False for null, false, 0, 0.0, "", [] and {}; true for everything else.
bool is_truthy(const Json& value);

// "NoneType", "bool", "int", "float", "str", "list" or "dict": the names the feed's error texts
// use for a value's kind.
std::string json_type_name(const Json& value);

// The target with every member of `extra` put in, in extra's order: a key already there keeps
// its place and takes the new value, a new key goes at the end. Anything but two objects gives
// the target unchanged.
Json merge_json_objects(Json target, const Json& extra);

// True when the version (any JSON value, read as value_to_text gives it) is greater than
// `current`, comparing parse_version lists element by element, a longer list winning a tie.
bool version_is_newer(const Json& version, std::string_view current);

// An offer (a LatestUpdate object with at least one member) whose version is newer.
bool offer_is_newer(const Json& latest, std::string_view current);
