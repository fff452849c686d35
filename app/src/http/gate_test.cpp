/*
 * Checks the gate's functions directly on hand-made header lists, with no server or socket. The
 * host and locality tests run tables of cases and print the failing one, while the token test
 * varies one valid header a little at a time.
 */
#include "http/gate.h"

#include <gtest/gtest.h>

TEST(IsLocalHost, AcceptsOnlyThisPcsNamesWithAnyPort) {
  struct Case {
    const char* value;
    bool local;
  };
  const Case cases[] = {
      {"127.0.0.1:8800", true},
      {"localhost:8801", true},
      {"[::1]:8800", true},
      {"127.0.0.1", true},
      {"localhost", true},
      {"http://127.0.0.1:8800", true},
      {"http://http://localhost:1", true},
      {"[::1]", false},  // the cut at the last ":" leaves "[:"
      {"https://127.0.0.1:8800", false},
      {"HTTP://127.0.0.1:8800", false},  // callers lower-case first
      {"null", false},
      {"", false},
      {"192.168.1.5:8800", false},
      {"127.0.0.1.evil.example:80", false},
      {"evil.example:127.0.0.1", false},
      {"localhost.:8800", false},
      {"127.0.0.2:8800", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_local_host(c.value), c.local) << c.value;
}

TEST(LocalityGate, RefusesOtherHostsSitesAndFrames) {
  struct Case {
    const char* method;
    HeaderList headers;
    bool passes;
  };
  // The mixed-case values pass or fail as their lower-case forms would, because the gate lowers
  // them before comparing. An empty list passes, since each check acts only on a header that is
  // there.
  const Case cases[] = {
      {"GET", {}, true},
      {"GET", {{"Host", "LOCALHOST:8800"}}, true},
      {"GET", {{"host", "192.168.1.5:8800"}}, false},
      {"GET", {{"Host", "127.0.0.1:8800"}, {"Host", "evil.example"}}, true},  // first one counts
      {"GET", {{"Host", "evil.example"}, {"Host", "127.0.0.1:8800"}}, false},
      {"GET", {{"Origin", "null"}}, true},  // Origin is only looked at on POST
      {"POST", {{"Origin", "null"}}, false},
      {"POST", {{"Origin", "http://127.0.0.1:8800"}}, true},
      {"POST", {{"ORIGIN", "https://127.0.0.1:8800"}}, false},
      {"PUT", {{"Origin", "null"}}, true},
      {"GET", {{"Sec-Fetch-Site", "same-origin"}}, true},
      {"GET", {{"Sec-Fetch-Site", "none"}}, true},
      {"GET", {{"Sec-Fetch-Site", "Same-Site"}}, false},
      {"POST", {{"sec-fetch-site", "cross-site"}}, false},
      {"GET", {{"Sec-Fetch-Dest", "document"}}, true},
      {"GET", {{"Sec-Fetch-Dest", "IFRAME"}}, false},
      {"GET", {{"Sec-Fetch-Dest", "frame"}}, false},
      {"GET", {{"Sec-Fetch-Dest", "embed"}}, false},
      {"GET", {{"Sec-Fetch-Dest", "object"}}, false},
  };
  for (const Case& c : cases) {
    // Builds a label such as "POST | Origin: null", so a failure names its case.
    std::string shown = c.method;
    for (const auto& h : c.headers) shown += " | " + h.name + ": " + h.value;
    EXPECT_EQ(passes_locality_gate(c.method, c.headers), c.passes) << shown;
  }
}

TEST(RequestToken, MatchesAnyXTokenHeaderExactly) {
  // Header names ignore case but the value does not, so the same digits with upper-case letters
  // are refused below.
  const std::string token = "0123456789abcdef0123456789abcdef";
  EXPECT_TRUE(has_request_token({{"X-Token", token}}, token));
  EXPECT_TRUE(has_request_token({{"x-token", token}}, token));
  EXPECT_TRUE(has_request_token({{"X-Token", "wrong"}, {"X-TOKEN", token}}, token));
  EXPECT_FALSE(has_request_token({}, token));
  EXPECT_FALSE(has_request_token({{"X-Token", "0123456789ABCDEF0123456789ABCDEF"}}, token));
  // One character too many, then one too few: the size comparison alone refuses both.
  EXPECT_FALSE(has_request_token({{"X-Token", token + "0"}}, token));
  EXPECT_FALSE(has_request_token({{"X-Token", token.substr(1)}}, token));
  EXPECT_FALSE(has_request_token({{"X-Token", ""}}, token));
  // The header name is compared whole, so a longer name that begins with "X-Token" does not count.
  EXPECT_FALSE(has_request_token({{"X-Tokens", token}}, token));
}
