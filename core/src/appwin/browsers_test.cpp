/*
 * Checks the order and the exact text of the browser candidates, and the profile folder names. The
 * helper turns two maps into the reader functions that browser_candidates expects, so no registry
 * or environment of the machine is read. The results come back as lines that can be compared
 * whole.
 */
#include "appwin/browsers.h"

#include <gtest/gtest.h>

#include <map>

#include "sys/folders.h"

namespace {

// Candidates for a given registry and environment, as "path|exe" lines.
std::vector<std::string> candidates(const std::map<std::string, std::string>& registry,
                                    const std::map<std::string, std::string>& environment) {
  // The map key joins hive and file name, as in "HKLM:msedge.exe". A missing key gives nullopt, as
  // for a browser that is not registered.
  const RegisteredPathReader reg = [&](RegistryRoot root, std::string_view exe) -> std::optional<std::string> {
    const auto it = registry.find((root == RegistryRoot::LocalMachine ? "HKLM:" : "HKCU:") + std::string(exe));
    if (it == registry.end()) return std::nullopt;
    return it->second;
  };
  // Keeps unset apart from empty: a name not in the map gives nullopt, a name mapped to "" gives
  // an empty string.
  const EnvironmentReader env = [&](std::string_view name) -> std::optional<std::string> {
    const auto it = environment.find(std::string(name));
    if (it == environment.end()) return std::nullopt;
    return it->second;
  };
  std::vector<std::string> out;
  for (const auto& c : browser_candidates(reg, env)) out.push_back(c.path + "|" + std::string(c.exe));
  return out;
}

}  // namespace

TEST(BrowserCandidates, EveryPlaceOfOneBrowserComesBeforeTheNextBrowser) {
  const auto list = candidates({{"HKCU:chrome.exe", "C:\\Chrome\\chrome.exe"}, {"HKLM:msedge.exe", "C:\\E\\msedge.exe"}},
                               {{"LOCALAPPDATA", "C:\\Users\\Ana\\AppData\\Local"}});
  // Seven lines: one base folder for five browsers, plus the two registered paths. Chrome's
  // registered path comes after Edge's install folder, because the browser outranks the kind of
  // place.
  const std::vector<std::string> expected = {
      "C:\\E\\msedge.exe|msedge.exe",
      "C:\\Users\\Ana\\AppData\\Local\\Microsoft\\Edge\\Application\\msedge.exe|msedge.exe",
      "C:\\Chrome\\chrome.exe|chrome.exe",
      "C:\\Users\\Ana\\AppData\\Local\\Google\\Chrome\\Application\\chrome.exe|chrome.exe",
      "C:\\Users\\Ana\\AppData\\Local\\BraveSoftware\\Brave-Browser\\Application\\brave.exe|brave.exe",
      "C:\\Users\\Ana\\AppData\\Local\\Vivaldi\\Application\\vivaldi.exe|vivaldi.exe",
      "C:\\Users\\Ana\\AppData\\Local\\Programs\\Opera\\opera.exe|opera.exe",
  };
  EXPECT_EQ(list, expected);
}

TEST(BrowserCandidates, MachineThenUserThenBaseFoldersInOrder) {
  // Each input tries one rule: quotes at both ends, a quote shielded by spaces, a base folder
  // without and with a final backslash, and an empty variable.
  const auto list = candidates(
      {{"HKLM:msedge.exe", "\"C:\\Machine Edge\\msedge.exe\""}, {"HKCU:msedge.exe", "  C:\\U\\msedge.exe\" "}},
      {{"ProgramFiles(x86)", "C:\\Program Files (x86)"}, {"ProgramFiles", "C:\\Program Files\\"}, {"LOCALAPPDATA", ""}});
  ASSERT_GE(list.size(), 4u);
  EXPECT_EQ(list[0], "C:\\Machine Edge\\msedge.exe|msedge.exe");  // quotes at both ends removed
  EXPECT_EQ(list[1], "  C:\\U\\msedge.exe\" |msedge.exe");        // only quotes at the very ends
  EXPECT_EQ(list[2], "C:\\Program Files (x86)\\Microsoft\\Edge\\Application\\msedge.exe|msedge.exe");
  EXPECT_EQ(list[3], "C:\\Program Files\\Microsoft\\Edge\\Application\\msedge.exe|msedge.exe");
  // An empty LOCALAPPDATA adds nothing (it would name a folder relative to the current one).
  EXPECT_EQ(list[4], "C:\\Program Files (x86)\\Google\\Chrome\\Application\\chrome.exe|chrome.exe");
  // Edge has two registered paths and two base folders, 4 in all; the other four browsers have the
  // two base folders each, 8 more, so 12.
  EXPECT_EQ(list.size(), 4u + 4 * 2);
}

TEST(BrowserCandidates, AnEmptyRegisteredPathIsStillACandidate) {
  // Two quotes strip down to an empty path, and the list keeps it. Dropping it is left to
  // find_browser, which does not accept an empty path as a file.
  const auto list = candidates({{"HKLM:opera.exe", "\"\""}}, {});
  EXPECT_EQ(list, std::vector<std::string>{"|opera.exe"});
}

// Edge alone has the plain name, so a browser's profile is not shared with another's.
TEST(BrowserProfileDir, EdgeUsesVentanaAndOthersAddTheirName) {
  EXPECT_EQ(browser_profile_dir("msedge.exe"), data_dir() / "ventana");
  EXPECT_EQ(browser_profile_dir("chrome.exe"), data_dir() / "ventana_chrome");
  EXPECT_EQ(browser_profile_dir("brave.exe"), data_dir() / "ventana_brave");
  EXPECT_EQ(browser_profile_dir("opera.exe"), data_dir() / "ventana_opera");
}
