/*
 * Checks that a "User-Agent" header in any letter case names the agent and stays out of the block,
 * and what results when there is none.
 */
#include "web/request_headers.h"

#include <gtest/gtest.h>

TEST(RequestHeaders, TheFirstUserAgentNamesTheAgentAndIsNeverSent) {
  const std::vector<HeaderPair> headers = {
      {"USER-AGENT", "VantriSupport/0.4.3 (actualizaciones)"},
      {"Cache-Control", "no-cache"},
      {"user-agent", "second"},
      {"X-Empty", ""},
  };
  EXPECT_EQ(agent_name(headers), "VantriSupport/0.4.3 (actualizaciones)");
  // Both agent headers are gone, the unused second one too, while a header with an empty value
  // keeps its line.
  EXPECT_EQ(extra_header_block(headers), "Cache-Control: no-cache\r\nX-Empty: \r\n");
  EXPECT_FALSE(is_not_user_agent({"User-Agent", "x"}));
  EXPECT_TRUE(is_not_user_agent({"User-Agents", "x"}));
  EXPECT_TRUE(is_not_user_agent({"", ""}));
}

TEST(RequestHeaders, WithoutOneTheAgentIsVantriControl) {
  EXPECT_EQ(agent_name({}), "VantriControl");
  EXPECT_EQ(agent_name({{"Cache-Control", "no-cache"}}), "VantriControl");
  EXPECT_EQ(extra_header_block({}), "");
  EXPECT_EQ(extra_header_block({{"User-Agent", "a"}}), "");
}
