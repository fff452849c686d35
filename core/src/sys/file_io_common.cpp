/*
 * Turns an IoStatus into display text, converts paths to and from UTF-8, and derives a temporary
 * name beside a file.
 */
#include "file_io.h"

std::string IoStatus::text() const {
  return message + " (os error " + std::to_string(code) + ")";
}

fs::path path_from_utf8(std::string_view text) {
  return fs::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

std::string path_to_utf8(const fs::path& path) {
  const std::u8string s = path.u8string();
  return std::string(reinterpret_cast<const char*>(s.data()), s.size());
}

fs::path tmp_sibling(const fs::path& path) {
  fs::path tmp = path;
  // The last extension is replaced, not appended: estado.json gives estado.tmp.
  tmp.replace_extension("tmp");
  return tmp;
}
