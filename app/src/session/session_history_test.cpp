/*
 * Checks the session history at two levels: as pure text, where a table of inputs goes through the
 * parser, and through the file, where two sessions are appended and read back. The shown helper
 * reduces parsed entries to their numbers, so that order and skipped lines can be compared as
 * plain integer lists.
 */
#include "session/session_history.h"

#include <gtest/gtest.h>

#include "sys/file_io.h"
#include "test_support/test_data_dir.h"

namespace {

std::string line(int n) { return R"({"n":)" + std::to_string(n) + "}"; }

// The "n" members of the entries shown, in order; -1 for an entry without one.
std::vector<int> shown(const Json& history) {
  std::vector<int> out;
  // The object test comes first because some cases yield an array or a string, which has no
  // members to look up.
  for (const Json& e : history) out.push_back(e.is_object() ? e.value("n", -1) : -1);
  return out;
}

}  // namespace

TEST(SessionHistory, ShowsTheFifteenNewestParsedLinesNewestFirst) {
  std::string twenty_and_broken;
  for (int n = 1; n <= 20; ++n) {
    twenty_and_broken += line(n) + "\n";
    if (n == 12) twenty_and_broken += "{\"n\":\n";  // a line cut short by a crash
  }
  std::vector<int> newest15;
  // Twenty good lines cut to fifteen leave 20 down to 6; the broken line after 12 takes none of
  // the fifteen places.
  for (int n = 20; n >= 6; --n) newest15.push_back(n);

  struct Case {
    const char* what;
    std::string text;
    std::vector<int> shown;
  } cases[] = {
      {"twenty lines and a broken one", twenty_and_broken, newest15},
      {"empty file", "", {}},
      {"CR LF line ends, spaces around", line(1) + "\r\n  " + line(2) + " \t\r\n", {2, 1}},
      {"last line without a line feed", line(1) + "\n" + line(2), {2, 1}},
      {"empty and blank lines skipped", "\n\n" + line(1) + "\n\n \n" + line(2) + "\n\n", {2, 1}},
      {"any JSON value counts", line(1) + "\n[3]\n\"x\"\n", {-1, -1, 1}},
      {"two values on one line do not parse", line(1) + " " + line(2) + "\n" + line(3), {3}},
      {"an invalid UTF-8 byte hides everything", line(1) + "\n{\"x\":\"\xFF\"}\n" + line(2), {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shown(session_history_from_text(c.text)), c.shown) << c.what;
  }
}

TEST(SessionHistory, AppendsOneLineFeedEndedLinePerSessionAndReadsThemBack) {
  test_data_dir();
  // The file has to be gone both for the missing-file check and for the exact text comparison,
  // which expects two lines and nothing older.
  remove_data_files({"sesiones.jsonl"});
  EXPECT_EQ(read_session_history(), Json::array());  // no file

  const SessionEntry host{"host", "Ana", "123456789", 0, true};
  const SessionEntry tech{"tech", "Bo \"B\"", "", 0, false};
  append_session_history(session_history_line(host, "2026-01-02 03:04:05", 42));
  append_session_history(session_history_line(tech, "2026-01-02 03:04:06", 0));
  // Comparing the raw text pins what parsing would hide: member order, the escaped quotes and the
  // ".0" of whole seconds.
  EXPECT_EQ(read_file(session_history_path()).value_or(""),
            R"({"fecha":"2026-01-02 03:04:05","rol":"recibi","con":"Ana","id":"123456789","segundos":42.0,"control":true})"
            "\n"
            R"({"fecha":"2026-01-02 03:04:06","rol":"di","con":"Bo \"B\"","id":"","segundos":0.0,"control":false})"
            "\n");
  const Json history = read_session_history();
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[0]["rol"], "di");
  EXPECT_EQ(history[1]["rol"], "recibi");
}
