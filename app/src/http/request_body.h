// The body of a POST as the routes see it: one JSON document.
#pragma once
#include <cstddef>
#include <string_view>

#include "http/request.h"
#include "sys/json.h"

// The most body bytes a POST may carry.
constexpr std::size_t MAX_BODY_BYTES = 1048576;

// The body text parsed as one JSON value; text that is not UTF-8 or does not parse (the empty
// text included) gives an empty object. A value that is not an object stays as it is, and every
// member lookup on it then finds nothing.
Json parse_request_body(std::string_view bytes);

struct RequestDocument {
  bool too_large = false;  // the body was over MAX_BODY_BYTES and was not read
  Json doc = Json::object();
};

// Reads the body (after "100 Continue" when the client waits for it) and parses it.
RequestDocument read_request_document(HttpRequest& request);
