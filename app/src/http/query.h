// The parts of a request URL that routes look at.
#pragma once
#include <optional>
#include <string>
#include <string_view>

// The URL up to its first "?" (routes match it byte for byte, without decoding).
std::string_view url_path(std::string_view url);

// The decoded value of the first query pair named `name` (compared byte for byte); nothing when
// the URL has no query or no such pair. "+" is a space and "%XX" a byte; a "%" without two
// hexadecimal digits stays as written. Invalid UTF-8 in the result becomes U+FFFD.
std::optional<std::string> query_param(std::string_view url, std::string_view name);
