// Where the update library's tests find their data: the NIST and RFC vectors of Debian's
// python3-cryptography-vectors, the fixtures made at build time by the make_*.py scripts, and
// the fuzzers' regression inputs.
#pragma once
#include <filesystem>
#include <string>

#include "sys/file_io.h"
#include "test_support/host_path.h"

inline std::filesystem::path vectors_path(const std::string& relative) {
  return host_path(std::string(VTS_VECTORS_DIR) + "/" + relative);
}

inline std::filesystem::path fixtures_path(const std::string& relative) {
  return host_path(std::string(VTS_UPDATE_FIXTURES) + "/" + relative);
}

inline std::filesystem::path fuzz_corpus_path(const std::string& relative) {
  return host_path(std::string(VTS_FUZZ_CORPUS) + "/" + relative);
}

// The whole file; an empty text when it cannot be read (the test then fails on its content).
inline std::string read_test_file(const std::filesystem::path& path) {
  return read_file(path).value_or("");
}

// Hexadecimal digits to bytes, for vectors (no error handling: the vectors are well formed).
inline std::string unhex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}
