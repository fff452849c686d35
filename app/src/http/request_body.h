// The body of a POST as the routes see it: one JSON document.
#pragma once
#include <cstddef>
#include <string_view>

#include "http/request.h"
#include "sys/json.h"

// The most body bytes a POST may carry.
constexpr std::size_t MAX_BODY_BYTES = 1048576;

// The most values (the document, every member and element) and the most members of one object
// that a request document may hold: far more than any route reads (a batch of 400 input events
// is about 2,400 values; the settings are 19 keys in three sections), and few enough that the
// parse of any body under MAX_BODY_BYTES takes milliseconds. The parser finds an object's
// members by looking through them all, so one object of 100,000 members would take it tens of
// seconds.
constexpr std::size_t MAX_DOCUMENT_VALUES = 10000;
constexpr std::size_t MAX_OBJECT_MEMBERS = 64;

struct RequestDocument {
  bool too_large = false;  // the body was over MAX_BODY_BYTES and was not read
  bool too_many = false;   // over MAX_DOCUMENT_VALUES or MAX_OBJECT_MEMBERS: not parsed
  Json doc = Json::object();
};

// The body text parsed as one JSON value; text that is not UTF-8 or does not parse (the empty
// text included) gives an empty object. A value that is not an object stays as it is, and every
// member lookup on it then finds nothing. Text with more values or members than the limits is
// counted, not parsed (too_many).
RequestDocument parse_request_body(std::string_view bytes);

// Reads the body (after "100 Continue" when the client waits for it) and parses it.
RequestDocument read_request_document(HttpRequest& request);
