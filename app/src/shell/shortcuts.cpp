/*
 * Builds one PowerShell script, runs it through the given runner and judges the result by exit
 * code and printed count. The script and shortcuts_made depend on each other: the count has to be
 * the last thing printed, and 2 stands for the two folders in the loop.
 */
#include "shell/shortcuts.h"

#include "base/log.h"
#include "sys/file_io.h"
#include "sys/powershell_quote.h"
#include "sys/unicode.h"

std::string shortcut_script(std::string_view exe, std::string_view folder) {
  // Quoted once for two uses; the icon's ",0" is added inside the same quoted string.
  const std::string target = powershell_single_quoted(exe);
  std::string s;
  s += "$w = New-Object -ComObject WScript.Shell; $n = 0; ";
  s += "foreach ($f in @('Desktop', 'Programs')) { $d = $w.SpecialFolders.Item($f); if ($d) { ";
  s += "$l = $w.CreateShortcut((Join-Path $d 'Vantri Support.lnk')); ";
  s += "$l.TargetPath = '" + target + "'; ";
  s += "$l.WorkingDirectory = '" + powershell_single_quoted(folder) + "'; ";
  s += "$l.IconLocation = '" + target + ",0'; ";
  s += "$l.Description = 'Vantri Support: soporte remoto de la suite Vantri'; ";
  // Counted only when saved: a folder that cannot be written leaves its error in the output.
  s += "$l.Save(); if ($?) { $n++ } } }; ";
  // The empty catch keeps a failed icon refresh from spoiling the result of shortcuts already
  // saved.
  s += "try { Start-Process -FilePath (Join-Path ([Environment]::GetFolderPath('Windows')) "
       "'System32\\ie4uinit.exe') -ArgumentList '-show' -WindowStyle Hidden -ErrorAction Stop } "
       "catch {}; ";
  // Must stay last, because shortcuts_made reads the final character of the trimmed output.
  s += "$n";
  return s;
}

bool shortcuts_made(const CommandOutput& result) {
  const std::string out = trim_space(result.output);
  return result.code == 0 && !out.empty() && out.back() == '2';
}

std::string shortcuts_log_text(bool made, std::string_view output) {
  return std::string(made ? "[ACCESOS] creados (" : "[ACCESOS] no se pudieron crear (") +
         first_chars(trim_space(output), 200) + ")";
}

Json create_shortcuts(const fs::path& exe_file, const PowerShellRunner& powershell) {
  const std::string exe = path_to_utf8(exe_file);
  const std::string folder = path_to_utf8(exe_file.parent_path());
  const CommandOutput result = powershell("-Command", shortcut_script(exe, folder));
  const bool made = shortcuts_made(result);
  log_line(shortcuts_log_text(made, result.output));
  return Json{{"ok", made}, {"ruta", exe}};
}
