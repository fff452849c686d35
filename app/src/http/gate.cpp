/*
 * Judges a request by its method and headers alone, keeping no state between calls. The locality
 * gate looks up one header at a time, lower-cases its value and compares it with fixed names,
 * refusing at the first bad one. The token check is separate: a caller that needs both must call
 * both.
 */
#include "http/gate.h"

#include "sys/text.h"

namespace {

// A header whose lower-cased value is one of the listed ones; absent headers never match.
bool header_is_one_of(const HeaderList& headers, std::string_view name,
                      std::initializer_list<std::string_view> values) {
  const auto value = find_header(headers, name);
  if (!value) return false;
  const std::string lower = ascii_lower(*value);
  for (std::string_view v : values) {
    if (lower == v) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string_view> find_header(const HeaderList& headers, std::string_view name) {
  for (const HttpHeader& h : headers) {
    if (equal_ignoring_ascii_case(h.name, name)) return std::string_view(h.value);
  }
  return std::nullopt;
}

bool is_local_host(std::string_view value) {
  constexpr std::string_view scheme = "http://";
  while (value.substr(0, scheme.size()) == scheme) value.remove_prefix(scheme.size());
  // "localhost:8801" is cut to "localhost" and "[::1]:8800" to "[::1]"; a value without a colon is
  // compared whole.
  const std::size_t colon = value.rfind(':');
  if (colon != std::string_view::npos) value = value.substr(0, colon);
  return value == "127.0.0.1" || value == "localhost" || value == "[::1]";
}

bool passes_locality_gate(std::string_view method, const HeaderList& headers) {
  // A missing header refuses nothing here or below; only a present one with a bad value does.
  if (const auto host = find_header(headers, "Host")) {
    if (!is_local_host(ascii_lower(*host))) return false;
  }
  if (method == "POST") {
    if (const auto origin = find_header(headers, "Origin")) {
      if (!is_local_host(ascii_lower(*origin))) return false;
    }
  }
  if (header_is_one_of(headers, "Sec-Fetch-Site", {"same-site", "cross-site"})) return false;
  if (header_is_one_of(headers, "Sec-Fetch-Dest", {"frame", "iframe", "embed", "object"})) {
    return false;
  }
  return true;
}

bool same_secret(std::string_view given, std::string_view secret) {
  // Equal sizes also keep given[i] within bounds in the loop.
  if (given.size() != secret.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < secret.size(); ++i) {
    // Differing bits pile up in diff, so the loop runs to the end even after a mismatch.
    diff |= static_cast<unsigned char>(given[i] ^ secret[i]);
  }
  return diff == 0;
}

bool has_request_token(const HeaderList& headers, std::string_view token) {
  bool found = false;
  for (const HttpHeader& h : headers) {
    if (equal_ignoring_ascii_case(h.name, "X-Token") && same_secret(h.value, token)) found = true;
  }
  return found;
}
