/*
 * Covers the shortcut code in stages: the exact script text, the quoting of paths, the rule that
 * judges PowerShell's result, the full run with a fake runner, and the log text. PowerShell is not
 * started; the runner records its arguments and returns a prepared CommandOutput. Script text is
 * compared literally, so a change in shortcut_script has to be repeated here.
 */
#include "shell/shortcuts.h"

#include <gtest/gtest.h>

#include "test_support/log_tail.h"
#include "test_support/test_data_dir.h"

TEST(ShortcutScript, MakesBothShortcutsWithTheExecutableItsFolderAndIcon) {
  const std::string s = shortcut_script("C:\\Apps\\Vantri\\VantriSupport.exe", "C:\\Apps\\Vantri");
  EXPECT_EQ(s,
            "$w = New-Object -ComObject WScript.Shell; $n = 0; "
            "foreach ($f in @('Desktop', 'Programs')) { $d = $w.SpecialFolders.Item($f); if ($d) { "
            "$l = $w.CreateShortcut((Join-Path $d 'Vantri Support.lnk')); "
            "$l.TargetPath = 'C:\\Apps\\Vantri\\VantriSupport.exe'; "
            "$l.WorkingDirectory = 'C:\\Apps\\Vantri'; "
            "$l.IconLocation = 'C:\\Apps\\Vantri\\VantriSupport.exe,0'; "
            "$l.Description = 'Vantri Support: soporte remoto de la suite Vantri'; "
            "$l.Save(); if ($?) { $n++ } } }; "
            "try { Start-Process -FilePath (Join-Path ([Environment]::GetFolderPath('Windows')) "
            "'System32\\ie4uinit.exe') -ArgumentList '-show' -WindowStyle Hidden -ErrorAction Stop } "
            "catch {}; $n");
}

// The typographic quote is written as its three UTF-8 bytes, E2 80 99, and must come out as the
// same three bytes twice.
TEST(ShortcutScript, EveryQuoteCharacterOfAPathIsDoubledSoThePathStaysOneString) {
  // A folder named Datos'2024, and one with a typographic quote (PowerShell ends a
  // single-quoted string at either).
  const std::string s = shortcut_script("C:\\Datos'2024\\x\xE2\x80\x99y\\VantriSupport.exe",
                                        "C:\\Datos'2024\\x\xE2\x80\x99y");
  // The path appears in three places of the script, so each is checked; one left unquoted would
  // break the script just for such folders.
  EXPECT_NE(s.find("$l.TargetPath = 'C:\\Datos''2024\\x\xE2\x80\x99\xE2\x80\x99y\\VantriSupport.exe'; "),
            std::string::npos);
  EXPECT_NE(s.find("$l.WorkingDirectory = 'C:\\Datos''2024\\x\xE2\x80\x99\xE2\x80\x99y'; "),
            std::string::npos);
  EXPECT_NE(s.find("$l.IconLocation = 'C:\\Datos''2024\\x\xE2\x80\x99\xE2\x80\x99y\\VantriSupport.exe,0'; "),
            std::string::npos);
}

// Success needs both an exit code of 0 and a trimmed output ending in "2". So {1, "2"} fails on
// the code, and "2\r\nAccess denied" fails on its last character.
TEST(ShortcutsMade, OnlyWhenPowerShellEndedWellAndCountedTwo) {
  struct Case {
    int code;
    const char* output;
    bool made;
  } cases[] = {
      {0, "2", true},
      {0, "2\r\n", true},
      {0, " \n2\r\n\t", true},
      {0, "12", true},  // the rule looks at the last character only
      {0, "1\r\n", false},
      {0, "0", false},
      {0, "", false},  // PowerShell missing or a stub that prints nothing
      {0, "  \r\n", false},
      {1, "2", false},
      {-1, "The system cannot find the file specified. (os error 2)", false},
      {0, "2\r\nAccess denied", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shortcuts_made(CommandOutput{c.code, c.output}), c.made) << c.code << " " << c.output;
  }
}

// Follows one prepared result through create_shortcuts to the answer, the runner's arguments and
// the log. `ruta` is the same in success and failure.
TEST(CreateShortcuts, RunsTheScriptLogsTheOutcomeAndNamesTheExecutable) {
  const fs::path exe = test_data_dir() / "VantriSupport.exe";
  const std::string ruta = path_to_utf8(exe);
  struct Case {
    CommandOutput result;
    bool ok;
    const char* logged;
  } cases[] = {
      {{0, "2\r\n"}, true, "[ACCESOS] creados (2)"},
      {{0, "1\r\n"}, false, "[ACCESOS] no se pudieron crear (1)"},
      {{1, "\r\n Exception calling \"Save\"\r\n"}, false,
       "[ACCESOS] no se pudieron crear (Exception calling \"Save\")"},
  };
  for (const Case& c : cases) {
    LogTail log;
    // Records each call as a pair, so the size check below also catches a second run.
    std::vector<std::pair<std::string, std::string>> runs;
    const Json answer = create_shortcuts(exe, [&](const std::string& first, const std::string& second) {
      runs.emplace_back(first, second);
      return c.result;
    });
    EXPECT_EQ(answer, (Json{{"ok", c.ok}, {"ruta", ruta}}));
    // Asserted rather than expected, because runs[0] is read next.
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].first, "-Command");
    EXPECT_EQ(runs[0].second, shortcut_script(ruta, path_to_utf8(test_data_dir())));
    const std::string text = log.text();
    // The message starts after a 20-character prefix. The length is checked first since substr
    // throws when its start lies past the end; comparing the whole rest also shows that a single
    // line was logged.
    ASSERT_GE(text.size(), 20u);
    EXPECT_EQ(text.substr(20), std::string(c.logged) + "\n");
  }
}

TEST(ShortcutsLogText, KeepsTheFirst200CharactersOfTheTrimmedOutput) {
  // The two leading spaces are trimmed before the cut, so 150 "a" and 50 "b" make up the 200
  // characters kept.
  const std::string long_output = "  " + std::string(150, 'a') + std::string(100, 'b') + "\n";
  EXPECT_EQ(shortcuts_log_text(false, long_output),
            "[ACCESOS] no se pudieron crear (" + std::string(150, 'a') + std::string(50, 'b') + ")");
  // "ñ" takes two bytes but counts as one character, which leaves room for 199 "x".
  EXPECT_EQ(shortcuts_log_text(true, "\xC3\xB1" + std::string(250, 'x')),
            "[ACCESOS] creados (\xC3\xB1" + std::string(199, 'x') + ")");
}
