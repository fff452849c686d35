#include "package/package_reader.h"

#include "package/package_paths.h"
#include "zip/crc32.h"
#include "zip/inflate.h"

namespace {

constexpr std::uint32_t LOCAL_SIGNATURE = 0x04034b50;
constexpr std::size_t LOCAL_FIXED_SIZE = 30;

std::string bad_crc(const ZipEntry& entry) { return "Bad CRC-32 for file '" + entry.name + "'"; }

}  // namespace

Result<std::vector<PackageFile>> list_package_files(std::string_view archive) {
  using R = Result<std::vector<PackageFile>>;
  Result<std::vector<ZipEntry>> entries = read_zip_directory(archive);
  if (!entries) return R::fail(entries.error);
  std::vector<PackageFile> files;
  for (ZipEntry& entry : *entries.value) {
    PackageName name = classify_package_name(entry.name);
    if (name.verdict == PackageNameVerdict::refuse) return R::fail("ruta no permitida en el paquete: " + entry.name);
    if (name.verdict == PackageNameVerdict::select) files.push_back({std::move(entry), std::move(name.parts)});
  }
  if (files.empty()) return R::fail("el paquete no trae la carpeta " + std::string(PACKAGE_TOP_FOLDER));
  return R::ok(std::move(files));
}

Result<std::string> read_package_file(std::string_view archive, const ZipEntry& entry) {
  using R = Result<std::string>;
  const std::uint64_t at = entry.local_header;
  if (at > archive.size() || archive.size() - at < 4 || read_u32(archive, at) != LOCAL_SIGNATURE) {
    return R::fail("Bad magic number for file header");
  }
  if (entry.flags & 1) return R::fail("File '" + entry.name + "' is encrypted, password required for extraction");
  if (archive.size() - at < LOCAL_FIXED_SIZE) return R::fail("File is not a zip file");
  const std::uint64_t data_at = at + LOCAL_FIXED_SIZE + read_u16(archive, at + 26) + read_u16(archive, at + 28);
  if (data_at > archive.size() || archive.size() - data_at < entry.compressed_size) {
    return R::fail("File is not a zip file");
  }
  const std::string_view data = archive.substr(data_at, entry.compressed_size);

  std::string bytes;
  if (entry.method == 0) {
    bytes = std::string(data);
  } else if (entry.method == 8) {
    Inflated inflated = inflate_raw(data, entry.uncompressed_size);
    if (inflated.error == InflateError::output_too_large) return R::fail(bad_crc(entry));
    if (inflated.error != InflateError::none) return R::fail(inflate_error_text(inflated.error));
    bytes = std::move(inflated.bytes);
  } else {
    return R::fail("compression type " + std::to_string(entry.method));
  }
  if (crc32(bytes) != entry.crc) return R::fail(bad_crc(entry));
  return R::ok(std::move(bytes));
}
