// Files of this Linux machine seen from a test: directly natively, through Wine's Z: drive
// (the Linux root) from a Windows test executable.
#pragma once
#include <filesystem>
#include <string>

inline std::filesystem::path host_path(const std::string& linux_path) {
#ifdef _WIN32
  return std::filesystem::path("Z:" + linux_path);
#else
  return std::filesystem::path(linux_path);
#endif
}
