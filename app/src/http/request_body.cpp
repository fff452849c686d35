/*
 * Reads a POST body and turns it into one JSON document, with flags that tell an oversized body
 * from one that merely does not parse.
 */
#include "http/request_body.h"

#include "sys/text.h"

RequestDocument parse_request_body(std::string_view bytes) {
  RequestDocument result;
  if (!is_valid_utf8(bytes)) return result;
  const JsonShape shape = json_shape(bytes);
  // Counted before parsing, because the parse itself is the slow part.
  if (shape.values > MAX_DOCUMENT_VALUES || shape.widest_object > MAX_OBJECT_MEMBERS) {
    result.too_many = true;
    return result;
  }
  // Text that does not parse leaves doc as the empty object it started as.
  if (auto value = parse_json(bytes, shape)) result.doc = std::move(*value);
  return result;
}

RequestDocument read_request_document(HttpRequest& request) {
  RequestDocument result;
  const BodyRead body = request.read_body(MAX_BODY_BYTES);
  if (body.too_large) {
    result.too_large = true;
    return result;
  }
  return parse_request_body(body.bytes);
}
