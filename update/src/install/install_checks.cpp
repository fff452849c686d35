#include "install/install_checks.h"

#include "sys/app_name.h"
#include "sys/folder_tree.h"

namespace {

enum class Relation { apart, same, inside, contains };

Relation relation(const fs::path& install_dir, const fs::path& package) {
  const bool inside = path_is_or_inside(install_dir, package);
  const bool contains = path_is_or_inside(package, install_dir);
  if (inside && contains) return Relation::same;
  if (inside) return Relation::inside;
  if (contains) return Relation::contains;
  return Relation::apart;
}

// The relation as written, else with links resolved: a link inside the install folder that
// points elsewhere is moved away with the old version, and a link elsewhere that points into
// the install folder would hand its entries over twice.
Relation relation_either_way(const fs::path& install_dir, const fs::path& package) {
  const Relation written = relation(install_dir, package);
  if (written != Relation::apart) return written;
  return relation(final_path(install_dir).value_or(install_dir), final_path(package).value_or(package));
}

}  // namespace

bool holds_program(const fs::path& folder) {
  return is_plain_file(folder / path_from_utf8(PROGRAM_FILE));
}

std::optional<std::string> install_refusal(const fs::path& install_dir, const fs::path& package) {
  if (!holds_program(install_dir)) {
    return "la carpeta de instalación no tiene " + std::string(PROGRAM_FILE) + ": " + path_to_utf8(install_dir);
  }
  const std::string shown = path_to_utf8(package);
  switch (relation_either_way(install_dir, package)) {
    case Relation::same: return "el paquete no puede ser la carpeta de instalación: " + shown;
    case Relation::inside: return "el paquete no puede estar dentro de la carpeta de instalación: " + shown;
    case Relation::contains: return "el paquete no puede contener la carpeta de instalación: " + shown;
    case Relation::apart: break;
  }
  return std::nullopt;
}
