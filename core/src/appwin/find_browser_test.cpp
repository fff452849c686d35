#include <windows.h>

#include <gtest/gtest.h>

#include "appwin/browsers.h"
#include "test_support/browser_standin.h"

TEST(FindBrowser, NothingWhenNoneOfTheFiveIsInstalled) {
  BrowserStandin browsers;
  // A folder with a browser's name is not a browser.
  (void)create_folders(browsers.base(BrowserStandin::ProgramFiles) / "Google\\Chrome\\Application\\chrome.exe");
  EXPECT_FALSE(find_browser());
}

TEST(FindBrowser, EdgeInTheUsersFolderBeatsARegisteredChrome) {
  BrowserStandin browsers;
  // This folder is not one of the install folders, so only the registration can lead to it.
  const fs::path chrome = browsers.copy_to(browsers.base(BrowserStandin::ProgramFiles) / "elsewhere" / "chrome.exe");
  browsers.register_app_path(HKEY_LOCAL_MACHINE, "chrome.exe", chrome.wstring());
  // Chrome is found while it is alone, which shows that the later answer is due to preference.
  EXPECT_EQ(find_browser()->path, chrome);
  // The last place tried for Edge, yet still ahead of Chrome's first.
  const fs::path edge = browsers.install(BrowserStandin::LocalAppData, "Microsoft\\Edge\\Application", "msedge.exe");
  const auto found = find_browser();
  ASSERT_TRUE(found);
  EXPECT_EQ(found->path, edge);
  EXPECT_EQ(found->exe, "msedge.exe");
}

TEST(FindBrowser, RegisteredPathsLoseTheirQuotesAndMissingOnesArePassedOver) {
  BrowserStandin browsers;
  const fs::path brave = browsers.install(BrowserStandin::ProgramFilesX86, "BraveSoftware\\Brave-Browser\\Application",
                                          "brave.exe");
  // A machine-wide registration of a file that is gone: the user's registration comes next.
  browsers.register_app_path(HKEY_LOCAL_MACHINE, "brave.exe", L"C:\\gone\\brave.exe");
  const fs::path registered = browsers.copy_to(browsers.base(BrowserStandin::ProgramFiles) / "My Brave" / "brave.exe");
  browsers.register_app_path(HKEY_CURRENT_USER, "brave.exe", L"\"" + registered.wstring() + L"\"");
  auto found = find_browser();
  ASSERT_TRUE(found);
  // The registered copy wins over the one in the install folder, since registrations are tried
  // first.
  EXPECT_EQ(found->path, registered);
  EXPECT_EQ(found->exe, "brave.exe");

  (void)remove_file(registered);
  // With both registrations now pointing to missing files, the install folder is reached.
  found = find_browser();
  ASSERT_TRUE(found);
  EXPECT_EQ(found->path, brave);
}
