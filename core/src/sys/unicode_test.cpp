#include "sys/unicode.h"

#include <gtest/gtest.h>

TEST(TrimSpace, RemovesUnicodeWhiteSpaceAtBothEndsOnly) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {" \t\r\n x y \v\f", "x y"},
      {"\xC2\xA0nbsp\xE3\x80\x80", "nbsp"},           // U+00A0 and the ideographic space
      {"\xE2\x80\xA8line\xC2\x85", "line"},           // line separator, NEL
      {"\xEF\xBB\xBFkeep", "\xEF\xBB\xBFkeep"},       // a byte-order mark is no white space
      {"\xE2\x80\x8Bzw", "\xE2\x80\x8Bzw"},           // nor is a zero-width space
      {"  \xC3\xB1  ", "\xC3\xB1"},
  };
  for (const auto& c : cases) EXPECT_EQ(trim_space(c.in), c.out) << c.in;
}

TEST(ControlChars, CoverC0DelAndC1) {
  for (char32_t c : {0x00, 0x09, 0x0A, 0x1F, 0x7F, 0x85, 0x9F}) EXPECT_TRUE(is_control_char(c)) << unsigned(c);
  for (char32_t c : {0x20, 0x7E, 0xA0, 0x2028}) EXPECT_FALSE(is_control_char(c)) << unsigned(c);
}

TEST(LowerCase, FollowsUnicodeForTheCoveredAlphabets) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"Recibir FPS_2", "recibir fps_2"},
      {"\xC3\x91" "AND\xC3\x9A", "\xC3\xB1" "and\xC3\xBA"},  // ÑANDÚ
      {"\xC3\x97", "\xC3\x97"},                              // × has no case
      {"\xC5\x81\xC5\xB8", "\xC5\x82\xC3\xBF"},              // Ł, Ÿ
      {"\xC4\xB0", "i\xCC\x87"},                             // İ becomes i and a combining dot
      {"\xE2\x84\xAA", "k"},                                 // KELVIN SIGN
      {"\xCE\xA3\xCE\x86", "\xCF\x83\xCE\xAC"},              // ΣΆ
      {"\xD0\x81\xD0\x96", "\xD1\x91\xD0\xB6"},              // ЁЖ
      {"\xE4\xB8\xAD", "\xE4\xB8\xAD"},                      // 中
  };
  for (const auto& c : cases) EXPECT_EQ(lower_case(c.in), c.out) << c.in;
}

TEST(CharCounts, CountCharactersNotBytes) {
  EXPECT_EQ(char_count("a\xC3\xB1\xF0\x9F\x98\x80"), 3u);
  EXPECT_EQ(first_chars("a\xC3\xB1\xF0\x9F\x98\x80z", 3), "a\xC3\xB1\xF0\x9F\x98\x80");
  EXPECT_EQ(first_chars("abc", 5), "abc");
  EXPECT_EQ(first_chars("abc", 0), "");
}

TEST(Windows1252, KeepsEveryByte) {
  EXPECT_EQ(windows1252_to_utf8("caf\xE9 \x80 \x93x\x94"),
            "caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D");
  // The unassigned bytes become the C1 controls of the same value.
  EXPECT_EQ(windows1252_to_utf8("\x81\x8D\x8F\x90\x9D"), "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D");
  EXPECT_EQ(windows1252_to_utf8("plain ascii"), "plain ascii");
}
