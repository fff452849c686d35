/*
 * Checks the log and the JSON document helpers by the bytes they leave in the test data folder.
 * The log tests begin with reset_logs, and those about rotation fill the log to a size at or just
 * above LOG_ROTATE_BYTES, so that the next log_line shows whether it rotates. The time of an entry
 * varies, so the checks match it by pattern, skip its 19 characters or count only sizes and line
 * feeds.
 */
#include "base/log.h"

#include <gtest/gtest.h>

#include <regex>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#endif

#include "test_support/test_data_dir.h"

namespace {

fs::path log_path() { return test_data_dir() / "vantrisupport.log"; }
fs::path old_log_path() { return test_data_dir() / "vantrisupport.anterior.log"; }

// The overloads taking an error_code do not throw, so a file that cannot be removed does not end
// the test here.
void reset_logs() {
  std::error_code ec;
  fs::remove(log_path(), ec);
  fs::remove(old_log_path(), ec);
}

}  // namespace

TEST(LogLine, WritesLocalTimeSpaceTextAndLineFeed) {
  reset_logs();
  log_line("Saliendo");
  // A line feed inside the text is written as it is, so one entry can span two lines and only the
  // first carries the time.
  log_line("dos\nlíneas");
  const std::string text = read_file(log_path()).value_or("");
  EXPECT_TRUE(std::regex_match(
      text, std::regex("\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2} Saliendo\n"
                       "\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2} dos\nlíneas\n")))
      << text;
}

TEST(LogLine, RotatesOnlyAboveTheLimit) {
  reset_logs();
  // Exactly at the limit: no rotation.
  ASSERT_TRUE(write_file(log_path(), std::string(LOG_ROTATE_BYTES, 'x')).ok());
  // The size is tested before the append, so this entry takes the log from 2097152 to 2097174
  // bytes without a rotation; the next call is the first to see it above the limit.
  log_line("a");
  EXPECT_FALSE(fs::exists(old_log_path()));
  EXPECT_GT(*file_size_of(log_path()), LOG_ROTATE_BYTES);

  // One byte above (and more): the file moves aside and the entry starts a new one.
  log_line("b");
  ASSERT_TRUE(fs::exists(old_log_path()));
  const std::string fresh = read_file(log_path()).value_or("");
  EXPECT_EQ(fresh.size(), 22u) << fresh;  // "YYYY-MM-DD HH:MM:SS b\n"
  EXPECT_EQ(fresh.substr(19), " b\n");

  // A second rotation replaces the earlier previous log.
  ASSERT_TRUE(write_file(log_path(), std::string(LOG_ROTATE_BYTES + 1, 'y')).ok());
  // The previous log still holds the "x" bytes of the first rotation, so finding "yyy" in it
  // proves the replacement.
  log_line("c");
  EXPECT_EQ(read_file(old_log_path()).value_or("").substr(0, 3), "yyy");
  EXPECT_EQ(read_file(log_path()).value_or("").substr(19), " c\n");
}

// Eight threads write 50 entries each, 400 in all. At 26 bytes or less apiece they add about 10
// KB, far below the limit, so just one rotation is due. The old log keeping its exact size shows
// that no entry slipped in before the rename and that no second rotation replaced it.
TEST(LogLine, ConcurrentRotationLosesNoEntryAndRotatesOnce) {
  reset_logs();
  ASSERT_TRUE(write_file(log_path(), std::string(LOG_ROTATE_BYTES + 1, 'z')).ok());
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t] {
      char text[32];
      for (int i = 0; i < 50; ++i) {
        snprintf(text, sizeof text, "t%d-%d", t, i);
        log_line(text);
      }
    });
  }
  for (auto& th : threads) th.join();
  const std::string fresh = read_file(log_path()).value_or("");
  EXPECT_EQ(std::count(fresh.begin(), fresh.end(), '\n'), 400);
  EXPECT_EQ(*file_size_of(old_log_path()), LOG_ROTATE_BYTES + 1);
}

#ifdef _WIN32
TEST(LogLine, ARotationRefusedByAnOpenFileLeavesTheLogGrowing) {
  reset_logs();
  ASSERT_TRUE(write_file(old_log_path(), "older").ok());
  ASSERT_TRUE(write_file(log_path(), std::string(LOG_ROTATE_BYTES + 1, 'x')).ok());
  // A viewer holding the previous log open (without sharing deletion) refuses the rename.
  HANDLE viewer = CreateFileW(old_log_path().wstring().c_str(), GENERIC_READ, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(viewer, INVALID_HANDLE_VALUE);
  log_line("sigue");
  CloseHandle(viewer);
  EXPECT_EQ(read_file(old_log_path()).value_or(""), "older");
  // The 26 bytes are 19 of time, a space, the five letters of "sigue" and the line feed.
  EXPECT_EQ(*file_size_of(log_path()), LOG_ROTATE_BYTES + 1 + 26);  // the entry was appended
  log_line("rota");  // once the file is free, the next entry rotates
  EXPECT_EQ(read_file(log_path()).value_or("").substr(19), " rota\n");
}
#endif

TEST(WriteJsonPretty, UsesTwoSpacesAndTheTmpSibling) {
  const fs::path f = test_data_dir() / "docs" / "identidad.json";
  ASSERT_TRUE(write_json_pretty(f, Json::array()).ok());
  EXPECT_EQ(read_file(f).value_or(""), "[]");
  Json one = Json::object();
  one["id"] = "123456789";
  ASSERT_TRUE(write_json_pretty(f, one).ok());
  EXPECT_EQ(read_file(f).value_or(""), "{\n  \"id\": \"123456789\"\n}");
  Json nested = Json::object();
  // A filled array is broken over lines, while an empty object inside it stays "{}".
  nested["a"] = Json::array({1, Json::object()});
  ASSERT_TRUE(write_json_pretty(f, nested).ok());
  EXPECT_EQ(read_file(f).value_or(""), "{\n  \"a\": [\n    1,\n    {}\n  ]\n}");
  EXPECT_FALSE(fs::exists(test_data_dir() / "docs" / "identidad.tmp"));
}

TEST(LoadJsonFile, ReportsEachKindOfFailure) {
  const fs::path f = test_data_dir() / "load.json";
  // Bytes are checked as UTF-8 before they are parsed, so the lone 0xE9 is reported as an encoding
  // error. The byte order mark is valid UTF-8 and is refused only by the parser. The empty
  // error_part of the first row matches any text, so there only ok decides.
  struct Case {
    std::string bytes;
    bool ok;
    const char* error_part;
  } cases[] = {
      {"{\"a\": 1}\n", true, ""},
      {"", false, "JSON"},
      {"\xEF\xBB\xBF{}", false, "JSON"},
      {"{} x", false, "JSON"},
      {"\"\xE9\"", false, "UTF-8"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(write_file(f, c.bytes).ok());
    const Result<Json> r = load_json_file(f);
    EXPECT_EQ(r.value.has_value(), c.ok) << c.bytes;
    EXPECT_NE(r.error.find(c.error_part), std::string::npos) << r.error;
  }
  const Result<Json> missing = load_json_file(test_data_dir() / "none.json");
  EXPECT_FALSE(missing);
  // The system's own error text must come through, which tells a file that could not be read from
  // one with bad content.
  EXPECT_NE(missing.error.find("(os error "), std::string::npos) << missing.error;
}
