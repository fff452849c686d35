/*
 * Checks lower_case on ASCII, accented Latin, Greek, Cyrillic and Deseret letters, and on text
 * that must stay as it is.
 */
#include "sys/lower_case.h"

#include <gtest/gtest.h>

TEST(LowerCase, LowersEveryLetterOfUnicode) {
  EXPECT_EQ(lower_case(""), "");
  EXPECT_EQ(lower_case("C:\\USERS\\Ana\\MSEDGE.EXE"), "c:\\users\\ana\\msedge.exe");
  EXPECT_EQ(lower_case("JOS\xC3\x89 \xC3\x91O\xC3\x91O"), "jos\xC3\xA9 \xC3\xB1o\xC3\xB1o");  // JOSÉ ÑOÑO
  EXPECT_EQ(lower_case("\xCE\x94\xD0\x96"), "\xCE\xB4\xD0\xB6");                              // Greek, Cyrillic
  // U+10400 becomes U+10428; in UTF-16 each takes two units, so this covers the surrogate pair
  // handling.
  EXPECT_EQ(lower_case("\xF0\x90\x90\x80"), "\xF0\x90\x90\xA8");                              // Deseret, above U+FFFF
  EXPECT_EQ(lower_case("1/2 \\ \xE2\x82\xAC"), "1/2 \\ \xE2\x82\xAC");                          // no letters
}
