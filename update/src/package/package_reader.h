// Reading an update package held in memory: which files it installs and their checked
// contents. Nothing here touches the disk (extract_package does).
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "sys/result.h"
#include "zip/zip_directory.h"

struct PackageFile {
  ZipEntry entry;
  std::vector<std::string> parts;  // the path below the top folder
};

// The files to install, in directory order, or the first reason to refuse the package (the
// directory's texts, "ruta no permitida en el paquete: " + name, "el paquete no trae la
// carpeta VantriSupport").
Result<std::vector<PackageFile>> list_package_files(std::string_view archive);

// One file's bytes, decompressed and checked against its CRC-32. Errors: "Bad magic number
// for file header", "File '<name>' is encrypted, password required for extraction", "File is
// not a zip file", "compression type <n>", the decoder's texts, "Bad CRC-32 for file '<name>'"
// (also for data that inflates past the entry's recorded size).
Result<std::string> read_package_file(std::string_view archive, const ZipEntry& entry);
