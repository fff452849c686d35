// The shell actions through the real system calls under Wine: the shell's handler of web
// addresses and PowerShell are the rig's recording stand-ins.
#include <gtest/gtest.h>

#include "shell/open_target.h"
#include "shell/shortcuts.h"
#include "shell/uninstaller.h"
#include "sys/command.h"
#include "sys/folders.h"
#include "sys/shell.h"
#include "test_support/browser_standin.h"
#include "test_support/log_tail.h"
#include "test_support/standin.h"
#include "test_support/test_data_dir.h"
#include "test_support/wait.h"

// Sends five requests through the real shell_open. The first two are refused inside open_target,
// so just three launcher calls are expected.
TEST(OpenTargetThroughTheShell, AddressesReachTheBrowserLauncherAndRefusalsNever) {
  Standins standins;
  const char* requests[] = {
      R"({"what":"url","url":"http://example.org/plain"})",
      R"({"what":"url","url":"file:///C:/windows/system32/cmd.exe"})",
      R"({"what":"sitio"})",
      R"({"what":"url","url":"https://example.org/a b?c=d"})",
      R"({"what":"url","url":"mailto:soporte@example.org"})",
  };
  std::vector<Json> answers;
  for (const char* r : requests) answers.push_back(open_target(*parse_json(r), shell_open));
  EXPECT_EQ(answers, (std::vector<Json>{{{"ok", false}}, {{"ok", false}}, {{"ok", true}},
                                       {{"ok", true}}, {{"ok", true}}}));
  // The shell hands addresses over without waiting for the launcher.
  std::vector<std::string> opened;
  ASSERT_TRUE(wait_until([&] {
    // The condition may run many times and rereads the full list of calls, so the earlier result
    // has to be emptied first.
    opened.clear();
    for (const Json& call : standins.calls("winebrowser")) opened.push_back(call["args"].back());
    // Accepts more than three, so that an unexpected extra call ends the wait and then shows up as
    // a difference below.
    return opened.size() >= 3;
  }));
  // The launchers run on their own, so their order is not fixed; sorting makes the comparison
  // independent of it.
  std::sort(opened.begin(), opened.end());
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/a b?c=d",
                                              "https://vantrisupport.com/",
                                              "mailto:soporte@example.org"}));
}

TEST(OpenTargetThroughTheShell, ATargetTheShellCannotOpenAnswersFalse) {
  // Wine has no handler for the settings pages.
  EXPECT_EQ(open_target(Json{{"what", "sonido"}}, shell_open), (Json{{"ok", false}}));
}

TEST(CreateShortcutsThroughPowerShell, TheScriptReachesPowerShellWholeAndItsCountDecides) {
  test_data_dir();
  Standins standins;
  // The quote in the folder name makes the path depend on the quoting in shortcut_script.
  const fs::path exe = test_data_dir() / "Datos'2024" / "VantriSupport.exe";
  const std::string exe_text = path_to_utf8(exe);

  standins.reply("powershell", 0, "2\r\n");
  // Made before the action, since the tail holds what is logged after its creation; each outcome
  // below gets its own.
  LogTail made_log;
  EXPECT_EQ(create_shortcuts(exe, run_powershell), (Json{{"ok", true}, {"ruta", exe_text}}));
  EXPECT_NE(made_log.text().find(" [ACCESOS] creados (2)\n"), std::string::npos);

  const std::vector<Json> calls = standins.calls("powershell");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0]["exe"], path_to_utf8(system_tool_path("WindowsPowerShell\\v1.0\\powershell.exe")));
  // The last two arguments come from create_shortcuts, the ones before them from run_powershell.
  // Comparing the script as one element shows that its spaces and quotes did not split it.
  EXPECT_EQ(calls[0]["args"], (Json{"-NoProfile", "-ExecutionPolicy", "Bypass", "-Command",
                                    shortcut_script(exe_text, path_to_utf8(exe.parent_path()))}));
  EXPECT_NE(calls[0]["args"][4].get<std::string>().find("Datos''2024"), std::string::npos);

  // Only the desktop shortcut could be made.
  standins.reply("powershell", 0, "1\r\n");
  // An exit code of 0 is not enough: a count of 1 gives "ok": false and is named in the log line.
  LogTail one_log;
  EXPECT_EQ(create_shortcuts(exe, run_powershell), (Json{{"ok", false}, {"ruta", exe_text}}));
  EXPECT_NE(one_log.text().find(" [ACCESOS] no se pudieron crear (1)\n"), std::string::npos);

  // PowerShell's own error reaches the log.
  standins.reply("powershell", 1, "", "Exception calling \"Save\" with \"0\" argument(s)\r\n");
  // Here standard output is empty and the text comes from the error stream, so the log line shows
  // that run_powershell passes that stream on in its output.
  LogTail error_log;
  EXPECT_EQ(create_shortcuts(exe, run_powershell), (Json{{"ok", false}, {"ruta", exe_text}}));
  EXPECT_NE(error_log.text().find(
                " [ACCESOS] no se pudieron crear (Exception calling \"Save\" with \"0\" argument(s))\n"),
            std::string::npos);
}

TEST(StartUninstaller, StartsTheProgramWithTheOneArgumentAfterItsLogLine) {
  test_data_dir();
  Standins standins;
  // The leading space and the line break tie the match to a whole message at the end of a log
  // line.
  const std::string line = " [DESINSTALAR] Se abrió el desinstalador desde Ajustes\n";

  // A recording stand-in in the program's place.
  LogTail started_log;
  EXPECT_EQ(start_uninstaller(system_tool_path("schtasks.exe")), (Json{{"ok", true}}));
  EXPECT_NE(started_log.text().find(line), std::string::npos);
  // The program is started without waiting, so its call may be recorded later. The assertion also
  // protects the index [0] below.
  ASSERT_TRUE(wait_until([&] { return standins.calls("schtasks").size() == 1; }));
  EXPECT_EQ(standins.calls("schtasks")[0]["args"], (Json{"--uninstall"}));

  // The line is written before the start is tried, so a program that does not exist still leaves
  // it in the log.
  LogTail failed_log;
  EXPECT_EQ(start_uninstaller(test_data_dir() / "no-such-program.exe"), (Json{{"ok", false}}));
  EXPECT_NE(failed_log.text().find(line), std::string::npos);

  // An empty path returns before the logging, hence an empty tail.
  LogTail unknown_log;
  EXPECT_EQ(start_uninstaller(fs::path()), (Json{{"ok", false}}));
  EXPECT_EQ(unknown_log.text(), "");
}
