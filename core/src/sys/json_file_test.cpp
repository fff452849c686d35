/*
 * Tests whole-file JSON writing and reading on real files in a temporary folder, and the parsing,
 * dumping and shape counting beneath them on plain strings. The file tests follow a write through
 * its temporary sibling to the target, including a write that fails midway. The shape tests
 * compare json_shape with hand-counted figures and, where the text parses, with a walk over the
 * parsed value.
 */
#include "sys/json_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "test_support/temp_folder.h"

TEST(WriteJsonAtomic, CreatesTheFolderAndLeavesNoTemporaryFile) {
  TempFolder tmp;
  const fs::path target = tmp.path() / "a" / "b" / "state.json";
  Json v = Json::object();
  v["port"] = 8800;
  v["pid"] = 12;
  v["version"] = "0.4.3";
  ASSERT_TRUE(write_json_atomic(target, v).ok());
  // The exact text matters: it shows compact output and keys in the order they were added, not
  // sorted.
  EXPECT_EQ(*read_file(target), R"({"port":8800,"pid":12,"version":"0.4.3"})");
  EXPECT_FALSE(fs::exists(tmp.path() / "a" / "b" / "state.tmp"));
}

TEST(WriteJsonAtomic, ReportsTheFailingStepAndKeepsTheTarget) {
  TempFolder tmp;
  const fs::path target = tmp.path() / "state.json";
  ASSERT_TRUE(write_file(target, "{\"old\":1}").ok());
  // The temporary sibling cannot be written when a folder holds its name.
  ASSERT_TRUE(create_folders(tmp.path() / "state.tmp").ok());
  // The parent folder exists, so the failure comes from writing state.tmp; the function returns
  // before the rename and the old bytes remain.
  const IoStatus s = write_json_atomic(target, Json::array());
  EXPECT_FALSE(s.ok());
  EXPECT_NE(s.text().find("(os error "), std::string::npos) << s.text();
  EXPECT_EQ(*read_file(target), "{\"old\":1}");
}

// Fixes the temporary names that write_json_atomic uses; the state.tmp checks in the tests above
// depend on them.
TEST(TmpSibling, ReplacesOrAddsTheExtension) {
  EXPECT_EQ(tmp_sibling("d/instancia.json"), fs::path("d/instancia.tmp"));
  EXPECT_EQ(tmp_sibling("d/vantrisupport.ini"), fs::path("d/vantrisupport.tmp"));
  EXPECT_EQ(tmp_sibling("d/plain"), fs::path("d/plain.tmp"));
}

TEST(ReadJsonFile, AcceptsOnlyOneValueWithWhiteSpaceAround) {
  TempFolder tmp;
  const fs::path f = tmp.path() / "x.json";
  struct Case {
    std::string bytes;
    bool parses;
  } cases[] = {
      {"{}\r\n", true},
      {" \t[1,2]\n", true},
      {"{} x", false},
      {"", false},
      {"{}{}", false},
      {"\xEF\xBB\xBF{}", false},          // byte-order mark
      {"\"caf\xE9\"", false},             // not UTF-8
      {std::string(200, '[') + std::string(200, ']'), false},  // nesting too deep
      {std::string(100, '[') + std::string(100, ']'), true},
  };
  // The same file is rewritten for each case, so the write must succeed first, or the read would
  // judge the previous case's bytes.
  for (const auto& c : cases) {
    ASSERT_TRUE(write_file(f, c.bytes).ok());
    EXPECT_EQ(read_json_file(f).has_value(), c.parses) << c.bytes;
  }
  EXPECT_FALSE(read_json_file(tmp.path() / "missing.json").has_value());
}

TEST(ParseJson, KeepsInsertionOrderAndNeverThrows) {
  const auto v = parse_json(R"({"z":1,"a":2,"m":{"y":true,"b":null}})");
  ASSERT_TRUE(v);
  EXPECT_EQ(dump_json(*v), R"({"z":1,"a":2,"m":{"y":true,"b":null}})");
  EXPECT_FALSE(parse_json("{\"a\":").has_value());
  EXPECT_FALSE(parse_json("[\"\\ud800\"]").has_value());  // a lone surrogate escape
  // Strings holding invalid UTF-8 are still written, with U+FFFD in place of the bad bytes.
  EXPECT_EQ(dump_json(Json(std::string("a\xFF"))), "\"a\xEF\xBF\xBD\"");
}

// The values count is one for the document plus the entries of each closed container. For
// {"a":1,"b":[true,null],"c":{}} that is 1 + 3 + 2 + 0 = 6. With 200 nested arrays only the outer
// 128 are followed, each with one entry, which gives 129 although the depth still reads 200.
TEST(JsonShape, CountsDepthValuesAndTheWidestObjectOutsideStrings) {
  struct Case {
    std::string text;
    int depth;
    std::size_t values;
    std::size_t widest_object;
  } cases[] = {
      {"7", 0, 1, 0},
      {"\"a,b[{\"", 0, 1, 0},
      {"[]", 1, 1, 0},
      {"{}", 1, 1, 0},
      {" [ 1 , 2 ,3 ] ", 1, 4, 0},
      {R"({"a":1,"b":[true,null],"c":{}})", 2, 6, 3},
      {R"({"k,":"v]}","q\"":{"x":[[],[[]]]}})", 5, 7, 2},
      {R"([{"a":1},{"a":1,"b":2,"c":3},{"d":4}])", 2, 9, 3},
      {std::string(200, '[') + std::string(200, ']'), 200, 129, 0},
      {"[1,2", 1, 1, 0},  // an unclosed container counts none of its entries
  };
  for (const Case& c : cases) {
    const JsonShape shape = json_shape(c.text);
    EXPECT_EQ(shape.depth, c.depth) << c.text;
    EXPECT_EQ(shape.values, c.values) << c.text;
    EXPECT_EQ(shape.widest_object, c.widest_object) << c.text;
    // The 129th bracket (offset 128 here) is where the document gets too deep.
    EXPECT_EQ(shape.too_deep_at, c.depth > JSON_MAX_DEPTH ? std::optional<std::size_t>(JSON_MAX_DEPTH) : std::nullopt) << c.text;
    // The counts agree with what the parser builds.
    if (const auto parsed = parse_json(c.text)) {
      // Recounts independently from the parsed value; the too deep and the unclosed texts do not
      // parse and so skip this part.
      std::size_t values = 0, widest = 0;
      // It is a std::function because the lambda calls itself by name, which an auto variable
      // would not allow in its own initializer.
      const std::function<void(const Json&)> walk = [&](const Json& v) {
        ++values;
        if (v.is_object()) widest = std::max(widest, v.size());
        // Iterating an object yields its member values without the keys, so keys are not counted,
        // just as in json_shape.
        if (v.is_structured()) for (const auto& child : v) walk(child);
      };
      walk(*parsed);
      EXPECT_EQ(values, c.values) << c.text;
      EXPECT_EQ(widest, c.widest_object) << c.text;
    }
  }
  // Brackets inside a string do not count towards the depth.
  EXPECT_EQ(json_shape("\"[[\"" + std::string(129, '{')).too_deep_at, std::optional<std::size_t>(4 + 128));
}
