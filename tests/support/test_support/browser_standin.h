// Installs the browser stand-in (tests/standins/browser.cpp) for one test: the three base
// folders of the browser search point at empty folders of the test's own, copies of the
// stand-in go to a browser's install path there or to a path registered under App Paths, and
// every stand-in process still running is ended afterwards.
#pragma once
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sys/command.h"
#include "sys/file_io.h"
#include "sys/json.h"
#include "sys/text.h"
#include "sys/wide.h"
#include "test_support/env_var.h"
#include "test_support/standin.h"
#include "test_support/wait.h"

class BrowserStandin {
 public:
  enum Base { ProgramFilesX86, ProgramFiles, LocalAppData };

  BrowserStandin() {
    const char* names[] = {"ProgramFiles(x86)", "ProgramFiles", "LOCALAPPDATA"};
    for (int i = 0; i < 3; ++i) {
      bases_[i] = standins_.folder() / ("base" + std::to_string(i));
      (void)create_folders(bases_[i]);
      env_.push_back(std::make_unique<ScopedEnv>(names[i], path_to_utf8(bases_[i])));
    }
  }

  ~BrowserStandin() {
    end_all();
    for (const auto& key : registered_) RegDeleteTreeW(key.first, key.second.c_str());
  }

  BrowserStandin(const BrowserStandin&) = delete;
  BrowserStandin& operator=(const BrowserStandin&) = delete;

  const fs::path& base(Base b) const { return bases_[b]; }

  // Copies the stand-in to <base>\<install folder>\<file name> and returns that path.
  fs::path install(Base b, const std::string& folder, const std::string& file_name) {
    const fs::path target = bases_[b] / path_from_utf8(folder) / path_from_utf8(file_name);
    return copy_to(target);
  }

  fs::path copy_to(const fs::path& target) {
    (void)create_folders(target.parent_path());
    const IoStatus s = copy_file_over(system_tool_path("vts-browser.exe"), target);
    if (!s.ok()) throw std::runtime_error("cannot copy the browser stand-in: " + s.text());
    return target;
  }

  // Registers a path under App Paths (machine or user); removed at the end of the test.
  void register_app_path(HKEY root, const std::string& exe, const std::wstring& value) {
    const std::wstring key = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" + to_wide(exe);
    HKEY k = nullptr;
    RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr);
    RegSetValueExW(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(k);
    registered_.emplace_back(root, key);
  }

  // How the next stand-ins behave: window "normal", "minimized" or "none", a delay before
  // the window, its title.
  void reply(const std::string& window, int delay_ms = 0, const std::string& title = "Vantri Support") {
    Json r = Json::object();
    r["window"] = window;
    r["delay_ms"] = delay_ms;
    r["title"] = title;
    (void)write_file(standins_.folder() / "browser.reply.json", dump_json(r));
  }

  // Every start so far: {"exe", "pid", "args"}.
  std::vector<Json> calls() const { return standins_.calls("browser"); }

  // The tool stand-ins record into the same folder (winebrowser: addresses the shell opened).
  const Standins& standins() const { return standins_; }

  // Starts a stand-in directly, as a browser already running; returns its process ID.
  std::uint32_t start(const fs::path& exe, const std::vector<std::string>& args) {
    return start_raw(exe, join_windows_args(args));
  }

  // The same with the arguments written into the command line as they are.
  std::uint32_t start_raw(const fs::path& exe, const std::string& arguments) {
    std::wstring line = to_wide(quote_windows_arg(path_to_utf8(exe)) + " " + arguments);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(exe.wstring().c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
      throw std::runtime_error("cannot start the browser stand-in");
    }
    CloseHandle(pi.hThread);
    started_.push_back(pi.hProcess);
    const std::uint32_t pid = pi.dwProcessId;
    wait_until([&] {
      for (const Json& c : calls()) {
        if (c.value("pid", 0u) == pid) return true;
      }
      return false;
    });
    return pid;
  }

  // Ends every stand-in that recorded a start, and waits until each is gone.
  void end_all() {
    for (const Json& c : calls()) {
      const HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, c.value("pid", 0u));
      if (!h) continue;
      TerminateProcess(h, 0);
      WaitForSingleObject(h, 10000);
      CloseHandle(h);
    }
    for (const HANDLE h : started_) {
      TerminateProcess(h, 0);
      WaitForSingleObject(h, 10000);
      CloseHandle(h);
    }
    started_.clear();
  }

  static bool is_running(std::uint32_t pid) {
    const HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (!h) return false;
    const bool running = WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
    CloseHandle(h);
    return running;
  }

 private:
  Standins standins_;
  std::vector<std::unique_ptr<ScopedEnv>> env_;
  fs::path bases_[3];
  std::vector<std::pair<HKEY, std::wstring>> registered_;
  std::vector<HANDLE> started_;
};
