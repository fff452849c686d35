/*
 * Builds the PowerShell script that registers the logon task, and the Spanish messages about it.
 * The script is plain text; running it is left to the caller.
 */
#include "autostart_script.h"

#include "powershell_quote.h"
#include "unicode.h"

std::string autostart_script(std::string_view exe, std::string_view folder, std::string_view task_name) {
  // The quotes around the values are written by the script text itself. Inside them PowerShell
  // needs an apostrophe doubled, or a folder such as C:\Ana's would end the string early.
  const std::string name = powershell_single_quoted(task_name);
  std::string s;
  s += "$a = New-ScheduledTaskAction -Execute '";
  s += powershell_single_quoted(exe);
  s += "' -Argument '--startup' -WorkingDirectory '";
  s += powershell_single_quoted(folder);
  // PT20S delays the start by 20 seconds after logon. A zero time limit means none, so the
  // scheduler does not stop the program after a while.
  s += "';$t = New-ScheduledTaskTrigger -AtLogOn -User $env:USERNAME; $t.Delay = 'PT20S';"
       "$p = New-ScheduledTaskPrincipal -UserId $env:USERNAME -LogonType Interactive -RunLevel Highest;"
       "$s = New-ScheduledTaskSettingsSet -AllowStartIfOnBatteries -DontStopIfGoingOnBatteries "
       "-ExecutionTimeLimit ([TimeSpan]::Zero) -MultipleInstances IgnoreNew -StartWhenAvailable;"
       "Register-ScheduledTask -TaskName '";
  s += name;
  s += "' -Action $a -Trigger $t -Principal $p -Settings $s -Description 'Abre ";
  s += name;
  // -Force replaces a task of the same name, so registering twice works.
  s += " en la bandeja del sistema al iniciar sesion.' -Force | Out-Null";
  return s;
}

std::string autostart_on_message(std::string_view name) {
  return std::string(name) + " se abrirá en la bandeja del sistema al iniciar Windows.";
}

std::string autostart_refused_message(std::string_view name, std::string_view output) {
  // Trimmed before the cut, so blanks do not use up the 200 characters.
  return "No se pudo activar el inicio con Windows (requiere ejecutar " + std::string(name) +
         " como administrador). " + first_chars(trim_space(output), 200);
}

std::string autostart_off_message(std::string_view name) {
  return std::string(name) + " ya no se abrirá al iniciar Windows.";
}

std::string autostart_remove_failed_message(std::string_view output) {
  return "No se pudo quitar el inicio con Windows: " + trim_space(output);
}
