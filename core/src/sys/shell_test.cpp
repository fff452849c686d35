/*
 * Checks kill_process on a missing, a running and an already ended process, and
 * elevation_parameters against the system's own command-line splitter.
 */
#include "sys/shell.h"

#include <windows.h>

#include <gtest/gtest.h>
#include <shellapi.h>

#include "sys/command.h"
#include "sys/wide.h"
#include "test_support/standin.h"

TEST(KillProcess, SkipsAProcessThatDoesNotExist) {
  EXPECT_FALSE(kill_process(0xFFFFFFF0u));
}

TEST(KillProcess, EndsARunningProcessWithCodeZero) {
  Standins standins;
  (void)write_file(standins.folder() / "schtasks.reply.json", R"({"code": 9, "sleep_ms": 60000})");
  // Quoted because CreateProcessW gets no separate program name and finds it in this line, where a
  // bare space could cut the path short.
  std::wstring cmd = L"\"" + system_tool_path("schtasks.exe").wstring() + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                             nullptr, nullptr, &si, &pi));
  EXPECT_TRUE(kill_process(pi.dwProcessId));
  // TerminateProcess returns before the process is fully gone, so the exit code is read only after
  // the handle is signalled.
  ASSERT_EQ(WaitForSingleObject(pi.hProcess, 10000), WAIT_OBJECT_0);
  // Starts at 1 so that a failed GetExitCodeProcess cannot pass for code 0.
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  EXPECT_EQ(code, 0u);
  // Still known to the system through the handle held here, but there is nothing left to end.
  EXPECT_FALSE(kill_process(pi.dwProcessId));
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
}

TEST(ElevationParameters, QuotesEveryArgumentSoNoneCanSwallowTheNext) {
  EXPECT_EQ(elevation_parameters({}), "");
  EXPECT_EQ(elevation_parameters({"--no-elevate"}), "\"--no-elevate\"");
  EXPECT_EQ(elevation_parameters({"--no-elevate", "--startup"}), "\"--no-elevate\" \"--startup\"");
  // The splitter gives back exactly the arguments that went in.
  const std::vector<std::string> args = {"C:\\dir\\", "--after-update", "say \"hi\"", "--no-elevate"};
  // The splitter reads the first word by the simpler program-name rules, so "prog" takes that
  // place and the arguments start at argv[1].
  const std::wstring line = L"prog " + to_wide(elevation_parameters(args));
  int n = 0;
  wchar_t** argv = CommandLineToArgvW(line.c_str(), &n);
  ASSERT_EQ(n, 5);
  EXPECT_STREQ(argv[1], L"C:\\dir\\");
  EXPECT_STREQ(argv[2], L"--after-update");
  EXPECT_STREQ(argv[3], L"say \"hi\"");
  EXPECT_STREQ(argv[4], L"--no-elevate");
  LocalFree(argv);
}
