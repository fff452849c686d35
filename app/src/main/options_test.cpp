/*
 * Checks the command line rules as tables of arguments and expected results, without starting any
 * mode. The first two tests cover the helpers for options and process IDs; the other two pass
 * whole command lines through choose_mode and compare the mode, the wait ID and the installer's
 * arguments.
 */
#include "main/options.h"

#include <gtest/gtest.h>

TEST(Options, MatchWholeArgumentsExactly) {
  // All but "--si" and "x" are near misses: another case, a value joined by an equals sign, a
  // single dash.
  const Args args = {"--Startup", "--no-window=1", "-no-tray", "--si", "x"};
  EXPECT_TRUE(has_option(args, "--si"));
  EXPECT_FALSE(has_option(args, "--startup"));
  EXPECT_FALSE(has_option(args, "--no-window"));
  EXPECT_FALSE(has_option(args, "--no-tray"));
  EXPECT_EQ(option_value(args, "--si"), "x");
  EXPECT_EQ(option_value(args, "x"), std::nullopt);  // last argument has no value
  // The next argument is the value even when it looks like an option.
  EXPECT_EQ(option_value({"--after-update", "--no-elevate"}, "--after-update"), "--no-elevate");
}

// The accepted texts reach up to 4294967295, the largest 32-bit number; one more is refused and
// does not wrap to 0. Spaces, a minus sign and trailing letters make the whole text invalid, with
// no partial result.
TEST(Options, ParsePidText) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> pid;
  } cases[] = {
      {"4321", 4321u}, {"+17", 17u}, {"0", 0u}, {"4294967295", 4294967295u},
      {"4294967296", std::nullopt}, {"99999999999999999999", std::nullopt},
      {"", std::nullopt}, {"+", std::nullopt}, {"-", std::nullopt}, {"-5", std::nullopt},
      {"++5", std::nullopt}, {" 5", std::nullopt}, {"5 ", std::nullopt}, {"12a", std::nullopt},
      {"--version", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_pid_text(c.text), c.pid) << c.text;
}

// The rows fix which option wins when several are present. "--version" beats "--uninstall", while
// "--after-update" chooses no mode and only adds a wait to an uninstall or a normal start. An
// unreadable process ID drops the wait and leaves the mode as it was.
TEST(ModeDispatch, FollowsTheFixedOrder) {
  struct Case {
    Args args;
    Mode mode;
    std::optional<std::uint32_t> wait_pid;
  } cases[] = {
      {{}, Mode::NormalStart, std::nullopt},
      {{"--apply-update", "pkg.zip"}, Mode::NormalStart, std::nullopt},  // one argument: ignored
      {{"--apply-update", "pkg.zip", "C:\\App"}, Mode::ApplyUpdate, std::nullopt},
      {{"--version"}, Mode::PrintVersion, std::nullopt},
      {{"--version", "--uninstall"}, Mode::PrintVersion, std::nullopt},
      {{"--uninstall", "--si"}, Mode::Uninstall, std::nullopt},
      {{"--after-update", "+1234"}, Mode::NormalStart, 1234u},
      {{"--after-update", "-1234"}, Mode::NormalStart, std::nullopt},
      {{"--after-update", "4294967296"}, Mode::NormalStart, std::nullopt},
      {{"--after-update"}, Mode::NormalStart, std::nullopt},
      {{"--after-update", "77", "--uninstall"}, Mode::Uninstall, 77u},
  };
  for (const auto& c : cases) {
    const ModeChoice m = choose_mode(c.args);
    // The arguments are printed on failure because the rows have no names.
    EXPECT_EQ(m.mode, c.mode) << testing::PrintToString(c.args);
    EXPECT_EQ(m.wait_pid, c.wait_pid) << testing::PrintToString(c.args);
  }
}

TEST(ModeDispatch, FillsTheInstallerArguments) {
  struct Case {
    Args args;
    // The values follow the field order: package, install folder, version, earlier version,
    // process ID, quiet, no relaunch. In the third row "--version" stands in the process ID's
    // place and gives 0, yet it is still found as an option, so 0.5.0 becomes the version. In the
    // fourth it comes last and has no value, so the version stays empty.
    ApplyUpdateArgs expected;
  } cases[] = {
      {{"--apply-update", "p.zip", "C:\\App"}, {"p.zip", "C:\\App", "", "", 0, false, false}},
      {{"--apply-update", "p.zip", "C:\\App", "4321", "--quiet"},
       {"p.zip", "C:\\App", "", "", 4321, true, false}},
      // The third argument is the process ID whatever it is: "--version" reads as no ID.
      {{"--apply-update", "p.zip", "C:\\App", "--version", "0.5.0"},
       {"p.zip", "C:\\App", "0.5.0", "", 0, false, false}},
      {{"--apply-update", "p.zip", "C:\\App", "9", "--version"},
       {"p.zip", "C:\\App", "", "", 9, false, false}},
      // Options before "--apply-update" count too.
      {{"--no-relaunch", "--from-version", "0.4.3", "--apply-update", "p", "d", "+8"},
       {"p", "d", "", "0.4.3", 8, false, true}},
  };
  for (const auto& c : cases) {
    const ModeChoice m = choose_mode(c.args);
    // The installer arguments are filled only in this mode, so with any other the comparisons
    // below would mean nothing.
    ASSERT_EQ(m.mode, Mode::ApplyUpdate);
    const ApplyUpdateArgs& a = m.update;
    const ApplyUpdateArgs& e = c.expected;
    EXPECT_EQ(a.package, e.package);
    EXPECT_EQ(a.install_dir, e.install_dir);
    EXPECT_EQ(a.version, e.version);
    EXPECT_EQ(a.from_version, e.from_version);
    EXPECT_EQ(a.pid, e.pid);
    EXPECT_EQ(a.quiet, e.quiet);
    EXPECT_EQ(a.no_relaunch, e.no_relaunch);
  }
}
