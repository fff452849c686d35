/*
 * Tells whether one path equals or contains another by comparing normalized elements from the
 * front, so /a/bc is not inside /a/b.
 */
#include "folder_tree.h"

namespace {

// The path's elements, "." and ".." resolved and a trailing separator dropped.
std::vector<fs::path> elements(const fs::path& path) {
  std::vector<fs::path> out;
  for (const fs::path& part : path.lexically_normal()) {
    if (!part.empty()) out.push_back(part);
  }
  return out;
}

}  // namespace

bool path_is_or_inside(const fs::path& outer, const fs::path& inner) {
  const std::vector<fs::path> a = elements(outer);
  const std::vector<fs::path> b = elements(inner);
  // An empty outer path would otherwise match everything, as the loop would compare nothing.
  if (a.empty() || a.size() > b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!same_entry_name(a[i], b[i])) return false;
  }
  return true;
}
