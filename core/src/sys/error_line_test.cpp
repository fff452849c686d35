/*
 * Tests the flattening with fixed texts, then with a real message from the system.
 */
#include "sys/error_line.h"

#include <gtest/gtest.h>

TEST(ErrorLine, OneTrimmedLineOrTheCodeInHexadecimal) {
  struct Case {
    const char* text;
    unsigned long code;
    const char* line;
  };
  // Empty and all-blank texts both fall back to the code, and code 2 shows the padding to eight
  // digits. Accented letters pass through unchanged.
  const Case cases[] = {
      {"Access is denied.\r\n", 5, "Access is denied."},
      {"  First line.\r\nSecond line.\r\n\r\n", 1, "First line. Second line."},
      {"Tabs\tand  double  spaces", 1, "Tabs and double spaces"},
      {"", 0x88890003, "0x88890003"},
      {" \r\n\t", 0x8889000A, "0x8889000A"},
      {"", 2, "0x00000002"},
      {"Texto en español\n", 3, "Texto en español"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_line(c.text, c.code), c.line) << c.text;
}

TEST(ErrorLine, SystemTextIsOneLine) {
  // "file not found" has a text on every system.
  const std::string line = system_error_line(2);
  EXPECT_FALSE(line.empty());
  EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
  EXPECT_NE(line.back(), ' ');
  // A line starting with "0x" would mean that the fallback was used instead of the system's text.
  EXPECT_NE(line.rfind("0x", 0), 0u) << line;
}
