/*
 * Pins down how query pairs are found and decoded, and where the path ends. Each table row is one
 * URL with the result it must give, and the URL is printed when a row fails.
 */
#include "http/query.h"

#include <gtest/gtest.h>

TEST(QueryParam, FindsTheFirstPairWithExactlyThatName) {
  struct Case {
    const char* url;
    const char* name;
    std::optional<std::string> want;
  };
  // A name without "=" and one with nothing after it both give an empty value, which differs from
  // nullopt for a name that is absent. An empty pair, as in "a=1&&t=2", is stepped over.
  const Case cases[] = {
      {"/captura?n=2&t=abc", "t", "abc"},
      {"/x?t=a&t=b", "t", "a"},
      {"/x?tt=1", "t", std::nullopt},
      {"/x?t", "t", ""},
      {"/x?t=", "t", ""},
      {"/x", "t", std::nullopt},
      {"/x?", "t", std::nullopt},
      {"/x?T=1", "t", std::nullopt},
      {"/x?a=1&&t=2", "t", "2"},
      {"/x?t=a=b", "t", "a=b"},
      {"/x?%74=1", "t", std::nullopt},  // names are not decoded
      {"/x?lang=en&t=1", "lang", "en"},
      {"/x?a=1?t=2", "t", std::nullopt},  // only the first "?" starts the query
  };
  for (const Case& c : cases) {
    EXPECT_EQ(query_param(c.url, c.name), c.want) << c.url << " " << c.name;
  }
}

TEST(QueryParam, DecodesPlusAndPercentAndKeepsBrokenEscapes) {
  struct Case {
    const char* url;
    const char* want;
  };
  // In "%%41" the first "%" is followed by another "%", not a digit, so it stays and the scan goes
  // on at "%41", which gives "A".
  const Case cases[] = {
      {"/x?v=a+b%20c%41", "a b cA"},
      {"/x?v=%zz", "%zz"},
      {"/x?v=%4", "%4"},
      {"/x?v=%", "%"},
      {"/x?v=%2", "%2"},
      {"/x?v=%e2%82%AC", "\u20AC"},
      {"/x?v=%FF", "\uFFFD"},
      {"/x?v=%%41", "%A"},
      {"/x?v=%2b", "+"},
  };
  for (const Case& c : cases) EXPECT_EQ(query_param(c.url, "v"), c.want) << c.url;
}

TEST(UrlPath, IsEverythingBeforeTheFirstQuestionMark) {
  EXPECT_EQ(url_path("/app.js?v=2"), "/app.js");
  EXPECT_EQ(url_path("/index.html/"), "/index.html/");
  EXPECT_EQ(url_path("/a?b?c"), "/a");
  EXPECT_EQ(url_path("?x"), "");
}
