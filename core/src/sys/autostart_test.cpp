#include "sys/autostart.h"

#include <gtest/gtest.h>

#include "sys/autostart_script.h"
#include "sys/folders.h"
#include "test_support/standin.h"

namespace {

const Json TASK_QUERY = {"/Query", "/TN", "Vantri Support"};
// /F suppresses the confirmation question that schtasks otherwise asks before deleting.
const Json TASK_DELETE = {"/Delete", "/TN", "Vantri Support", "/F"};

}  // namespace

TEST(AutostartStatus, ReportsWhetherTheTaskExists) {
  Standins standins;
  standins.reply("schtasks", 0, "TaskName  Vantri Support");
  EXPECT_EQ(dump_json(autostart_status()), R"({"supported":true,"enabled":true,"msg":""})");
  // A query that exits with 1 means there is no task. That is a normal answer, so its error text
  // stays out of "msg".
  standins.reply("schtasks", 1, "", "ERROR: The system cannot find the file specified.");
  EXPECT_EQ(dump_json(autostart_status()), R"({"supported":true,"enabled":false,"msg":""})");
  const auto calls = standins.calls("schtasks");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0]["args"], TASK_QUERY);
}

TEST(AutostartSet, SwitchingOnRegistersTheTaskForThisProgram) {
  Standins standins;
  standins.reply("powershell", 0, "");
  standins.reply("schtasks", 0, "");
  // Comparing the dumped text fixes the order of the keys as well as their values.
  EXPECT_EQ(dump_json(autostart_set(true)),
            R"({"ok":true,"msg":"Vantri Support se abrirá en la bandeja del sistema al iniciar Windows.","enabled":true})");
  const auto ps = standins.calls("powershell");
  ASSERT_EQ(ps.size(), 1u);
  // The expected script comes from autostart_script itself, so this checks which paths and name
  // are handed over, not the wording of the script.
  EXPECT_EQ(ps[0]["args"], Json({"-NoProfile", "-ExecutionPolicy", "Bypass", "-Command",
                                 autostart_script(path_to_utf8(exe_path()), path_to_utf8(exe_dir()), "Vantri Support")}));
  EXPECT_EQ(standins.calls("schtasks")[0]["args"], TASK_QUERY);  // the state found afterwards
}

TEST(AutostartSet, QuotesInThePathsReachPowershellDoubled) {
  Standins standins;
  standins.reply("powershell", 0, "");
  const fs::path folder = path_from_utf8("C:\\Users\\O'Brien\xE2\x80\x99s PC\\Vantri");
  // autostart_register takes the paths as parameters, which lets the test use a folder with quotes
  // that the test program does not run from.
  EXPECT_EQ(autostart_register(folder / "VantriSupport.exe", folder)["ok"], true);
  const auto ps = standins.calls("powershell");
  ASSERT_EQ(ps.size(), 1u);
  // Index 4 is the script; the four arguments before it are the switches ending in "-Command".
  const std::string script = ps[0]["args"][4];
  EXPECT_NE(script.find("-Execute 'C:\\Users\\O''Brien\xE2\x80\x99\xE2\x80\x99s PC\\Vantri\\VantriSupport.exe' "
                        "-Argument '--startup' -WorkingDirectory 'C:\\Users\\O''Brien\xE2\x80\x99\xE2\x80\x99s PC\\Vantri';"),
            std::string::npos)
      << script;
}

TEST(AutostartSet, ARefusedRegistrationSaysWhyAndTheStateLeft) {
  Standins standins;
  const std::string refusal = "\r\nRegister-ScheduledTask : Acceso denegado. " + std::string(300, '.') + "\r\n";
  standins.reply("powershell", 1, refusal);
  standins.reply("schtasks", 1, "");
  const AutostartResult r = autostart_set(true);
  EXPECT_EQ(r["ok"], false);
  // "Register-ScheduledTask : Acceso denegado. " is 42 characters once the leading line break is
  // trimmed, so 158 of the 300 dots fit within the limit of 200.
  EXPECT_EQ(r["msg"], "No se pudo activar el inicio con Windows (requiere ejecutar Vantri Support como "
                      "administrador). Register-ScheduledTask : Acceso denegado. " + std::string(158, '.'));
  // Switching on was requested, yet the query exits with 1, so the result says the task is not
  // there.
  EXPECT_EQ(r["enabled"], false);
  // An existing task stays, and says so.
  standins.reply("schtasks", 0, "");
  EXPECT_EQ(autostart_set(true)["enabled"], true);
}

TEST(AutostartSet, SwitchingOffRemovesTheTask) {
  Standins standins;
  // The first reply answers the delete, the second the query that follows; exit code 1 there means
  // the task is gone.
  standins.reply_in_turn("schtasks", {{0, "SUCCESS"}, {1, ""}});
  EXPECT_EQ(dump_json(autostart_set(false)),
            R"({"ok":true,"msg":"Vantri Support ya no se abrirá al iniciar Windows.","enabled":false})");
  const auto calls = standins.calls("schtasks");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0]["args"], TASK_DELETE);
  EXPECT_EQ(calls[1]["args"], TASK_QUERY);
  EXPECT_TRUE(standins.calls("powershell").empty());
}

TEST(AutostartRemove, NoTaskToRemoveCountsAsRemoved) {
  Standins standins;
  // The delete fails, but the query finds no task either. The wanted state is reached, so the
  // result is a success.
  standins.reply_in_turn("schtasks", {{1, "ERROR: The system cannot find the file specified."}, {1, ""}});
  EXPECT_EQ(dump_json(autostart_remove()), R"({"ok":true,"msg":"Vantri Support ya no se abrirá al iniciar Windows."})");
}

TEST(AutostartRemove, ATaskThatStaysIsAFailureWithTheCommandsOutput) {
  Standins standins;
  // The delete fails and the query exits with 0, so the task is still there. Only this combination
  // makes the removal a failure, and the delete's output, trimmed, becomes the reason.
  standins.reply_in_turn("schtasks", {{1, "  ERROR: Acceso denegado.\r\n"}, {0, ""}});
  EXPECT_EQ(dump_json(autostart_remove()),
            R"({"ok":false,"msg":"No se pudo quitar el inicio con Windows: ERROR: Acceso denegado."})");
  // One reply for the failing delete and two for queries that find the task, so "enabled" stays
  // true although false was requested.
  standins.reply_in_turn("schtasks", {{1, "ERROR: Acceso denegado."}, {0, ""}, {0, ""}});
  const AutostartResult r = autostart_set(false);
  EXPECT_EQ(r["ok"], false);
  EXPECT_EQ(r["enabled"], true);
}
