#include "lib/extract_package.h"

#include "lib/package_paths.h"
#include "lib/package_reader.h"
#include "sys/folder_tree.h"

namespace {

fs::path target_path(const fs::path& folder, const std::vector<std::string>& parts) {
  fs::path target = folder;
  for (const std::string& part : parts) target /= path_from_utf8(part);
  return target;
}

}  // namespace

Result<std::size_t> extract_package(const fs::path& archive_path, const fs::path& folder) {
  using R = Result<std::size_t>;
  IoStatus status;
  const std::optional<std::string> archive = read_file(archive_path, &status);
  if (!archive) return R::fail(status.text());
  const Result<std::vector<PackageFile>> files = list_package_files(*archive);
  if (!files) return R::fail(files.error);
  for (const PackageFile& file : *files.value) {
    if (!path_inside(folder, target_path(folder, file.parts))) {
      return R::fail("ruta no permitida en el paquete: " + file.entry.name);
    }
  }

  // A link left in the folder's place is removed as itself, never followed.
  (void)remove_tree(folder);

  std::size_t written = 0;
  for (const PackageFile& file : *files.value) {
    const fs::path target = target_path(folder, file.parts);
    if (IoStatus s = create_folders(target.parent_path()); !s.ok()) return R::fail(s.text());
    const Result<std::string> bytes = read_package_file(*archive, file.entry);
    if (!bytes) return R::fail(bytes.error);
    if (IoStatus s = write_file(target, *bytes.value); !s.ok()) return R::fail(s.text());
    ++written;
  }
  return R::ok(written);
}
