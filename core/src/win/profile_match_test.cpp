/*
 * Checks the three text steps behind finding a browser by its profile: taking the option's value
 * from a command line, bringing folders to one form, and recognising the file name. The third test
 * joins the first two, because the value may still carry a quote or backslashes that only
 * normalising removes.
 */
#include "win/profile_match.h"

#include <gtest/gtest.h>

// Quotes go before backslashes: a quoted pair of backslashes first loses its quotes, then both
// backslashes, and ends empty. The last row needs lower-casing beyond ASCII, as its accented
// letter changes from C3 89 to C3 A9 in UTF-8.
TEST(NormalizeProfilePath, ComparesFoldersWrittenInAnyOfTheirForms) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {R"(C:\Datos\ventana)", R"(c:\datos\ventana)"},
      {R"("C:\Datos\ventana")", R"(c:\datos\ventana)"},
      {R"(C:\Datos\ventana\\)", R"(c:\datos\ventana)"},
      {"C:/Datos/Ventana", R"(c:\datos\ventana)"},
      {"C:/Datos/ventana/", "c:\\datos\\ventana\\"},  // slashes turn into backslashes after the trim
      {"\"\\\\\"", ""},
      {"C:\\USUARIOS\\JOS\xC3\x89\\ventana", "c:\\usuarios\\jos\xC3\xA9\\ventana"},
  };
  for (const auto& c : cases) EXPECT_EQ(normalize_profile_path(c.in), c.out) << c.in;
}

// A plain value ends at the nearer of the two option marks, so a space alone, as in "C:\a b\c",
// does not cut it. A quoted value without its closing quote runs to the end of the line. A missing
// option gives nothing, which differs from an empty value.
TEST(UserDataDirOption, ReadsQuotedAndPlainValues) {
  struct Case {
    std::string line;
    std::optional<std::string> value;
  } cases[] = {
      // The whole argument quoted, as process creation writes it: the closing quote stays on
      // the value and goes when the value is normalised.
      {R"("C:\Edge\msedge.exe" --app=http://127.0.0.1:8800/ "--user-data-dir=C:\My Data\ventana" --no-first-run)",
       R"(C:\My Data\ventana")"},
      {R"(msedge.exe --user-data-dir="C:\My Data\ventana" --lang=en-US)", R"(C:\My Data\ventana)"},
      {R"(msedge.exe --USER-DATA-DIR=C:\d\ventana --no-first-run --lang=en-US)", R"(C:\d\ventana)"},
      {"msedge.exe --type=renderer --user-data-dir=C:\\d\\ventana  ", R"(C:\d\ventana)"},
      {R"(msedge.exe --user-data-dir="C:\unterminated)", R"(C:\unterminated)"},
      {R"(msedge.exe --user-data-dir=C:\a b\c --x)", R"(C:\a b\c)"},
      // The app window's own command line: the next option is quoted for its space.
      {R"(msedge.exe --window-size=1440,920 --user-data-dir=C:\d\ventana "--auto-select-desktop-capture-source=Entire screen" --no-first-run)",
       R"(C:\d\ventana)"},
      {"msedge.exe --no-first-run", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(user_data_dir_option(c.line), c.value) << c.line;
}

TEST(UserDataDirOption, AFolderMatchesHoweverTheCommandLineQuotesIt) {
  const std::string profile = normalize_profile_path(R"(C:\My Data\ventana)");
  // In the second line no option follows, so the value keeps its closing quote until it is
  // normalised. In the last, the value stops at the quote and still ends in two backslashes, which
  // normalising removes.
  for (const char* line : {
           R"(msedge.exe "--user-data-dir=C:\My Data\ventana" --no-first-run)",
           R"(msedge.exe "--user-data-dir=C:\My Data\ventana")",
           R"(msedge.exe "--user-data-dir=C:\My Data\ventana" "--auto-select-desktop-capture-source=Screen 1" --x)",
           R"(msedge.exe --user-data-dir="C:/my data/VENTANA" --no-first-run)",
           R"(msedge.exe --type=gpu-process --user-data-dir="C:\My Data\ventana\\" --x)",
       }) {
    const auto value = user_data_dir_option(line);
    // Stops the test before an empty result is dereferenced below.
    ASSERT_TRUE(value) << line;
    EXPECT_EQ(normalize_profile_path(*value), profile) << line;
  }
  // The counterpart: another folder beside the profile has to stay different after normalising.
  EXPECT_NE(normalize_profile_path(*user_data_dir_option(R"(msedge.exe "--user-data-dir=C:\My Data\captura")")),
            profile);
}

TEST(IsBrowserProcessName, AnyOfTheFiveInAnyLetterCase) {
  for (const char* name : {"msedge.exe", "MSEDGE.EXE", "Chrome.exe", "brave.exe", "vivaldi.exe", "OPERA.exe"}) {
    EXPECT_TRUE(is_browser_process_name(name)) << name;
  }
  // The whole name has to match: a missing extension, an added one or an empty name is refused.
  for (const char* name : {"msedge", "firefox.exe", "chrome.exe.bak", "", "VantriSupport.exe"}) {
    EXPECT_FALSE(is_browser_process_name(name)) << name;
  }
}
