/*
 * Builds the answers that are known in full before sending. The public responders differ in
 * status, type and caching, and meet in one helper that puts the headers in a fixed order: type,
 * cache, then the protective ones.
 */
#include "http/responses.h"

#include <utility>

namespace {

constexpr std::string_view JSON_TYPE = "application/json; charset=utf-8";

HttpAnswer answer_with(int status, std::string_view content_type, std::string_view cache,
                       std::string body) {
  HttpAnswer answer;
  answer.status = status;
  answer.headers.push_back(make_header("Content-Type", content_type));
  answer.headers.push_back(make_header("Cache-Control", cache));
  with_security_headers(answer);
  answer.body = std::move(body);
  return answer;
}

}  // namespace

HttpHeader make_header(std::string_view name, std::string_view value) {
  return HttpHeader{std::string(name), std::string(value)};
}

void with_security_headers(HeaderList& headers) {
  // No framing by other sites, no type guessing, no address leaking to other pages.
  headers.push_back(make_header("X-Frame-Options", "DENY"));
  // Says the same as X-Frame-Options in the newer form; browsers that know frame-ancestors follow
  // it instead of the older header.
  headers.push_back(make_header("Content-Security-Policy", "frame-ancestors 'none'"));
  headers.push_back(make_header("X-Content-Type-Options", "nosniff"));
  headers.push_back(make_header("Referrer-Policy", "no-referrer"));
}

// Streams have a header list but no HttpAnswer, so the list version does the work for both.
void with_security_headers(HttpAnswer& answer) { with_security_headers(answer.headers); }

void respond_static(HttpRequest& request, std::string_view bytes, std::string_view content_type) {
  // 86400 seconds is one day: a browser may go on showing the old bytes that long after a change.
  request.send(answer_with(200, content_type, "max-age=86400", std::string(bytes)));
}

void respond_plain(HttpRequest& request, std::string body, std::string_view content_type,
                   int status) {
  request.send(answer_with(status, content_type, "no-store", std::move(body)));
}

void respond_json(HttpRequest& request, const Json& value) {
  // The status is 200 even when the value is a refusal such as {"ok":false}, so the page has to
  // look at the body.
  respond_plain(request, dump_json(value), JSON_TYPE, 200);
}
