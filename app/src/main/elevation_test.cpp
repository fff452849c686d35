/*
 * Tests the restart decision with fake system calls, so no real prompt appears. Each test sets
 * what the fakes answer, then checks the outcome, the recorded relaunches and the log text.
 */
#include "main/elevation.h"

#include <gtest/gtest.h>

#include "test_support/log_tail.h"
#include "test_support/test_data_dir.h"

namespace {

const std::string WARNING =
    "Aviso: sin permisos de administrador. El técnico no podrá usar ventanas que corren como "
    "administrador.";

// Stands in for the system and records the arguments of each relaunch. The callbacks hold a
// pointer to this object, so it must outlive them and stay in place.
struct Seam {
  bool admin = false;
  bool accepted = true;
  std::vector<std::vector<std::string>> relaunches;
  ElevationCalls calls() {
    return {[this] { return admin; },
            [this](const std::vector<std::string>& args) {
              relaunches.push_back(args);
              return accepted;
            }};
  }
};

}  // namespace

TEST(Elevation, ANonAdministratorRestartsWithTheSameArgumentsAndNoElevateLast) {
  test_data_dir();
  LogTail log;
  Seam seam;
  EXPECT_EQ(restart_elevated({"--no-window", "--startup"}, seam.calls()), Elevation::Restarted);
  EXPECT_EQ(seam.relaunches,
            (std::vector<std::vector<std::string>>{{"--no-window", "--startup", "--no-elevate"}}));
  EXPECT_EQ(log.text(), "");
}

TEST(Elevation, NothingIsAskedWithNoElevateOrAsAnAdministrator) {
  test_data_dir();
  LogTail log;
  Seam not_admin;
  EXPECT_EQ(restart_elevated({"--startup", "--no-elevate"}, not_admin.calls()), Elevation::NotAsked);
  Seam admin;
  admin.admin = true;
  EXPECT_EQ(restart_elevated({"--startup"}, admin.calls()), Elevation::NotAsked);
  // Neither case may reach the relaunch call, whatever it would have answered.
  EXPECT_TRUE(not_admin.relaunches.empty() && admin.relaunches.empty());
  EXPECT_EQ(log.text(), "");
}

TEST(Elevation, ARefusedPromptLogsOneWarningAndTheStartGoesOn) {
  test_data_dir();
  LogTail log;
  Seam seam;
  seam.accepted = false;
  EXPECT_EQ(restart_elevated({}, seam.calls()), Elevation::Refused);
  EXPECT_EQ(seam.relaunches, (std::vector<std::vector<std::string>>{{"--no-elevate"}}));
  const std::string text = log.text();
  // The line is a 19-character prefix, a space, the warning and a newline. The exact size rules
  // out a second line.
  ASSERT_EQ(text.size(), 20 + WARNING.size() + 1) << text;
  EXPECT_EQ(text.substr(19), " " + WARNING + "\n");
}

TEST(Elevation, RestartArgumentsDropEveryNoElevateAndEndWithOne) {
  EXPECT_EQ(elevated_restart_args({}), (Args{"--no-elevate"}));
  // The match is exact: both lower-case options go, the upper-case one stays, and one is added at
  // the end.
  EXPECT_EQ(elevated_restart_args({"--no-elevate", "a b", "--NO-ELEVATE", "--no-elevate"}),
            (Args{"a b", "--NO-ELEVATE", "--no-elevate"}));
}
