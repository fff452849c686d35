#include "http/request_body.h"

#include "sys/text.h"

Json parse_request_body(std::string_view bytes) {
  if (!is_valid_utf8(bytes)) return Json::object();
  auto value = parse_json(bytes);
  return value ? std::move(*value) : Json::object();
}

RequestDocument read_request_document(HttpRequest& request) {
  RequestDocument result;
  const BodyRead body = request.read_body(MAX_BODY_BYTES);
  if (body.too_large) {
    result.too_large = true;
    return result;
  }
  result.doc = parse_request_body(body.bytes);
  return result;
}
