// Sets environment variables of the test process for one test and puts the old values back.
#pragma once
#include <windows.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

class ScopedEnv {
 public:
  ScopedEnv() = default;
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv() {
    // Undoes the changes newest first, so a name set twice ends with the value it had before the
    // first call: with "a" saved and then "b", this writes "b" and then "a".
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      SetEnvironmentVariableW(it->first.c_str(), it->second ? it->second->c_str() : nullptr);
    }
  }

  // Nothing removes the variable.
  void set(const std::wstring& name, const std::optional<std::wstring>& value) {
    saved_.emplace_back(name, get(name));
    SetEnvironmentVariableW(name.c_str(), value ? value->c_str() : nullptr);
  }

 private:
  static std::optional<std::wstring> get(const std::wstring& name) {
    wchar_t buf[32768];
    SetLastError(0);
    const DWORD n = GetEnvironmentVariableW(name.c_str(), buf, 32768);
    // An empty variable also gives 0 characters, so the last error is what tells it from a missing
    // one. It is cleared first, since an old code could be mistaken for this call's.
    if (n == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::wstring(buf, n);
  }

  std::vector<std::pair<std::wstring, std::optional<std::wstring>>> saved_;
};
