#include "package/safe_files.h"

std::optional<fs::path> link_on_the_way(const fs::path& top, const fs::path& path) {
  const fs::path relative = path.lexically_relative(top);
  if (relative.empty() || *relative.begin() == "..") return std::nullopt;
  fs::path at = top;
  if (is_reparse_point(at)) return at;
  for (const fs::path& part : relative) {
    if (part == ".") continue;
    at /= part;
    if (is_reparse_point(at)) return at;
  }
  return std::nullopt;
}

std::string link_refused_text(const fs::path& link) {
  return "no se toca un enlace en la carpeta de actualización: " + path_to_utf8(link);
}

std::optional<fs::path> link_in_tree(const fs::path& folder) {
  if (is_reparse_point(folder)) return folder;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const fs::path entry = it->path();
    if (is_reparse_point(entry)) return entry;
    std::error_code kind_error;
    if (fs::is_directory(fs::symlink_status(entry, kind_error))) {
      if (auto link = link_in_tree(entry)) return link;
    }
  }
  return std::nullopt;
}
