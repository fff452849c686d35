// Truth, type names, merging and version order as the updater judges feed values.
#include <gtest/gtest.h>

#include "update/update_values.h"

namespace {

// Both functions run over one table, so a kind added to one of them can be checked against the
// other in the same row.
TEST(UpdateValues, TruthAndTypeNames) {
  struct Case {
    const char* json;
    bool truthy;
    const char* type;
  };
  // The pairs worth keeping are the near misses: the text "0" is true while the number 0 is false,
  // and an array or object counts by having members, even if they are 0 or null.
  const Case cases[] = {
      {"null", false, "NoneType"}, {"false", false, "bool"}, {"true", true, "bool"},
      {"0", false, "int"},         {"-0", false, "int"},     {"7", true, "int"},
      {"-3", true, "int"},         {"0.0", false, "float"},  {"-0.0", false, "float"},
      {"0.5", true, "float"},      {"\"\"", false, "str"},   {"\"0\"", true, "str"},
      {"[]", false, "list"},       {"[0]", true, "list"},    {"{}", false, "dict"},
      {"{\"a\":null}", true, "dict"},
  };
  for (const Case& c : cases) {
    // The result is dereferenced unchecked, so the literals in the table must be valid JSON.
    const Json v = *parse_json(c.json);
    EXPECT_EQ(is_truthy(v), c.truthy) << c.json;
    EXPECT_EQ(json_type_name(v), c.type) << c.json;
  }
}

TEST(UpdateValues, MergeKeepsPlacesAndAppendsNewKeys) {
  const Json status = *parse_json(R"({"phase":"idle","msg":"","busy":[]})");
  // Here busy and msg keep their second and third places with new values, while ok, unknown to the
  // status, goes last although it comes first in the extra object.
  EXPECT_EQ(dump_json(merge_json_objects(status, *parse_json(R"({"ok":false,"busy":true,"msg":"B"})"))),
            R"({"phase":"idle","msg":"B","busy":true,"ok":false})");
  EXPECT_EQ(merge_json_objects(Json::array({1}), status), Json::array({1}));
  EXPECT_EQ(merge_json_objects(status, Json(5)), status);
}

TEST(UpdateValues, VersionOrder) {
  struct Case {
    const char* version;  // JSON
    const char* current;
    bool newer;
  };
  // Parts compare as numbers: 0.10 beats 0.9 because 10 > 9. The longer list wins a tie, so 1.0.0
  // beats 1.0 but not the reverse. A bare JSON number such as 1.5 is read through its text.
  const Case cases[] = {
      {"\"0.4.4\"", "0.4.3", true},   {"\"0.4.3\"", "0.4.3", false}, {"\"0.4.2\"", "0.4.3", false},
      {"\"0.4.3.1\"", "0.4.3", true}, {"\"v0.5\"", "0.4.3", true},   {"\"0.5-beta\"", "0.4.3", false},
      {"\"1.0.0\"", "1.0", true},     {"\"1.0\"", "1.0.0", false},   {"\"0.10\"", "0.9", true},
      {"1.5", "0.4.3", true},         {"2", "1.9", true},            {"null", "0.4.3", false},
      {"\"V1.0\"", "0.4.3", false},   {"\" v1.10 \"", "1.9", true},  {"\"١٢\"", "11", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(version_is_newer(*parse_json(c.version), c.current), c.newer) << c.version << " against " << c.current;
  }
  EXPECT_TRUE(offer_is_newer(*parse_json(R"({"version":"0.4.4"})"), "0.4.3"));
  EXPECT_FALSE(offer_is_newer(*parse_json(R"({})"), "0.4.3"));
  EXPECT_FALSE(offer_is_newer(*parse_json(R"({"date":"x"})"), "0.4.3"));
  EXPECT_FALSE(offer_is_newer(*parse_json(R"(["0.4.4"])"), "0.4.3"));
  EXPECT_FALSE(offer_is_newer(Json(nullptr), "0.4.3"));
}

}  // namespace
