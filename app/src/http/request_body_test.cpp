/*
 * Checks what a request body becomes: the parsed value, an empty object for text that cannot be
 * parsed, or a refusal when it holds too many values or members. The bodies near the limits are
 * generated from the constants, so they follow a change of either.
 */
#include "http/request_body.h"

#include <gtest/gtest.h>

TEST(RequestBody, ParsesOneJsonValueElseGivesAnEmptyObject) {
  struct Case {
    std::string body;
    Json want;
  };
  const Case cases[] = {
      {R"({"a":1})", Json{{"a", 1}}},
      {" \t\r\n{\"a\":1} \r\n", Json{{"a", 1}}},
      {"[1,2]", Json::array({1, 2})},
      {"5", Json(5)},
      {"null", Json(nullptr)},
      {"", Json::object()},
      {"{", Json::object()},
      {R"({"a":1} x)", Json::object()},
      {R"({"a":1}{})", Json::object()},
      {"{\"a\":\"\xff\"}", Json::object()},  // not UTF-8
      {"\xEF\xBB\xBF{}", Json::object()},    // byte-order mark
      {std::string(200, '[') + std::string(200, ']'), Json::object()},  // too deep
  };
  for (const Case& c : cases) {
    const RequestDocument read = parse_request_body(c.body);
    EXPECT_EQ(read.doc, c.want) << c.body;
    // Broken text must not be reported as too many, since the router answers that flag with a
    // refusal of its own.
    EXPECT_FALSE(read.too_many) << c.body;
  }
}

namespace {

// An array of `n` zeros, and an object of `n` members, each inside {"ev": ...}.
std::string array_of(std::size_t n) {
  std::string text = R"({"ev":[)";
  // No comma before the first element: n = 3 gives {"ev":[0,0,0]}.
  for (std::size_t i = 0; i < n; ++i) text += i ? ",0" : "0";
  return text + "]}";
}
std::string object_of(std::size_t n) {
  std::string text = R"({"ev":{)";
  // The numbered keys differ, so no member replaces another and the parsed size equals n: 2 gives
  // k0 and k1.
  for (std::size_t i = 0; i < n; ++i) text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":0";
  return text + "}}";
}

}  // namespace

TEST(RequestBody, RefusesMoreValuesOrMembersThanAnyRouteReadsWithoutParsing) {
  struct Case {
    std::string body;
    bool too_many;
    std::size_t size;  // of "ev" when parsed
  };
  // 9998 elements plus the document and "ev" make exactly 10000 values and pass; 9999 make 10001
  // and are refused. For one object the edge is 64 members against 65.
  const Case cases[] = {
      // The document, "ev" and its elements or members.
      {array_of(MAX_DOCUMENT_VALUES - 2), false, MAX_DOCUMENT_VALUES - 2},
      {array_of(MAX_DOCUMENT_VALUES - 1), true, 0},
      {object_of(MAX_OBJECT_MEMBERS), false, MAX_OBJECT_MEMBERS},
      {object_of(MAX_OBJECT_MEMBERS + 1), true, 0},
      {object_of(131566), true, 0},
      // Members and brackets inside strings are text.
      {R"({"ev":")" + std::string(20000, ',') + std::string(5000, '{') + R"("})", false, 25000},
  };
  for (const Case& c : cases) {
    const RequestDocument read = parse_request_body(c.body);
    EXPECT_EQ(read.too_many, c.too_many) << c.body.substr(0, 40);
    if (c.too_many) {
      EXPECT_EQ(read.doc, Json::object());
    } else {
      // ASSERT ends the test when "ev" is missing, so the lookup below runs only on a member that
      // exists.
      ASSERT_TRUE(read.doc.contains("ev"));
      const Json& ev = read.doc["ev"];
      // A string is measured by its own length, here 20000 commas and 5000 braces.
      EXPECT_EQ(ev.is_string() ? ev.get<std::string>().size() : ev.size(), c.size);
    }
  }
}
