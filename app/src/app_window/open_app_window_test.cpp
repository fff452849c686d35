/*
 * Runs the real launcher against a test browser and a test shell handler that record their calls,
 * then checks what was started and what became of the window. The launcher keeps its last launch
 * and its waits for the whole process, so the fixture resets both before each test. Programs and
 * windows come up in their own time, which is why most outcomes are polled with wait_until.
 */
#include "app_window/open_app_window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app_window/app_window_args.h"
#include "app_window/capture_source.h"
#include "appwin/browsers.h"
#include "sys/folders.h"
#include "test_support/browser_standin.h"
#include "test_support/wait.h"

namespace {

const std::string URL = "http://127.0.0.1:8805/";

class OpenAppWindow : public ::testing::Test {
 protected:
  // Without the reset, a launch made by an earlier test could still be within the guard and make
  // this one wait for a window that is not coming.
  void SetUp() override {
    forget_last_launch();
    set_launch_wait(LaunchWait{});
    APP_TITLE.set("Vantri Support");
    APP_URL.set(URL);
  }

  fs::path install_chrome() {
    return browsers_.install(BrowserStandin::ProgramFiles, "Google\\Chrome\\Application", "chrome.exe");
  }

  // Uses the profile folder the launcher looks for, so the launcher can recognise the process as
  // one of its own.
  std::uint32_t start_running(const fs::path& exe) {
    return browsers_.start(exe, {"--user-data-dir=" + path_to_utf8(browser_profile_dir("chrome.exe"))});
  }

  // Addresses the shell was asked to open.
  std::vector<std::string> shell_opened() const {
    std::vector<std::string> out;
    // The address is taken from the end of each recorded command line.
    for (const Json& call : browsers_.standins().calls("winebrowser")) out.push_back(call["args"].back());
    return out;
  }

  BrowserStandin browsers_;
};

}  // namespace

TEST_F(OpenAppWindow, StartsTheBrowserInAppModeOnTheProfileThenOnlyFocusesIt) {
  const fs::path chrome = install_chrome();
  browsers_.reply("normal");
  open_app_window();
  ASSERT_TRUE(wait_until([&] { return browsers_.calls().size() == 1; }));
  const Json call = browsers_.calls()[0];
  EXPECT_EQ(call["exe"], path_to_utf8(chrome));
  const std::string profile = path_to_utf8(data_dir() / "ventana_chrome");
  EXPECT_EQ(call["args"], Json(app_window_arguments(URL, profile, capture_source_name(1))));
  EXPECT_EQ(call["args"][2], "--user-data-dir=" + profile);
  EXPECT_EQ(call["args"][3], "--auto-select-desktop-capture-source=Entire screen");  // one monitor here

  ASSERT_TRUE(wait_until([] { return find_app_window() != nullptr; }));
  open_app_window();
  // Nothing signals that a start did not happen, so a wrong second start gets 300 ms to show up in
  // the count.
  Sleep(300);
  EXPECT_EQ(browsers_.calls().size(), 1u);
  EXPECT_TRUE(shell_opened().empty());
}

TEST_F(OpenAppWindow, RestoresAMinimisedWindowWithoutStartingAnything) {
  browsers_.reply("minimized");
  start_running(install_chrome());
  ASSERT_TRUE(wait_until([] { return find_app_window() != nullptr; }));
  const HWND window = find_app_window();
  ASSERT_TRUE(wait_until([&] { return IsIconic(window) != 0; }));
  open_app_window();
  EXPECT_TRUE(wait_until([&] { return !IsIconic(window) && IsWindowVisible(window); }));
  // The one call is the start made by the test itself.
  EXPECT_EQ(browsers_.calls().size(), 1u);
}

TEST_F(OpenAppWindow, TwoCallsWithinTheGuardStartOneBrowser) {
  install_chrome();
  browsers_.reply("normal", 1500);  // the window comes late
  std::thread first(open_app_window);
  // Gives the first call time to note its launch. The window is still more than a second away, so
  // the second call finds none and has to poll.
  Sleep(200);
  std::thread second(open_app_window);
  first.join();
  second.join();  // it waited for the first launch's window, polling
  EXPECT_NE(find_app_window(), nullptr);
  EXPECT_EQ(browsers_.calls().size(), 1u);
}

TEST_F(OpenAppWindow, EndsAWindowlessLeftoverOfTheProfileBeforeStarting) {
  const fs::path chrome = install_chrome();
  browsers_.reply("none");
  // This is the first of the two calls counted below; the launcher's own start is the second.
  const std::uint32_t leftover = start_running(chrome);
  browsers_.reply("normal");
  open_app_window();
  EXPECT_TRUE(wait_until([&] { return !BrowserStandin::is_running(leftover); }));
  ASSERT_TRUE(wait_until([&] { return browsers_.calls().size() == 2; }));
  EXPECT_TRUE(wait_until([] { return find_app_window() != nullptr; }));
}

TEST_F(OpenAppWindow, WithoutABrowserThePageGoesToTheShellAndARepeatWaitsFirst) {
  // Ten polls 100 ms apart make the repeat last at least 1000 ms, well within the 5 s guard and
  // far shorter than the default 12 s.
  set_launch_wait({std::chrono::milliseconds(5000), std::chrono::milliseconds(100), 10});
  open_app_window();
  const auto start = std::chrono::steady_clock::now();
  open_app_window();  // within the guard: looks for the window ten times first
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
  ASSERT_TRUE(wait_until([&] { return shell_opened().size() == 2; }));
  EXPECT_EQ(shell_opened(), (std::vector<std::string>{URL, URL}));
}

TEST_F(OpenAppWindow, ABrowserThatCannotStartSendsThePageToTheShell) {
  // Plain text under the browser's name cannot run as a program, so the address has to reach the
  // shell instead.
  const fs::path broken = browsers_.base(BrowserStandin::ProgramFiles) / "Google\\Chrome\\Application\\chrome.exe";
  (void)create_folders(broken.parent_path());
  (void)write_file(broken, "not a program");
  open_app_window();
  ASSERT_TRUE(wait_until([&] { return shell_opened().size() == 1; }));
  EXPECT_EQ(shell_opened()[0], URL);
}
