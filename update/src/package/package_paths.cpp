#include "package/package_paths.h"

#include <algorithm>

#include "sys/text.h"

namespace {

std::vector<std::string> split_nonempty(std::string_view text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t slash = std::min(text.find('/', start), text.size());
    if (slash > start) parts.emplace_back(text.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

// Windows opens a device for these base names whatever extension follows, and ignores spaces
// before the extension.
bool is_device_name(std::string_view part) {
  std::string_view base = part.substr(0, part.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  const std::string b = ascii_lower(base);
  if (b == "con" || b == "prn" || b == "aux" || b == "nul") return true;
  return b.size() == 4 && (b.starts_with("com") || b.starts_with("lpt")) && b[3] >= '1' && b[3] <= '9';
}

}  // namespace

bool is_unsafe_path_part(std::string_view part) {
  if (part.empty() || part.back() == '.' || part.back() == ' ') return true;  // also . and ..
  for (const char ch : part) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || std::string_view(":<>\"|?*").find(ch) != std::string_view::npos) return true;
  }
  return is_device_name(part);
}

PackageName classify_package_name(std::string_view name) {
  PackageName result;
  if (name.ends_with('/')) return result;  // a folder
  const std::string prefix = std::string(PACKAGE_TOP_FOLDER) + "/";
  if (!name.starts_with(prefix)) return result;
  const std::string_view rest = name.substr(prefix.size());
  std::vector<std::string> parts = split_nonempty(rest);
  const bool unsafe = rest.starts_with('/') || parts.empty() ||
                      std::any_of(parts.begin(), parts.end(), [](const std::string& p) { return is_unsafe_path_part(p); });
  if (unsafe) {
    result.verdict = PackageNameVerdict::refuse;
    return result;
  }
  const std::string first = ascii_lower(parts.front());
  if (first == "tools" || first == "data") return result;
  result.verdict = PackageNameVerdict::select;
  result.parts = std::move(parts);
  return result;
}

bool path_inside(const fs::path& folder, const fs::path& target) {
  const fs::path relative = target.lexically_normal().lexically_relative(folder.lexically_normal());
  if (relative.empty() || relative.is_absolute()) return false;
  const fs::path first = *relative.begin();
  return first != ".." && first != ".";
}
