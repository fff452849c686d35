#include "sys/text.h"

#include <gtest/gtest.h>

TEST(Utf8ToUtf16, ConvertsByTheUnicodeRules) {
  struct Case {
    std::string in;
    std::u16string out;
  } cases[] = {
      {"", u""},
      {"a", u"a"},
      {"\xC3\xB1", u"\u00F1"},                          // ñ
      {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},            // U+1F600 becomes a surrogate pair
      {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},  // an embedded NUL is copied
      {"\xFF", u"\uFFFD"},                              // invalid byte
      {"\xC0\xAF", u"\uFFFD\uFFFD"},                    // overlong
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},          // encoded surrogate
      {"\xE2\x82", u"\uFFFD"},                          // truncated sequence
  };
  for (const auto& c : cases) EXPECT_EQ(utf8_to_utf16(c.in), c.out) << c.in;
}

TEST(Utf16ToUtf8, RoundTripsAndReplacesLoneSurrogates) {
  EXPECT_EQ(utf16_to_utf8(u"\u00F1\xD83D\xDE00"), "\xC3\xB1\xF0\x9F\x98\x80");
  EXPECT_EQ(utf16_to_utf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
  EXPECT_EQ(utf16_to_utf8(u"x\xDC00y"), "x\xEF\xBF\xBDy");
}

TEST(Utf8Validity, AcceptsOnlyWellFormedText) {
  EXPECT_TRUE(is_valid_utf8(""));
  EXPECT_TRUE(is_valid_utf8("plain"));
  EXPECT_TRUE(is_valid_utf8("\xEF\xBF\xBD"));  // a real U+FFFD is fine
  EXPECT_TRUE(is_valid_utf8("\xF4\x8F\xBF\xBF"));
  EXPECT_FALSE(is_valid_utf8("\xF4\x90\x80\x80"));  // above U+10FFFF
  EXPECT_FALSE(is_valid_utf8("caf\xE9"));          // Windows-1252 é
  // Long ASCII runs around a bad byte or a split sequence, at every offset of an 8-byte word.
  for (size_t at = 0; at < 17; ++at) {
    const std::string ascii(at, 'a');
    EXPECT_FALSE(is_valid_utf8(ascii + "\xE9" + std::string(20, 'b'))) << at;
    EXPECT_FALSE(is_valid_utf8(ascii + "\xE2\x82")) << at;
    EXPECT_TRUE(is_valid_utf8(ascii + "\xE2\x82\xAC" + std::string(9, 'c'))) << at;
  }
  EXPECT_EQ(utf8_replace_invalid("caf\xE9!"), "caf\xEF\xBF\xBD!");
}

TEST(WindowsQuoting, ArgumentsSurviveTheCommandLineSplitter) {
  struct Case {
    std::string arg;
    std::string quoted;
    std::string always;
  } cases[] = {
      {"--no-elevate", "--no-elevate", "\"--no-elevate\""},
      {"", "\"\"", "\"\""},
      {"two words", "\"two words\"", "\"two words\""},
      {R"(C:\dir\)", R"(C:\dir\)", R"("C:\dir\\")"},  // a trailing backslash cannot eat the quote
      {R"(C:\my dir\)", R"("C:\my dir\\")", R"("C:\my dir\\")"},
      {R"(say "hi")", R"("say \"hi\"")", R"("say \"hi\"")"},
      {R"(a\"b)", R"("a\\\"b")", R"("a\\\"b")"},
      {R"(a\\b)", R"(a\\b)", R"("a\\b")"},  // backslashes not before a quote stay as they are
  };
  for (const auto& c : cases) {
    EXPECT_EQ(quote_windows_arg(c.arg), c.quoted) << c.arg;
    EXPECT_EQ(quote_windows_arg(c.arg, true), c.always) << c.arg;
  }
}

TEST(WindowsQuoting, JoinsWithSingleSpacesAndNoTrailingSpace) {
  EXPECT_EQ(join_windows_args({}), "");
  EXPECT_EQ(join_windows_args({"--no-elevate", "--startup"}, true), "\"--no-elevate\" \"--startup\"");
  EXPECT_EQ(join_windows_args({"", "x"}), "\"\" x");
}

TEST(ReplaceAll, ReplacesEveryOccurrenceWithoutRescanningTheReplacement) {
  EXPECT_EQ(replace_all("a__T__b__T__", "__T__", "x"), "axbx");
  EXPECT_EQ(replace_all("__T__", "__T__", "__T____T__"), "__T____T__");
  EXPECT_EQ(replace_all("aaa", "a", "aa"), "aaaaaa");
  EXPECT_EQ(replace_all("abc", "", "x"), "abc");
  EXPECT_EQ(replace_all("", "a", "b"), "");
}

TEST(AsciiCase, LowersOnlyTheAsciiCapitals) {
  // Every byte on its own: A to Z become a to z, every other byte stays (the neighbours of both
  // ranges, '@' '[' '`' '{', and the bytes of UTF-8 sequences among them).
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    const char lowered = b >= 'A' && b <= 'Z' ? static_cast<char>(b + 32) : c;
    EXPECT_EQ(ascii_lower(c), lowered) << b;
  }
  struct Case {
    std::string_view in;
    std::string_view out;
  } cases[] = {
      {"", ""},
      {"VantriSupport.EXE", "vantrisupport.exe"},
      {"Sec-Fetch-Site: Cross-Site", "sec-fetch-site: cross-site"},
      {"\xC3\x81RBOL \xC3\x91", "\xC3\x81rbol \xC3\x91"},  // Á and Ñ stay capitals
      {"\xE2\x84\xAA", "\xE2\x84\xAA"},                      // KELVIN SIGN is no ASCII K
      {std::string_view("A\0Z", 3), std::string_view("a\0z", 3)},
  };
  for (const Case& c : cases) EXPECT_EQ(ascii_lower(c.in), c.out) << c.in;
}

TEST(AsciiCase, ComparesIgnoringOnlyAsciiCase) {
  struct Case {
    std::string_view a, b;
    bool equal;
  } cases[] = {
      {"", "", true},
      {"X-Token", "x-TOKEN", true},
      {"User-Agent", "User-Agen", false},
      {"@[", "`{", false},  // 32 apart, but no letters
      {"\xC3\x81", "\xC3\xA1", false},  // Á and á differ outside ASCII
      {"ventana_Chrome", "VENTANA_CHROME", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(equal_ignoring_ascii_case(c.a, c.b), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(equal_ignoring_ascii_case(c.b, c.a), c.equal) << c.b << " / " << c.a;
  }
}

TEST(AsciiDigits, AcceptsOnlyTheDigitsZeroToNine) {
  struct Case {
    std::string_view text;
    bool digits;
  } cases[] = {
      {"", true},
      {"0123456789", true},
      {"12a", false},
      {" 1", false},
      {"1 ", false},
      {"+1", false},
      {"-1", false},
      {"/", false},  // the neighbours of '0' and '9'
      {":", false},
      {"\xD9\xA1", false},      // ARABIC-INDIC DIGIT ONE
      {"\xEF\xBC\x91", false},  // FULLWIDTH DIGIT ONE
  };
  for (const Case& c : cases) EXPECT_EQ(all_ascii_digits(c.text), c.digits) << c.text;
}

