// The id attributes of a manual's headings: readable, made of a-z, 0-9 and "-", and unique
// within the document, so that the table of contents can jump to each one.
#pragma once
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

// The id a heading's text suggests: lower case; á é í ó ú ü ñ as a e i o u u n; ASCII letters
// and digits kept; every run of other characters one "-"; no "-" at either end; "s" when
// nothing is left.
std::string heading_slug(std::string_view text);

// Hands out ids for the headings of one document in order.
class HeadingIds {
 public:
  // The heading's slug, or when an earlier heading has it, the slug followed by "-2", "-3"
  // and so on, the first that no earlier heading has.
  std::string next(std::string_view text);

 private:
  std::unordered_set<std::string> used_;
  // The next number worth trying per slug: a document of a thousand equal headings must not
  // try every number again for each one.
  std::unordered_map<std::string, unsigned long> next_number_;
};
