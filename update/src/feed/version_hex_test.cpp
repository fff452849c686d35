// Versions, integer texts and hexadecimal text, as tables of inputs and results.
#include <gtest/gtest.h>

#include "feed/feed_hex.h"
#include "feed/version.h"

namespace {

// Runs the version, integer and hexadecimal parsers over tables of inputs. int128_text and
// version_text turn parsed values into strings, so the tables can hold expected results as plain
// text, even numbers too long for a 64-bit literal, and a mismatch prints readably. In the integer
// and hexadecimal tables a null expected text marks an input that must be refused.
std::string int128_text(Int128 v) {
  if (v == 0) return "0";
  const bool negative = v < 0;
  // Converting before negating gives even -2^127 a defined magnitude, although its positive
  // counterpart does not fit Int128.
  unsigned __int128 m = negative ? -static_cast<unsigned __int128>(v) : static_cast<unsigned __int128>(v);
  std::string s;
  while (m > 0) {
    // The remainder gives the lowest digit first, so each one goes in at the front: 42 inserts
    // "2", then "4".
    s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(m % 10)));
    m /= 10;
  }
  return negative ? "-" + s : s;
}

std::string version_text(const VersionList& v) {
  std::string s = "[";
  for (std::size_t i = 0; i < v.size(); ++i) s += (i ? ", " : "") + int128_text(v[i]);
  return s + "]";
}

TEST(ParseVersion, Table) {
  struct Case {
    const char* text;
    const char* list;
  };
  // Each part is trimmed again, so "1. 2" and "v 1" are read, while "1.2 3" has its space inside a
  // part and fails. An upper-case "V" is not dropped, and a lone "v" leaves an empty part; both
  // give [0].
  const Case cases[] = {
      {"0.4.3", "[0, 4, 3]"}, {" v1.10 ", "[1, 10]"}, {"vv1.2", "[1, 2]"}, {"1. 2", "[1, 2]"},
      {"1.2-beta", "[0]"}, {"V1.2", "[0]"}, {"None", "[0]"}, {"", "[0]"}, {"   ", "[0]"},
      {"1_000.5", "[1000, 5]"}, {"1..2", "[0]"}, {"1.", "[0]"}, {".1", "[0]"}, {"0.4.3.1", "[0, 4, 3, 1]"},
      {"v", "[0]"}, {"\u00a0v2\u3000", "[2]"}, {"\u0661.\u0662", "[1, 2]"}, {"-1.+2", "[-1, 2]"},
      {"v 1", "[1]"}, {"1 .2", "[1, 2]"}, {"1.2 3", "[0]"},
  };
  for (const Case& c : cases) EXPECT_EQ(version_text(parse_version(c.text)), c.list) << "'" << c.text << "'";
  EXPECT_GT(parse_version("0.4.3.1"), parse_version("0.4.3"));
  // As text "0.10" would sort before "0.9"; as integers 10 is greater than 9.
  EXPECT_GT(parse_version("0.10"), parse_version("0.9"));
  EXPECT_LT(parse_version("0.4.3"), parse_version("v0.4.4"));
}

