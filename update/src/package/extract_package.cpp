#include "package/extract_package.h"

#include "package/package_paths.h"
#include "package/package_reader.h"
#include "package/safe_files.h"
#include "sys/folder_tree.h"

namespace {

fs::path target_path(const fs::path& folder, const std::vector<std::string>& parts) {
  fs::path target = folder;
  for (const std::string& part : parts) target /= path_from_utf8(part);
  return target;
}

// What an entry can write at most: a deflated entry stops at its recorded size, a stored one
// copies its compressed bytes.
std::uint64_t unpacked_bound(const ZipEntry& entry) {
  return entry.method == 0 ? entry.compressed_size : entry.uncompressed_size;
}

std::string too_large_text() {
  return "el paquete descomprimido pasaría de " + std::to_string(PACKAGE_UNPACKED_LIMIT >> 20) + " MiB";
}

}  // namespace

Result<std::size_t> extract_package(const fs::path& archive_path, const fs::path& folder) {
  IoStatus status;
  const std::optional<std::string> archive = read_file(archive_path, &status);
  if (!archive) return Result<std::size_t>::fail(status.text());
  const auto files = extract_package_bytes(*archive, folder);
  if (!files) return Result<std::size_t>::fail(files.error);
  return Result<std::size_t>::ok(files.value->size());
}

Result<std::vector<ExtractedFile>> extract_package_bytes(std::string_view archive, const fs::path& folder) {
  using R = Result<std::vector<ExtractedFile>>;
  const Result<std::vector<PackageFile>> files = list_package_files(archive);
  if (!files) return R::fail(files.error);
  std::uint64_t unpacked = 0;
  for (const PackageFile& file : *files.value) {
    if (!path_inside(folder, target_path(folder, file.parts))) {
      return R::fail("ruta no permitida en el paquete: " + file.entry.name);
    }
    unpacked += unpacked_bound(file.entry);
  }
  if (unpacked > PACKAGE_UNPACKED_LIMIT) return R::fail(too_large_text());

  if (const auto link = link_in_tree(folder)) return R::fail(link_refused_text(*link));
  (void)remove_tree(folder);

  std::vector<ExtractedFile> written;
  for (const PackageFile& file : *files.value) {
    const fs::path target = target_path(folder, file.parts);
    if (IoStatus s = create_folders(target.parent_path()); !s.ok()) return R::fail(s.text());
    if (const auto link = link_on_the_way(folder, target)) return R::fail(link_refused_text(*link));
    const Result<std::string> bytes = read_package_file(archive, file.entry);
    if (!bytes) return R::fail(bytes.error);
    if (IoStatus s = write_file_no_follow(target, *bytes.value); !s.ok()) return R::fail(s.text());
    written.push_back({file.parts, sha256(*bytes.value)});
  }
  return R::ok(std::move(written));
}
