// The installed browser, looked up in the registry's App Paths and the usual install folders.
#include <windows.h>

#include "browsers.h"
#include "sys/folders.h"
#include "sys/wide.h"

namespace {

std::optional<std::string> registered_path(RegistryRoot root, std::string_view exe) {
  const std::wstring key =
      to_wide("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" + std::string(exe));
  wchar_t buf[1024] = {};
  // In bytes, not characters, as RegGetValueW expects.
  DWORD size = sizeof buf;
  const HKEY hive = root == RegistryRoot::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
  // The null value name reads the key's default value, where App Paths keeps the executable's
  // path. A missing key or a path too long for the buffer both end as "not registered".
  if (RegGetValueW(hive, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, buf, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  buf[1023] = L'\0';
  return from_wide(buf);
}

bool is_existing_file(const std::string& path) {
  // With the error code a bad or unreachable path gives false instead of an exception, so the
  // search goes on to the next candidate.
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(path_from_utf8(path), ec);
}

}  // namespace

std::optional<BrowserInfo> find_browser() {
  const auto environment = [](std::string_view name) { return get_env(std::string(name)); };
  for (const BrowserCandidate& c : browser_candidates(registered_path, environment)) {
    if (is_existing_file(c.path)) return BrowserInfo{path_from_utf8(c.path), std::string(c.exe)};
  }
  return std::nullopt;
}
