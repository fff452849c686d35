#include "file_lock.h"

#include <map>
#include <memory>

#include "text.h"

namespace {

// The key names the file however the caller spelled its path. Windows file names are compared
// without regard to ASCII case.
std::string file_key(const fs::path& path) {
  std::error_code ec;
  fs::path full = fs::absolute(path, ec);
  if (ec) full = path;
  std::string key = path_to_utf8(full.lexically_normal());
#ifdef _WIN32
  for (char& c : key) {
    c = ascii_lower(c);
    if (c == '/') c = '\\';
  }
#endif
  return key;
}

}  // namespace

std::unique_lock<std::recursive_mutex> lock_file(const fs::path& path) {
  // The program touches a handful of files; their locks live for the whole process.
  static std::mutex map_mutex;
  static auto* locks = new std::map<std::string, std::unique_ptr<std::recursive_mutex>>();
  std::recursive_mutex* m;
  {
    std::lock_guard<std::mutex> guard(map_mutex);
    auto& slot = (*locks)[file_key(path)];
    if (!slot) slot = std::make_unique<std::recursive_mutex>();
    m = slot.get();
  }
  return std::unique_lock<std::recursive_mutex>(*m);
}
