/*
 * Cuts an address into scheme, host, port and path from left to right, failing with one shared
 * text.
 */
#include "url.h"

#include "sys/text.h"

namespace {

constexpr const char* INVALID_URL = "URL no válida";

}  // namespace

Result<UrlParts> split_url(std::string_view url) {
  UrlParts parts;
  std::string_view rest;
  if (url.rfind("https://", 0) == 0) {
    parts.secure = true;
    parts.port = 443;
    rest = url.substr(8);
  } else if (url.rfind("http://", 0) == 0) {
    parts.port = 80;
    rest = url.substr(7);
  } else {
    return Result<UrlParts>::fail(INVALID_URL);
  }

  const size_t slash = rest.find('/');
  std::string_view host_port = rest.substr(0, slash);
  parts.path = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));

  const size_t colon = host_port.rfind(':');
  if (colon != std::string_view::npos && all_ascii_digits(host_port.substr(colon + 1))) {
    const std::string_view digits = host_port.substr(colon + 1);
    unsigned long port = 0;
    for (const char c : digits) {
      port = port * 10 + static_cast<unsigned long>(c - '0');
      // Checked after each digit, so a long number stops before it can overflow, while leading
      // zeros do no harm: 99999 passes as 9999 and fails at the fifth digit.
      if (port > 65535) return Result<UrlParts>::fail(INVALID_URL);
    }
    if (digits.empty()) return Result<UrlParts>::fail(INVALID_URL);
    parts.port = static_cast<std::uint16_t>(port);
    host_port = host_port.substr(0, colon);
  }
  parts.host = std::string(host_port);
  return Result<UrlParts>::ok(std::move(parts));
}
