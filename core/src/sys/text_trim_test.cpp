/*
 * Checks that trimming leaves inner white space alone and that cutting counts whole UTF-8
 * characters, with empty and too-short texts among the cases.
 */
#include "sys/text_trim.h"

#include <gtest/gtest.h>

TEST(TrimWhiteSpace, RemovesSpacesAndLineBreaksAtBothEndsOnly) {
  EXPECT_EQ(trim_white_space(""), "");
  // With nothing but white space, the first loop consumes it all and the result is empty.
  EXPECT_EQ(trim_white_space(" \t\r\n"), "");
  EXPECT_EQ(trim_white_space("\r\n  Acceso denegado. \r\n"), "Acceso denegado.");
  EXPECT_EQ(trim_white_space("a \n b"), "a \n b");
}

TEST(FirstChars, CountsCharactersNotBytes) {
  EXPECT_EQ(first_chars("", 3), "");
  EXPECT_EQ(first_chars("abc", 5), "abc");
  EXPECT_EQ(first_chars("abc", 2), "ab");
  EXPECT_EQ(first_chars("\xC3\xA1\xC3\xA9\xC3\xAD", 2), "\xC3\xA1\xC3\xA9");  // áé
  EXPECT_EQ(first_chars("a\xF0\x9F\x98\x80z", 2), "a\xF0\x9F\x98\x80");      // one 4-byte character
}
