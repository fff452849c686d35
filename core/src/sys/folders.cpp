#include "folders.h"

#include <atomic>
#include <mutex>

namespace {

// DATA_DIR is written once before the request threads start; the atomic pointer lets later
// readers on any thread see it without a lock.
std::atomic<const fs::path*> DATA_DIR{nullptr};

}  // namespace

void set_data_dir(const fs::path& folder) {
  static std::once_flag once;
  std::call_once(once, [&] { DATA_DIR.store(new fs::path(folder), std::memory_order_release); });
}

fs::path data_dir() {
  if (const fs::path* set = DATA_DIR.load(std::memory_order_acquire)) return *set;
  return exe_dir() / "data";
}

const fs::path& exe_dir() {
  static const fs::path EXE_DIR = [] {
    const fs::path exe = exe_path();
    const fs::path parent = exe.parent_path();
    return exe.empty() || parent.empty() ? fs::path(".") : parent;
  }();
  return EXE_DIR;
}
