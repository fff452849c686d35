#include "win/processes.h"

#include <windows.h>
#include <winternl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "sys/unicode.h"
#include "test_support/browser_standin.h"
#include "win/command_line.h"

TEST(ListProcesses, HoldsThisProcessByItsFileName) {
  const auto list = list_processes();
  const auto self = std::find_if(list.begin(), list.end(),
                                 [](const ProcessEntry& p) { return p.pid == GetCurrentProcessId(); });
  ASSERT_NE(self, list.end());
  // Ties the test to the name of its own executable: renaming that breaks it.
  EXPECT_EQ(self->exe, "core_tests.exe");
}

TEST(ProcessCommandLine, ReadsAProcessCommandLine) {
  // Under Wine the system's command-line query is refused: this goes through the PEB.
  const auto line = process_command_line(GetCurrentProcessId());
  ASSERT_TRUE(line);
  EXPECT_EQ(*line, from_wide(GetCommandLineW()));
  // A process that cannot be opened gives nothing, not an empty text.
  EXPECT_FALSE(process_command_line(0xFFFFFFF0u));
}

namespace {

// A fake of the system's answer: a counted string followed by its text, in the caller's buffer.
LONG answer(const std::wstring& text, void* buffer, ULONG size, ULONG* needed) {
  const ULONG bytes = static_cast<ULONG>(sizeof(UNICODE_STRING) + text.size() * sizeof(wchar_t));
  *needed = bytes;
  // The needed size is set before this return, since the caller reads it after the failure to size
  // its second buffer.
  if (size < bytes) return static_cast<LONG>(0xC0000004);  // STATUS_INFO_LENGTH_MISMATCH
  auto* s = static_cast<UNICODE_STRING*>(buffer);
  s->Length = static_cast<USHORT>(text.size() * sizeof(wchar_t));
  s->MaximumLength = s->Length;
  // The pointer leads just past the structure in the same buffer, where the reader's bounds check
  // expects the text.
  s->Buffer = reinterpret_cast<PWSTR>(static_cast<unsigned char*>(buffer) + sizeof(UNICODE_STRING));
  std::memcpy(s->Buffer, text.data(), s->Length);
  return 0;
}

}  // namespace

TEST(QueryCommandLine, AsksAgainAtTheReportedSizeOnce) {
  // 32 characters and 6,000 more make 12,064 bytes of text, past the first 8,192-byte buffer.
  const std::wstring long_line = L"msedge.exe --user-data-dir=C:\\d " + std::wstring(6000, L'x');
  std::vector<ULONG> sizes;
  const auto line = query_command_line([&](void* buffer, ULONG size, ULONG* needed) {
    sizes.push_back(size);
    return answer(long_line, buffer, size, needed);
  });
  ASSERT_TRUE(line);
  EXPECT_EQ(*line, long_line);
  ASSERT_EQ(sizes.size(), 2u);
  EXPECT_EQ(sizes[0], 8192u);
  EXPECT_EQ(sizes[1], sizeof(UNICODE_STRING) + long_line.size() * sizeof(wchar_t));

  sizes.clear();
  EXPECT_EQ(query_command_line([&](void* b, ULONG size, ULONG* needed) {
              sizes.push_back(size);
              return answer(L"short", b, size, needed);
            }),
            L"short");
  // A short text fits the first buffer, so there is no second call.
  EXPECT_EQ(sizes.size(), 1u);
}

TEST(QueryCommandLine, GivesNothingForFailuresAndEmptyLines) {
  // A failure that reports no larger size, and one that fails again at the larger size.
  EXPECT_FALSE(query_command_line([](void*, ULONG, ULONG* needed) {
    *needed = 100;
    // The reported 100 bytes already fitted in 8,192, so the query is not repeated.
    return static_cast<LONG>(0xC0000022);
  }));
  int calls = 0;
  EXPECT_FALSE(query_command_line([&](void*, ULONG, ULONG* needed) {
    ++calls;
    *needed = 9000;
    return static_cast<LONG>(0xC0000004);
  }));
  // 9,000 is above 8,192, which earns one more call; when that fails too, the reader gives up
  // instead of looping.
  EXPECT_EQ(calls, 2);
  // Here the query succeeds, but a length of zero counts as no command line.
  EXPECT_FALSE(query_command_line([](void* b, ULONG size, ULONG* needed) { return answer(L"", b, size, needed); }));
}

TEST(BrowserPidsForProfile, FindsEveryProcessStartedWithTheFolder) {
  BrowserStandin browsers;
  browsers.reply("none");
  const fs::path chrome = browsers.install(BrowserStandin::ProgramFiles, "Google\\Chrome\\Application", "chrome.exe");
  const fs::path edge = browsers.install(BrowserStandin::LocalAppData, "Microsoft\\Edge\\Application", "MSEDGE.EXE");
  const fs::path other = browsers.install(BrowserStandin::LocalAppData, "Other", "helper.exe");
  // The space in "Mis Datos" makes the search cope with a folder that contains one.
  const fs::path profile = browsers.base(BrowserStandin::LocalAppData) / "Mis Datos" / "ventana_chrome";
  std::string profile_text = path_to_utf8(profile);

  std::string slashed = profile_text;
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  const std::uint32_t main_process = browsers.start(chrome, {"--user-data-dir=" + profile_text, "--no-first-run"});
  // The same folder in another form: lower case, forward slashes, quotes and a backslash before
  // the closing quote. Normalising has to undo all of it for this process to be found.
  const std::uint32_t renderer =
      browsers.start_raw(edge, "--type=renderer --user-data-dir=\"" + lower_case(slashed) + "\\\" --lang=en-US");
  // Far past the first 8,192-byte answer of the command-line query.
  const std::uint32_t long_line =
      browsers.start(chrome, {"--user-data-dir=" + profile_text + "\\", "--x=" + std::string(6000, 'x')});
  // Near misses: a folder whose name merely begins like the profile's, a sibling folder, and no
  // profile option at all.
  browsers.start(chrome, {"--user-data-dir=" + profile_text + "_other"});
  browsers.start(chrome, {"--user-data-dir=" + path_to_utf8(profile.parent_path() / "captura")});
  browsers.start(chrome, {"--no-first-run"});
  browsers.start(other, {"--user-data-dir=" + profile_text});  // not a browser's file name

  auto found = browser_pids_for_profile(profile);
  // The search returns process-list order, which need not be the order of starting, so both lists
  // are sorted before they are compared.
  std::sort(found.begin(), found.end());
  std::vector<std::uint32_t> expected = {main_process, renderer, long_line};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(found, expected);
  // "ventana" is the beginning of "ventana_chrome", so this fails if folders are compared by
  // prefix.
  EXPECT_TRUE(browser_pids_for_profile(profile.parent_path() / "ventana").empty());
}
