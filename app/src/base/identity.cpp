#include "base/identity.h"

#include <chrono>
#include <optional>
#include <thread>

#include "base/log.h"
#include "base/random.h"
#include "sys/file_lock.h"
#include "sys/folders.h"
#include "sys/hex.h"

namespace {

constexpr std::uint32_t FIRST_ID = 100000000;
constexpr std::uint32_t ID_COUNT = 900000000;  // 100000000 to 999999999

std::string text_member(const Json& doc, const char* name) {
  if (!doc.is_object()) return {};
  const auto it = doc.find(name);
  return it != doc.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The file parsed, or its error when it exists but cannot be read or parsed. A missing file is
// neither (nothing and an empty error). Reading is retried for a moment, as another program
// (a backup or a virus scanner) may hold the file briefly.
struct IdentityRead {
  std::optional<Json> doc;
  std::string error;
};

IdentityRead read_identity_file(const fs::path& path) {
  for (int attempt = 1;; ++attempt) {
    Result<Json> r = load_json_file(path);
    if (r) return {std::move(r.value), {}};
    if (!file_size_of(path)) return {};
    if (attempt == 5) return {std::nullopt, r.error};
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

// Renames a damaged identity file out of the way, never over an earlier one. Returns the name
// given, or nothing when it could not be moved.
std::optional<std::string> set_aside(const fs::path& path) {
  for (int n = 1; n <= 100; ++n) {
    const std::string name =
        n == 1 ? "identidad.ilegible.json" : "identidad.ilegible." + std::to_string(n) + ".json";
    const fs::path target = path.parent_path() / name;
    std::error_code ec;
    if (fs::exists(target, ec) || ec) continue;
    if (replace_file(path, target).ok()) return name;
    return std::nullopt;
  }
  return std::nullopt;
}

Identity make_identity() {
  Identity made;
  const std::optional<std::string> forced = get_env("VTS_ID");
  made.id = forced && is_id_form(*forced) ? *forced
                                          : std::to_string(FIRST_ID + random_below(ID_COUNT));
  made.llave = hex_encode(random_bytes(32));
  return made;
}

}  // namespace

fs::path identity_path() { return data_dir() / "identidad.json"; }

bool is_id_form(std::string_view text) {
  if (text.size() != 9 || text[0] == '0') return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::string format_id(std::string_view text) {
  if (text.size() != 9) return std::string(text);
  std::string out(text.substr(0, 3));
  out += ' ';
  out += text.substr(3, 3);
  out += ' ';
  out += text.substr(6, 3);
  return out;
}

Identity load_or_create_identity() {
  const fs::path path = identity_path();
  // Two request threads finding no identity must not make two different ones.
  const auto lock = lock_file(path);
  const IdentityRead read = read_identity_file(path);
  std::string kept_password;
  bool may_write = true;
  if (read.doc) {
    Identity found{text_member(*read.doc, "id"), text_member(*read.doc, "llave")};
    if (is_id_form(found.id) && found.llave.size() >= OWNERSHIP_KEY_MIN) return found;
    kept_password = text_member(*read.doc, "clave_cif");
  } else if (!read.error.empty()) {
    // The ID is how technicians find this PC: keep the unreadable file for whoever can repair it.
    if (const auto name = set_aside(path)) {
      log_line("[ID] identidad.json no se pudo leer (" + read.error + "); se guardó aparte como " +
               *name);
    } else {
      log_line("[ID] identidad.json no se pudo leer (" + read.error +
               ") ni apartar; no se reemplaza y esta vez se usa un ID provisional");
      may_write = false;
    }
  }
  const Identity made = make_identity();
  if (may_write) write_identity(made.id, made.llave, kept_password);
  log_line("ID nuevo de esta PC: " + format_id(made.id));
  return made;
}

bool write_identity(std::string_view id, std::string_view llave, std::string_view clave_cif) {
  Json doc = Json::object();
  doc["id"] = id;
  doc["llave"] = llave;
  doc["clave_cif"] = clave_cif;
  doc["_nota"] = IDENTITY_NOTE;
  return write_json_pretty(identity_path(), doc).ok();
}

Identity new_id() {
  const fs::path path = identity_path();
  const auto lock = lock_file(path);
  std::string kept_password;
  if (const Result<Json> r = load_json_file(path)) kept_password = text_member(*r.value, "clave_cif");
  // Written in one step, so the password is never missing from the file on the way.
  const Identity made = make_identity();
  write_identity(made.id, made.llave, kept_password);
  log_line("ID nuevo de esta PC: " + format_id(made.id));
  return made;
}