TEST(ParseIntText, Table) {
  struct Case {
    const char* text;
    const char* value;  // nullptr: fails
  };
  // The long numbers surround the limit: 2^127 - 1 is read with either sign and one more is
  // refused with either sign. Superscript two (U+00B2) and Roman numeral one (U+2160) are numeric
  // characters but not decimal digits. The lone byte 85 is not valid UTF-8, so it does not count
  // as the space U+0085.
  const Case cases[] = {
      {"007", "7"}, {"1_000", "1000"}, {"-5", "-5"}, {"+5", "5"}, {" \t42\n", "42"}, {"\u0661\u0662", "12"},
      {"\uff11\uff10", "10"}, {"\u0e51\u0e52", "12"}, {"1\u0662", "12"}, {"\u1810", "0"}, {"\u00a07\u2009", "7"},
      {"+_1", nullptr}, {"1__0", nullptr}, {"1_", nullptr}, {"_1", nullptr}, {"- 5", nullptr}, {"0x10", nullptr},
      {"1e3", nullptr}, {"", nullptr}, {" ", nullptr}, {"+", nullptr}, {"-", nullptr}, {"1.0", nullptr},
      {"\u00b2", nullptr}, {"\u2160", nullptr}, {"1\u000b", "1"}, {"\x85", nullptr},
      {"170141183460469231731687303715884105727", "170141183460469231731687303715884105727"},
      {"-170141183460469231731687303715884105727", "-170141183460469231731687303715884105727"},
      {"170141183460469231731687303715884105728", nullptr},
      {"-170141183460469231731687303715884105728", nullptr},
      {"999999999999999999999999999999999999999", nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<Int128> v = parse_int_text(c.text);
    if (c.value) {
      // ASSERT leaves the test here, before *v would read an empty optional.
      ASSERT_TRUE(v.has_value()) << "'" << c.text << "'";
      EXPECT_EQ(int128_text(*v), c.value) << "'" << c.text << "'";
    } else {
      EXPECT_FALSE(v.has_value()) << "'" << c.text << "'";
    }
  }
}

TEST(FromHex, Table) {
  struct Case {
    const char* text;
    const char* bytes_hex;  // nullptr: fails at `position`
    int position;
  };
  // "0 " and "00 0" both lack a second digit, and the position is where it should stand: 1, and 4,
  // which is past the end. Vertical tab is not an accepted space, so "00 \v11" fails at 3.
  const Case cases[] = {
      {"0A ff", "0aff", 0}, {"", "", 0}, {"  \t\n\r\f ", "", 0}, {" 00\n11 ", "0011", 0}, {"AbCd", "abcd", 0},
      {"abc", nullptr, 3}, {"a b", nullptr, 1}, {"zz", nullptr, 0}, {"00 \v11", nullptr, 3}, {"0g", nullptr, 1},
      {"ñ0", nullptr, 0}, {"00ñ", nullptr, 2}, {"0 ", nullptr, 1}, {"00 0", nullptr, 4}, {"0\xc3\xb1", nullptr, 1},
  };
  for (const Case& c : cases) {
    const Result<std::string> r = from_hex(c.text);
    if (c.bytes_hex) {
      ASSERT_TRUE(r) << "'" << c.text << "'";
      EXPECT_EQ(to_hex(*r.value), c.bytes_hex);
    } else {
      ASSERT_FALSE(r) << "'" << c.text << "'";
      EXPECT_EQ(r.error, "non-hexadecimal number found in fromhex() arg at position " + std::to_string(c.position))
          << "'" << c.text << "'";
    }
  }
}

TEST(Hex, ToHexAndParseHex32) {
  // The explicit length keeps the leading zero byte, which would otherwise end the string at once.
  // 80 and ff check bytes that are negative where char is signed.
  EXPECT_EQ(to_hex(std::string("\x00\x7f\x80\xff", 4)), "007f80ff");
  const std::string key = "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a";
  const auto parsed = parse_hex32(key + "\n");
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(to_hex(*parsed), key);
  // The outer U+3000 and U+2028 are removed by trim_space, the inner spaces by from_hex, and both
  // letter cases are mixed in one key.
  EXPECT_TRUE(parse_hex32("\u3000 D75A9801 82B10AB7 d54bfed3c964073a0ee172f3daa62325af021a68f707511a\u2028").has_value());
  // This key is one byte short and the next one byte long; the third has 64 characters but ends in
  // a non-digit.
  EXPECT_FALSE(parse_hex32(key.substr(2)).has_value());
  EXPECT_FALSE(parse_hex32(key + "00").has_value());
  EXPECT_FALSE(parse_hex32(key.substr(1) + "g").has_value());
  EXPECT_FALSE(parse_hex32("").has_value());
}

}  // namespace
