// The responders through which every answer of the local server leaves the program.
#pragma once
#include <string>
#include <string_view>

#include "http/request.h"
#include "sys/json.h"

// 200, the given type, "Cache-Control: max-age=86400" (icon, images, fonts).
void respond_static(HttpRequest& request, std::string_view bytes, std::string_view content_type);

// The given status and type, "Cache-Control: no-store" (pages, scripts, refusals).
void respond_plain(HttpRequest& request, std::string body, std::string_view content_type,
                   int status);

// 200 with the value as compact JSON, keys in insertion order.
void respond_json(HttpRequest& request, const Json& value);

// Appends the four protective headers that every answer carries, after its own.
void with_security_headers(HttpAnswer& answer);
void with_security_headers(HeaderList& stream_headers);

// One header of the streamed answer's list.
HttpHeader make_header(std::string_view name, std::string_view value);
