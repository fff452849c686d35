// A fresh folder for one test, removed with everything in it afterwards.
#pragma once
#include <atomic>
#include <filesystem>
#include <random>
#include <string>

class TempFolder {
 public:
  TempFolder() {
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    // The random number keeps test processes that run at once apart; the counter does the same for
    // folders made within one process.
    path_ = std::filesystem::temp_directory_path() /
            ("vts-test-" + std::to_string(rd()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ec;
    // With an error code, a failed removal, such as of a file still open, does not throw out of
    // the destructor.
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};
