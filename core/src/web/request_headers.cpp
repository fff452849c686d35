#include "request_headers.h"

#include <algorithm>

namespace {

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

}  // namespace

bool is_not_user_agent(const HeaderPair& header) { return !equals_ignoring_case(header.first, "User-Agent"); }

std::string agent_name(const std::vector<HeaderPair>& headers) {
  const auto it = std::find_if_not(headers.begin(), headers.end(), is_not_user_agent);
  return it == headers.end() ? std::string(DEFAULT_AGENT) : it->second;
}

std::string extra_header_block(const std::vector<HeaderPair>& headers) {
  std::string block;
  for (const HeaderPair& h : headers) {
    if (is_not_user_agent(h)) block += h.first + ": " + h.second + "\r\n";
  }
  return block;
}
