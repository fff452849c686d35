// The feed's body as text and as JSON: every fault is reported, with where it is.
#include <gtest/gtest.h>

#include "update/feed_text.h"

namespace {

TEST(FeedText, Utf8Faults) {
  struct Case {
    std::string bytes;
    const char* error;  // empty: the text is fine
  };
  const Case cases[] = {
      {"plain ñ € 😀", ""},
      {"", ""},
      {"ab\xff", "invalid utf-8 sequence of 1 bytes from index 2"},
      {"\x80", "invalid utf-8 sequence of 1 bytes from index 0"},
      {"\xc0\x80", "invalid utf-8 sequence of 1 bytes from index 0"},     // overlong lead
      {"x\xc3", "incomplete utf-8 byte sequence from index 1"},
      {"x\xc3(", "invalid utf-8 sequence of 1 bytes from index 1"},
      {"\xe2\x82", "incomplete utf-8 byte sequence from index 0"},
      {"\xe2\x82(", "invalid utf-8 sequence of 2 bytes from index 0"},
      {"\xe0\x80\x80", "invalid utf-8 sequence of 1 bytes from index 0"},  // overlong
      {"\xed\xa0\x80", "invalid utf-8 sequence of 1 bytes from index 0"},  // surrogate
      {"ok\xf0\x9f\x98", "incomplete utf-8 byte sequence from index 2"},
      {"\xf0\x9f\x98(", "invalid utf-8 sequence of 3 bytes from index 0"},
      {"\xf4\x90\x80\x80", "invalid utf-8 sequence of 1 bytes from index 0"},  // above U+10FFFF
      {"\xf5", "invalid utf-8 sequence of 1 bytes from index 0"},
  };
  for (const Case& c : cases) {
    const Result<std::string> r = decode_utf8(c.bytes);
    if (*c.error == '\0') {
      EXPECT_TRUE(r) << c.bytes;
    } else {
      EXPECT_EQ(r.error, c.error) << c.bytes;
    }
  }
}

TEST(FeedText, JsonFaultsSayWhere) {
  struct Case {
    std::string text;
    const char* where;  // the end of the error text
  };
  const Case cases[] = {
      {"", " at line 1 column 1"},
      {"x", " at line 1 column 1"},
      {"{\"a\": 1,\n  \"b\": }", " at line 2 column 8"},
      {"[1, 2] 3", " at line 1 column 8"},
      {"\xEF\xBB\xBF{}", " at line 1 column 1"},
      {"{\"a\": \"\x01\"}", " at line 1 column 8"},
      {std::string(200, '[') + std::string(200, ']'), " at line 1 column 129"},
  };
  for (const Case& c : cases) {
    const Result<Json> r = parse_feed_json(c.text);
    ASSERT_FALSE(r) << c.text;
    EXPECT_TRUE(r.error.ends_with(c.where)) << r.error;
    // The JSON library's message carries its own prefix and an excerpt of the input; neither may
    // reach the reported text.
    EXPECT_EQ(r.error.find("last read"), std::string::npos) << r.error;
    EXPECT_EQ(r.error.find("json.exception"), std::string::npos) << r.error;
  }
  // Whitespace on both sides of the value is accepted, unlike the 3 after the list above.
  EXPECT_EQ(parse_feed_json(" \t\r\n{\"a\": [1, 2.5]} \n").value, *parse_json(R"({"a":[1,2.5]})"));
}

}  // namespace
