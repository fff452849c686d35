// The two starts that share no handle with the new process: the child this program keeps
// (start_child) and the program that outlives it (start_detached_program). The schtasks
// stand-in records its command line, arguments and working folder.
#include <gtest/gtest.h>

#include "sys/command.h"
#include "sys/error_line.h"
#include "sys/process_control.h"
#include "sys/text.h"
#include "test_support/standin.h"
#include "test_support/temp_folder.h"
#include "test_support/wait.h"

namespace {

const std::vector<std::string> ARGS = {"/Query", "two words", "say \"hi\"", R"(C:\dir\)", ""};

bool same_folder(const std::string& recorded, const fs::path& folder) {
  std::error_code error;
  return fs::equivalent(path_from_utf8(recorded), folder, error);
}

}  // namespace

TEST(StartWithoutHandles, EachStartGetsItsArgumentsAndFolder) {
  Standins standins;
  TempFolder folder;
  const fs::path tool = system_tool_path("schtasks.exe");
  const auto recorded = [&](std::size_t n) {
    return wait_until([&] { return standins.calls("schtasks").size() == n; });
  };

  const auto child = start_child(tool, ARGS);
  ASSERT_TRUE(child) << child.error;
  EXPECT_NE((*child.value)->pid(), 0u);
  ASSERT_TRUE(recorded(1));
  const IoStatus detached = start_detached_program(tool, ARGS, folder.path());
  ASSERT_TRUE(detached.ok()) << detached.text();
  ASSERT_TRUE(recorded(2));

  const auto calls = standins.calls("schtasks");
  const fs::path folders[] = {fs::current_path(), folder.path()};
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(calls[i]["cmdline"], quote_windows_arg(path_to_utf8(tool)) + " " + join_windows_args(ARGS)) << i;
    EXPECT_EQ(calls[i]["args"], Json(ARGS)) << i;
    EXPECT_TRUE(same_folder(calls[i]["cwd"], folders[i])) << i << ": " << calls[i]["cwd"];
  }
}

TEST(StartWithoutHandles, AFailedStartGivesEachCallerTheSystemsErrorInItsOwnForm) {
  TempFolder folder;
  const fs::path missing = folder.path() / "no-such-tool.exe";
  const auto child = start_child(missing, {"x"});
  ASSERT_FALSE(child);
  const IoStatus detached = start_detached_program(missing, {"x"}, folder.path());
  ASSERT_FALSE(detached.ok());
  EXPECT_EQ(detached.code, static_cast<unsigned long>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(detached.text(), IoStatus::from_code(detached.code).text());
  EXPECT_EQ(child.error, system_error_line(detached.code));
  EXPECT_FALSE(start_program(missing, {"x"}));

  // The detached start names its working folder: one that is not there fails it.
  const fs::path tool = system_tool_path("schtasks.exe");
  const IoStatus no_folder = start_detached_program(tool, {"/Query"}, folder.path() / "gone");
  EXPECT_EQ(no_folder.code, static_cast<unsigned long>(ERROR_DIRECTORY)) << no_folder.text();
}
