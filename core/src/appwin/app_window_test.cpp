#include "appwin/app_window.h"

#include <gtest/gtest.h>

#include "appwin/browsers.h"
#include "sys/folders.h"
#include "test_support/browser_standin.h"

namespace {

DWORD window_pid(HWND window) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  return pid;
}

class FindAppWindow : public ::testing::Test {
 protected:
  // The lookup reads APP_TITLE, so it has to be set before a test calls it.
  void SetUp() override {
    APP_TITLE.set("Vantri Support");
    chrome_ = browsers_.install(BrowserStandin::ProgramFiles, "Google\\Chrome\\Application", "chrome.exe");
  }

  // A stand-in with a window of that title, started with that profile folder.
  std::uint32_t start(const fs::path& profile, const std::string& title = "Vantri Support") {
    browsers_.reply("normal", 0, title);
    return browsers_.start(chrome_, {"--user-data-dir=" + path_to_utf8(profile)});
  }

  // True once a window of the process exists, whatever its title.
  static bool has_window(std::uint32_t pid) {
    struct Search {
      DWORD pid;
      bool found = false;
    } search{pid};
    EnumWindows(
        [](HWND w, LPARAM l) -> BOOL {
          auto& s = *reinterpret_cast<Search*>(l);
          // Returning false ends the walk at the first match.
          if (window_pid(w) == s.pid) s.found = true;
          return !s.found;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
  }

  BrowserStandin browsers_;
  fs::path chrome_;
};

}  // namespace

TEST_F(FindAppWindow, FindsTheWindowOfTheAppProfileVisibleOrHidden) {
  // A browser is installed but not running yet, so there is no window to find.
  EXPECT_EQ(find_app_window(), nullptr);
  // The longer title still matches because only its beginning is compared.
  const std::uint32_t app = start(browser_profile_dir("chrome.exe"), "Vantri Support - Soporte");
  ASSERT_TRUE(wait_until([] { return find_app_window() != nullptr; }));
  const HWND window = find_app_window();
  EXPECT_EQ(window_pid(window), app);
  // Hiding does not destroy the window, and EnumWindows lists hidden ones too.
  ShowWindow(window, SW_HIDE);
  EXPECT_EQ(find_app_window(), window);
}

TEST_F(FindAppWindow, PassesOverOtherProfilesAndOtherLetterCase) {
  // The first two have the right title but the wrong folder; the third has the right folder, and
  // its title differs in letter case alone.
  const std::uint32_t capture = start(data_dir() / "captura");
  const std::uint32_t default_profile = start(data_dir() / "otro");
  const std::uint32_t lower_title = start(browser_profile_dir("chrome.exe"), "vantri support");
  // Without this wait the null below could just mean that the windows had not opened yet.
  ASSERT_TRUE(wait_until([&] { return has_window(capture) && has_window(default_profile) && has_window(lower_title); }));
  EXPECT_EQ(find_app_window(), nullptr);

  // Only the browser found counts: a window of another browser with the profile is not it.
  const fs::path brave = browsers_.install(BrowserStandin::LocalAppData, "Other", "brave.exe");
  // Chrome comes before Brave in BROWSERS, so the lookup still searches for Chrome's profile.
  browsers_.reply("normal");
  const std::uint32_t other_browser =
      browsers_.start(brave, {"--user-data-dir=" + path_to_utf8(browser_profile_dir("brave.exe"))});
  ASSERT_TRUE(wait_until([&] { return has_window(other_browser); }));
  EXPECT_EQ(find_app_window(), nullptr);
}
