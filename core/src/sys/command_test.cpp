#include "sys/command.h"

#include <gtest/gtest.h>

#include "test_support/standin.h"

TEST(RunPowershell, PassesFiveArgumentsAndJoinsBothStreams) {
  Standins standins;
  standins.reply("powershell", 3, "a", "b");
  // Spaces, both kinds of quote and a final backslash are the hard cases of Windows quoting: a
  // backslash before the closing quote must be doubled or it would escape that quote.
  const std::string script = "Write-Output 'x y' \"quoted\" C:\\dir\\";
  const CommandOutput r = run_powershell("-Command", script);
  EXPECT_EQ(r.code, 3);
  EXPECT_EQ(r.output, "ab");  // all of standard output, then all of standard error
  const auto calls = standins.calls("powershell");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0]["args"], Json({"-NoProfile", "-ExecutionPolicy", "Bypass", "-Command", script}));
}

TEST(RunPowershell, RunsTheToolFromTheSystemFolderOnly) {
  Standins standins;
  run_powershell("-Command", "1");
  run_schtasks({"/Query", "/TN", "Vantri Support"});
  const fs::path system = system_tool_path("");
  for (const char* tool : {"powershell", "schtasks"}) {
    const auto calls = standins.calls(tool);
    ASSERT_EQ(calls.size(), 1u) << tool;
    const std::string exe = calls[0]["exe"];
    // rfind with position 0 tests for a prefix: the executable's path must begin with the system
    // folder.
    EXPECT_EQ(exe.rfind(path_to_utf8(system), 0), 0u) << exe;
  }
  EXPECT_EQ(standins.calls("schtasks")[0]["args"], Json({"/Query", "/TN", "Vantri Support"}));
}

TEST(RunHidden, ReadsBothFullPipesWithoutBlocking) {
  Standins standins;
  // 2 MiB on each stream, standard error first: far more than a pipe buffer holds.
  const std::string chunk(1024, 'o'), err_chunk(1024, 'e');
  // 2048 repetitions of 1024 bytes make 2 MiB per stream.
  standins.reply("schtasks", 0, chunk, err_chunk, 2048);
  const CommandOutput r = run_schtasks({"/Query"});
  EXPECT_EQ(r.code, 0);
  ASSERT_EQ(r.output.size(), 2u * 2048 * 1024);
  EXPECT_EQ(r.output.front(), 'o');
  EXPECT_EQ(r.output.back(), 'e');
  // The first 'e' sits exactly after 2 MiB of 'o', so the streams are not interleaved.
  EXPECT_EQ(r.output.find('e'), 2048u * 1024);
}

TEST(RunHidden, ReplacesOutputThatIsNotUtf8) {
  Standins standins;
  standins.reply("schtasks", 1, "Tarea \xE9", "");
  // A lone E9 opens a three-byte sequence that never continues; it becomes EF BF BD, which is
  // U+FFFD.
  EXPECT_EQ(run_schtasks({"/Query"}).output, "Tarea \xEF\xBF\xBD");
}

TEST(RunHidden, AMissingProgramGivesMinusOneAndTheSystemsText) {
  const CommandOutput r = run_hidden("C:\\no\\such\\tool.exe", {"x"});
  EXPECT_EQ(r.code, -1);
  EXPECT_FALSE(r.output.empty());
  EXPECT_NE(r.output.find("(os error "), std::string::npos) << r.output;
}
