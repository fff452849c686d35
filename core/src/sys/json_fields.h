// Reading the members of a JSON document such as a POST's request document. A member is found
// only when the document is a JSON object with that key; a missing member or one of another
// type reads as the caller's default (a route's), never as an error.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "sys/json.h"

// A JSON string, else the default.
std::string text_field(const Json& doc, std::string_view key, std::string_view fallback = "");

// True only for the JSON literal true.
bool flag_field(const Json& doc, std::string_view key);

// A non-negative JSON integer, else the default.
std::uint64_t count_field(const Json& doc, std::string_view key, std::uint64_t fallback = 0);

// The member unchanged; null when absent.
Json value_field(const Json& doc, std::string_view key);
