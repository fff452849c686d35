/*
 * Splits a caller's headers into the agent name and the block of remaining lines, using one
 * predicate for both so that the two cannot disagree.
 */
#include "request_headers.h"

#include <algorithm>

#include "sys/text.h"

bool is_not_user_agent(const HeaderPair& header) { return !equal_ignoring_ascii_case(header.first, "User-Agent"); }

std::string agent_name(const std::vector<HeaderPair>& headers) {
  // The double negative stops at the first header that is a "User-Agent".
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
