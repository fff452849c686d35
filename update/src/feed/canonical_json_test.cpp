// The signed text form: the fixed examples, and a corpus written by the signing side's own
// JSON writer (Python's json.dumps with sorted keys, compact separators, no ASCII escaping).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "feed/canonical_json.h"
#include "test_data.h"

namespace {

// Pins the text forms of feed values, from small examples to a corpus compared line by line.
// canonical_of is the shared step of the canonical tests: it parses the text and writes it back,
// and on a failed parse it records the failure and returns an empty string, so the test goes on
// without reading an empty optional. format_float and value_to_text are called directly on values
// built in the tables.
std::string canonical_of(std::string_view text) {
  const std::optional<Json> v = parse_json(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v ? canonical_json(*v) : "";
}

TEST(CanonicalJson, Examples) {
  EXPECT_EQ(canonical_of(R"({"b": [1, 2.5, "ñ"], "a": null})"), R"({"a":null,"b":[1,2.5,"ñ"]})");
  // "é" begins with byte C3, above the 7A of "z", so it comes last and not next to "e".
  EXPECT_EQ(canonical_of(R"({"é": 1, "e": 2, "z": 3})"), R"({"e":2,"z":3,"é":1})");
  EXPECT_EQ(canonical_of(R"({"ab": 1, "a": 2, "b": {"y": true, "x": false}})"), R"({"a":2,"ab":1,"b":{"x":false,"y":true}})");
  EXPECT_EQ(canonical_of(R"("line\nand\ttab")"), R"("line\nand\ttab")");
  // U+007F and U+2028 come out as raw bytes and the slash stays bare, because none of them is a
  // quote, a backslash or below U+0020.
  EXPECT_EQ(canonical_of(R"("\u0001\u001f\u007f\u2028 \" \\ / \b\f\r")"),
            "\"\\u0001\\u001f\x7f\xe2\x80\xa8 \\\" \\\\ / \\b\\f\\r\"");
  // This integer is too large for 64 bits, so it is held as a double and written with an exponent.
  EXPECT_EQ(canonical_of("10000000000000000000000"), "1e+22");
  // -0 is read as an integer and loses its sign, while -0.0 is a double and keeps it. The last two
  // numbers are the highest unsigned and the lowest signed 64-bit values.
  EXPECT_EQ(canonical_of("[1.50, 1E2, 2.0, -0, -0.0, 18446744073709551615, -9223372036854775808]"),
            "[1.5,100.0,2.0,0,-0.0,18446744073709551615,-9223372036854775808]");
  EXPECT_EQ(canonical_of(R"("x")"), R"("x")");
  EXPECT_EQ(canonical_of("[]"), "[]");
  EXPECT_EQ(canonical_of("{}"), "{}");
  std::string escaped;
  // The explicit length keeps the zero byte; from the literal alone the string would end after
  // "a".
  json_escape(std::string("a\0b", 3), escaped);
  EXPECT_EQ(escaped, "\"a\\u0000b\"");
}

TEST(FormatFloat, Examples) {
  struct Case {
    double x;
    const char* text;
  };
  // The cases stand on both sides of each change of form: 0.0001 and 1e15 are positional, 0.00001
  // and 1e16 take an exponent. 5e-324 and 1.7976931348623157e308 are the smallest and largest
  // positive finite doubles.
  const Case cases[] = {
      {1.0, "1.0"}, {100.0, "100.0"}, {0.5, "0.5"}, {0.0001, "0.0001"}, {1234567890123456.0, "1234567890123456.0"},
      {-0.0, "-0.0"}, {0.0, "0.0"}, {1e16, "1e+16"}, {0.00001, "1e-05"}, {1.5e-7, "1.5e-07"},
      {1.7976931348623157e308, "1.7976931348623157e+308"}, {3.0, "3.0"}, {1e15, "1000000000000000.0"},
      {0.1, "0.1"}, {123456789.125, "123456789.125"}, {5e-324, "5e-324"}, {-2.5e100, "-2.5e+100"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"}, {std::numeric_limits<double>::infinity(), "Infinity"},
      {-std::numeric_limits<double>::infinity(), "-Infinity"}, {1e22, "1e+22"}, {-1e-4, "-0.0001"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_float(c.x), c.text) << c.text;
}

TEST(ValueToText, Examples) {
  EXPECT_EQ(value_to_text(Json(nullptr)), "None");
  EXPECT_EQ(value_to_text(Json(true)), "True");
  EXPECT_EQ(value_to_text(Json(false)), "False");
  EXPECT_EQ(value_to_text(Json("True")), "True");
  EXPECT_EQ(value_to_text(Json("0.4.4")), "0.4.4");
  EXPECT_EQ(value_to_text(Json(2)), "2");
  EXPECT_EQ(value_to_text(Json(-7)), "-7");
  EXPECT_EQ(value_to_text(Json(1.5)), "1.5");
  // Containers become compact JSON. In the next case "z" stays ahead of "a", where canonical_json
  // would swap them.
  EXPECT_EQ(value_to_text(*parse_json("[1, 2]")), "[1,2]");
  EXPECT_EQ(value_to_text(*parse_json(R"({"z": 1, "a": "ñ"})")), R"({"z":1,"a":"ñ"})");
}

TEST(CanonicalJson, MatchesTheSigningSideOnACorpus) {
  std::istringstream corpus(read_test_file(fixtures_path("json/corpus.jsonl")));
  std::istringstream expected(read_test_file(fixtures_path("json/canonical.txt")));
  std::string doc, want;
  int count = 0;
  // The files pair up by line, and the loop ends with the shorter one, so the count below is what
  // reveals missing lines.
  while (std::getline(corpus, doc) && std::getline(expected, want)) {
    ASSERT_EQ(canonical_of(doc), want) << "line " << count + 1 << ": " << doc;
    ++count;
  }
  EXPECT_EQ(count, 5003);
}

}  // namespace
