// Windows side of the executable path and the environment.
#include <windows.h>

#include <vector>

#include "folders.h"
#include "text.h"
#include "wide.h"

fs::path exe_path() {
  std::vector<wchar_t> buf(MAX_PATH);
  while (true) {
    const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return fs::path();
    if (n < buf.size()) return fs::path(std::wstring(buf.data(), n));
    if (buf.size() >= 32768) return fs::path();
    buf.resize(buf.size() * 2);
  }
}

std::optional<std::string> get_env(const std::string& name) {
  const std::wstring wname = to_wide(name);
  const DWORD need = GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
  if (need == 0) {
    // Zero is both "not set" and "set to the empty text".
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();
  }
  std::wstring value(need, L'\0');
  const DWORD n = GetEnvironmentVariableW(wname.c_str(), value.data(), need);
  value.resize(n);
  return from_wide(value);
}
