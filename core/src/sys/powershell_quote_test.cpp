#include "sys/powershell_quote.h"

#include <gtest/gtest.h>

TEST(PowershellSingleQuoted, DoublesEveryQuoteThatWouldEndTheString) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {R"(C:\Program Files\Vantri)", R"(C:\Program Files\Vantri)"},
      {"C:\\O'Brien\\app.exe", "C:\\O''Brien\\app.exe"},
      {"''", "''''"},
      // The typographic quotes U+2018 to U+201B end a single-quoted string as well.
      {"C:\\Jos\xC3\xA9\xE2\x80\x99s\\x", "C:\\Jos\xC3\xA9\xE2\x80\x99\xE2\x80\x99s\\x"},
      {"\xE2\x80\x98\xE2\x80\x9A\xE2\x80\x9B", "\xE2\x80\x98\xE2\x80\x98\xE2\x80\x9A\xE2\x80\x9A\xE2\x80\x9B\xE2\x80\x9B"},
      // Double quotes (U+201C, U+201D) and other characters of that block stay single.
      {"\xE2\x80\x9C\xE2\x80\x9D\xE2\x80\x94\"", "\xE2\x80\x9C\xE2\x80\x9D\xE2\x80\x94\""},
      {"ends in E2 80: \xE2\x80", "ends in E2 80: \xE2\x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(powershell_single_quoted(c.in), c.out) << c.in;
}
