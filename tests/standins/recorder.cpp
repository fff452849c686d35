// Stand-in for a Windows command-line tool (powershell.exe, schtasks.exe, ...), installed into
// the test prefix's system folder in place of Wine's stubs.
//
// When VTS_STANDIN_DIR names a folder, each run appends one JSON line to
// <dir>\<tool>.calls.jsonl: {"exe": own path, "cmdline": raw command line, "cwd": working
// folder, "args": [...]}
// and answers as <dir>\<tool>.reply.json says:
//   {"code": exit code, "stdout": text, "stderr": text, "repeat": n, "sleep_ms": n,
//    "until_gone": a file's path}
// (stderr is written first, n times each, so a caller that reads the streams one after the
// other would block; with "until_gone" the answer waits until that file is gone, so a test
// holds its caller at this call for as long as it needs). Without the folder or the reply file
// it prints nothing and exits 0.
// {"sequence": [reply, reply, ...]} answers the n-th recorded call with the n-th reply, and
// every later call with the last one.
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "standin_text.h"

namespace {

void write_all(HANDLE h, const std::string& s) {
  DWORD done = 0;
  size_t at = 0;
  while (at < s.size() && WriteFile(h, s.data() + at, static_cast<DWORD>(s.size() - at), &done, nullptr)) at += done;
}

}  // namespace

int main() {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring tool = self;
  tool = tool.substr(tool.find_last_of(L"\\/") + 1);
  tool = tool.substr(0, tool.find_last_of(L'.'));
  for (auto& c : tool) c = static_cast<wchar_t>(towlower(c));

  const std::wstring dir = env(L"VTS_STANDIN_DIR");
  if (dir.empty()) return 0;

  nlohmann::json call;
  call["exe"] = utf8(self);
  call["cmdline"] = utf8(GetCommandLineW());
  wchar_t cwd[MAX_PATH];
  const DWORD cwd_length = GetCurrentDirectoryW(MAX_PATH, cwd);
  call["cwd"] = cwd_length > 0 && cwd_length < MAX_PATH ? utf8(cwd) : "";
  call["args"] = nlohmann::json::array();
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  for (int i = 1; argv && i < argc; ++i) call["args"].push_back(utf8(argv[i]));
  {
    std::ofstream log(std::filesystem::path(dir + L"\\" + tool + L".calls.jsonl"), std::ios::app | std::ios::binary);
    log << call.dump() << "\n";
  }

  std::ifstream reply_file(std::filesystem::path(dir + L"\\" + tool + L".reply.json"), std::ios::binary);
  if (!reply_file) return 0;
  std::stringstream text;
  text << reply_file.rdbuf();
  auto reply = nlohmann::json::parse(text.str(), nullptr, false);
  if (!reply.is_object()) return 0;
  if (reply.contains("sequence") && reply["sequence"].is_array() && !reply["sequence"].empty()) {
    std::ifstream calls(std::filesystem::path(dir + L"\\" + tool + L".calls.jsonl"), std::ios::binary);
    size_t n = 0;
    for (std::string line; std::getline(calls, line);) ++n;  // this call is the n-th
    const auto& sequence = reply["sequence"];
    const nlohmann::json chosen = sequence[std::min(n == 0 ? 0 : n - 1, sequence.size() - 1)];
    reply = chosen;
    if (!reply.is_object()) return 0;
  }
  if (reply.contains("until_gone") && reply["until_gone"].is_string()) {
    const std::wstring hold = wide(reply["until_gone"].get<std::string>());
    while (GetFileAttributesW(hold.c_str()) != INVALID_FILE_ATTRIBUTES) Sleep(50);
  }
  const int repeat = reply.value("repeat", 1);
  for (int i = 0; i < repeat; ++i) write_all(GetStdHandle(STD_ERROR_HANDLE), reply.value("stderr", ""));
  for (int i = 0; i < repeat; ++i) write_all(GetStdHandle(STD_OUTPUT_HANDLE), reply.value("stdout", ""));
  if (reply.contains("sleep_ms")) Sleep(reply.value("sleep_ms", 0));
  return reply.value("code", 0);
}
