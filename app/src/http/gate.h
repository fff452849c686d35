// The request gate: what a request must show before anything serves it. The server listens on
// 127.0.0.1 only, but any local program, and any page a local browser shows, can reach it.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "http/request.h"

// The value of the first header with that name (ASCII case ignored); nothing when absent.
std::optional<std::string_view> find_header(const HeaderList& headers, std::string_view name);

// Host test on a lower-cased Host or Origin value: leading "http://" (any number of times)
// removed, the rest cut at its last ":", then exactly "127.0.0.1", "localhost" or "[::1]".
bool is_local_host(std::string_view value);

// False for what names another host (Host; Origin on POST), what a browser marks as coming from
// another site (Sec-Fetch-Site) and what it loads into a frame or object (Sec-Fetch-Dest).
bool passes_locality_gate(std::string_view method, const HeaderList& headers);

// True when the two texts are equal, in a time that does not depend on where they differ.
bool same_secret(std::string_view given, std::string_view secret);

// True when some "X-Token" header (name in any case, every one tried) holds exactly the token.
bool has_request_token(const HeaderList& headers, std::string_view token);
