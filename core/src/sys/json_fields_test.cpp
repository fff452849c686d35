/*
 * Runs the field readers over one object with members of many kinds, then over documents that are
 * not objects.
 */
#include "sys/json_fields.h"

#include <gtest/gtest.h>

TEST(Fields, ReadTheirKindOrFallBackToTheDefault) {
  const Json doc = Json::parse(R"({"s":"x","t":true,"f":false,"one":1,"st":"true",
      "n":7,"neg":-2,"frac":1.5,"big":18446744073709551615,"nul":null,"arr":[1]})");
  EXPECT_EQ(text_field(doc, "s"), "x");
  EXPECT_EQ(text_field(doc, "n"), "");
  EXPECT_EQ(text_field(doc, "missing", "def"), "def");
  EXPECT_EQ(text_field(doc, "nul", "def"), "def");

  EXPECT_TRUE(flag_field(doc, "t"));
  // No conversion takes place: the number 1 and the text "true" both read as false.
  for (const char* key : {"f", "one", "st", "missing", "nul", "arr"}) {
    EXPECT_FALSE(flag_field(doc, key)) << key;
  }

  EXPECT_EQ(count_field(doc, "n", 9), 7u);
  // This is 2^64 - 1, which a signed 64-bit read could not hold; the unsigned branch returns it
  // whole.
  EXPECT_EQ(count_field(doc, "big", 9), 18446744073709551615u);
  // The default 9 is not a value in the document, so getting 9 shows that the default was used.
  for (const char* key : {"neg", "frac", "s", "t", "missing", "nul"}) {
    EXPECT_EQ(count_field(doc, key, 9), 9u) << key;
  }

  EXPECT_EQ(value_field(doc, "arr"), Json::array({1}));
  EXPECT_EQ(value_field(doc, "missing"), Json(nullptr));
}

TEST(Fields, FindNothingInADocumentThatIsNotAnObject) {
  // The last document is a string equal to the key itself, which still must not count as a member.
  for (const Json& doc : {Json::array({1, 2}), Json(5), Json(nullptr), Json("activa")}) {
    EXPECT_EQ(text_field(doc, "activa", "d"), "d");
    EXPECT_FALSE(flag_field(doc, "activa"));
    EXPECT_EQ(count_field(doc, "activa", 3), 3u);
    EXPECT_EQ(value_field(doc, "activa"), Json(nullptr));
  }
}
