#include "base/password.h"

#include <mutex>

#include "base/identity.h"
#include "base/log.h"
#include "base/random.h"
#include "sys/file_lock.h"
#include "sys/hex.h"
#include "sys/text.h"
#include "sys/unicode.h"

namespace {

// PASSWORD_CACHE: the password in clear once known in this run. Its mutex is held only for the
// copy in or out, never over file work.
std::mutex PASSWORD_CACHE_MUTEX;
std::optional<std::string> PASSWORD_CACHE;

std::optional<std::string> cached_password() {
  std::lock_guard<std::mutex> guard(PASSWORD_CACHE_MUTEX);
  return PASSWORD_CACHE;
}

void remember_password(std::string_view password) {
  std::lock_guard<std::mutex> guard(PASSWORD_CACHE_MUTEX);
  PASSWORD_CACHE = std::string(password);
}

// The stored password, when the file holds one that unprotects to non-empty UTF-8 text.
std::optional<std::string> stored_password() {
  const Result<Json> file = load_json_file(identity_path());
  if (!file || !file.value->is_object()) return std::nullopt;
  const auto it = file.value->find("clave_cif");
  if (it == file.value->end() || !it->is_string()) return std::nullopt;
  const auto blob = hex_decode(it->get<std::string>());
  if (!blob) return std::nullopt;
  auto password = dpapi_transform(*blob, Protection::unprotect);
  if (!password || password->empty() || !is_valid_utf8(*password)) return std::nullopt;
  return password;
}

bool is_upper_alnum(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

}  // namespace

void forget_known_password() {
  std::lock_guard<std::mutex> guard(PASSWORD_CACHE_MUTEX);
  PASSWORD_CACHE.reset();
}

std::string get_password() {
  if (auto known = cached_password()) return *known;
  // Held until a password is known, so two first requests agree on one password.
  const auto lock = lock_file(identity_path());
  if (auto known = cached_password()) return *known;
  if (auto stored = stored_password()) {
    remember_password(*stored);
    return *stored;
  }
  const std::string made = new_password();
  // Kept for the run even when it could not be stored, so the password shown to the person is
  // the one that opens the PC.
  if (!save_password(made)) remember_password(made);
  log_line("[ID] la app asignó la contraseña de esta PC (acceso desatendido)");
  return made;
}

bool save_password(std::string_view password) {
  const auto lock = lock_file(identity_path());
  const Identity identity = load_or_create_identity();
  const auto blob = dpapi_transform(password, Protection::protect);
  if (!blob) return false;
  if (!write_identity(identity.id, identity.llave, hex_encode(*blob))) return false;
  remember_password(password);
  return true;
}

Result<std::string> validate_new_password(std::string_view text) {
  const std::string trimmed = trim_space(text);
  const std::size_t chars = char_count(trimmed);
  if (chars < PASSWORD_MIN_CHARS || chars > PASSWORD_MAX_CHARS) {
    return Result<std::string>::fail("La contraseña debe tener de 6 a 32 caracteres.");
  }
  for (const char32_t c : utf8_to_utf32(trimmed)) {
    if (is_unicode_space(c) || is_control_char(c)) {
      return Result<std::string>::fail("La contraseña no puede llevar espacios.");
    }
  }
  return Result<std::string>::ok(trimmed);
}

Result<std::string> set_password(std::string_view text) {
  Result<std::string> valid = validate_new_password(text);
  if (!valid) return valid;
  if (!save_password(*valid.value)) {
    return Result<std::string>::fail("No se pudo guardar la contraseña.");
  }
  log_line("[ID] la persona cambió la contraseña de esta PC");
  return valid;
}

std::string regenerate_password() {
  const auto lock = lock_file(identity_path());
  const std::string made = new_password();
  if (!save_password(made)) remember_password(made);  // as in get_password
  log_line("[ID] se generó otra contraseña para esta PC");
  return made;
}

bool password_matches(std::string_view stored, std::string_view attempt) {
  if (stored.empty()) return false;
  std::string typed(attempt);
  bool generated_form = true;
  for (const char c : stored) generated_form = generated_form && is_upper_alnum(c);
  if (generated_form) {
    typed.clear();
    for (char c : attempt) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (is_upper_alnum(c)) typed += c;
    }
  }
  if (typed.size() != stored.size()) return false;
  // Every byte is looked at, so the time taken says nothing about where the attempt differs.
  unsigned char diff = 0;
  for (std::size_t i = 0; i < stored.size(); ++i) {
    diff |= static_cast<unsigned char>(typed[i] ^ stored[i]);
  }
  return diff == 0;
}

bool check_password(std::string_view attempt) {
  const std::string trimmed = trim_space(attempt);
  if (trimmed.empty()) return false;
  return password_matches(get_password(), trimmed);
}
