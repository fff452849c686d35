// The headers of an outgoing request: the agent name is taken from them, the rest are sent.
// Free of Windows calls.
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using HeaderPair = std::pair<std::string, std::string>;

// Agent name when the caller gives no "User-Agent" header.
inline constexpr std::string_view DEFAULT_AGENT = "VantriControl";

// True when the header's name is not "User-Agent" (ASCII letter case ignored).
bool is_not_user_agent(const HeaderPair& header);

// The value of the first "User-Agent" header; DEFAULT_AGENT when there is none.
std::string agent_name(const std::vector<HeaderPair>& headers);

// Every other header as "name: value\r\n", in the given order; empty when none remain.
std::string extra_header_block(const std::vector<HeaderPair>& headers);
