/*
 * Checks the logon-task script and the user messages purely as text: each test calls a function
 * and compares the returned string, so no PowerShell runs and no task is created. The script is
 * compared whole once, for plain input, and then by fragments around the places where quoted
 * values land. The message test also covers trimming and cutting of command output.
 */
#include "sys/autostart_script.h"

#include <gtest/gtest.h>

TEST(AutostartScript, IsTheOneLineRegistrationOfTheLogonTask) {
  const std::string expected =
      "$a = New-ScheduledTaskAction -Execute 'C:\\Apps\\Vantri\\VantriSupport.exe' -Argument '--startup' "
      "-WorkingDirectory 'C:\\Apps\\Vantri';$t = New-ScheduledTaskTrigger -AtLogOn -User $env:USERNAME; "
      "$t.Delay = 'PT20S';$p = New-ScheduledTaskPrincipal -UserId $env:USERNAME -LogonType Interactive "
      "-RunLevel Highest;$s = New-ScheduledTaskSettingsSet -AllowStartIfOnBatteries "
      "-DontStopIfGoingOnBatteries -ExecutionTimeLimit ([TimeSpan]::Zero) -MultipleInstances IgnoreNew "
      "-StartWhenAvailable;Register-ScheduledTask -TaskName 'Vantri Support' -Action $a -Trigger $t "
      "-Principal $p -Settings $s -Description 'Abre Vantri Support en la bandeja del sistema al iniciar "
      "sesion.' -Force | Out-Null";
  EXPECT_EQ(autostart_script("C:\\Apps\\Vantri\\VantriSupport.exe", "C:\\Apps\\Vantri", "Vantri Support"), expected);
}

TEST(AutostartScript, QuotesInPathsAndNameAreDoubled) {
  // The bytes E2 80 99 are the typographic quote U+2019. PowerShell accepts it as a string
  // delimiter just like the ASCII quote, so it too must come out doubled or it would end the
  // literal early.
  const std::string s = autostart_script("C:\\O'Neil\xE2\x80\x99s\\V.exe", "C:\\O'Neil\xE2\x80\x99s", "It's");
  EXPECT_NE(s.find("-Execute 'C:\\O''Neil\xE2\x80\x99\xE2\x80\x99s\\V.exe' -Argument"), std::string::npos) << s;
  EXPECT_NE(s.find("-WorkingDirectory 'C:\\O''Neil\xE2\x80\x99\xE2\x80\x99s';$t"), std::string::npos) << s;
  EXPECT_NE(s.find("-TaskName 'It''s' -Action"), std::string::npos) << s;
  // The name is used twice, as task name and inside the description, and each use needs its own
  // doubling.
  EXPECT_NE(s.find("'Abre It''s en la bandeja"), std::string::npos) << s;
}

TEST(AutostartMessages, ReportEachOutcome) {
  EXPECT_EQ(autostart_on_message("Vantri Support"),
            "Vantri Support se abrirá en la bandeja del sistema al iniciar Windows.");
  EXPECT_EQ(autostart_off_message("Vantri Support"), "Vantri Support ya no se abrirá al iniciar Windows.");
  EXPECT_EQ(autostart_remove_failed_message("\r\nERROR: Acceso denegado.\r\n"),
            "No se pudo quitar el inicio con Windows: ERROR: Acceso denegado.");
  // PowerShell's output is trimmed and cut to 200 characters (not bytes).
  std::string accented;
  // Each accented letter takes two bytes, so the text holds 150 + 100 = 250 characters in 350
  // bytes.
  for (int i = 0; i < 100; ++i) accented += "\xC3\xA9";
  const std::string long_output = "  " + std::string(150, 'x') + accented + "\r\n";
  // The two leading spaces are trimmed before counting. The 200 characters kept are 150 x's and 50
  // accented letters, which are the first 100 bytes of `accented`; a cut by bytes would keep only
  // 25 letters.
  EXPECT_EQ(autostart_refused_message("Vantri Support", long_output),
            "No se pudo activar el inicio con Windows (requiere ejecutar Vantri Support como "
            "administrador). " + std::string(150, 'x') + accented.substr(0, 100));
  // With no output the fixed sentence still ends in its separating space.
  EXPECT_EQ(autostart_refused_message("Vantri Support", ""),
            "No se pudo activar el inicio con Windows (requiere ejecutar Vantri Support como administrador). ");
}
