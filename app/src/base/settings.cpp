#include "base/settings.h"

#include "sys/file_lock.h"
#include "sys/folders.h"
#include "sys/json_file.h"
#include "sys/unicode.h"

namespace {

std::string with_crlf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// The first copy of the file is the template, written in place in one write. Failures are
// ignored: readers then fall back on the template's defaults. The caller holds the file's lock.
void create_when_missing(const fs::path& path) {
  if (file_size_of(path)) return;
  create_folders(path.parent_path());
  write_file(path, with_crlf(SETTINGS_TEMPLATE));
}

std::string without_trailing_slashes(std::string text) {
  while (!text.empty() && text.back() == '/') text.pop_back();
  return text;
}

}  // namespace

fs::path settings_path() { return data_dir() / "vantrisupport.ini"; }

Settings settings_load() {
  const fs::path path = settings_path();
  const auto lock = lock_file(path);
  create_when_missing(path);
  Settings settings = parse_ini(SETTINGS_TEMPLATE);
  if (const auto bytes = read_file(path)) {
    for (auto& [pair, value] : parse_ini(settings_file_text(*bytes))) settings[pair] = value;
  }
  return settings;
}

std::string settings_get(const Settings& settings, std::string_view section, std::string_view key) {
  const auto it = settings.find({std::string(section), std::string(key)});
  return it == settings.end() ? std::string() : it->second;
}

IoStatus settings_set(std::string_view section, std::string_view key, std::string_view value) {
  const fs::path path = settings_path();
  // Over the whole read, edit and replace: a change made by another request thread meanwhile
  // would otherwise be lost.
  const auto lock = lock_file(path);
  (void)settings_load();
  IoStatus read_status;
  std::string text;
  if (const auto bytes = read_file(path, &read_status)) {
    text = settings_file_text(*bytes);
  } else if (file_size_of(path)) {
    // The file is there but cannot be read just now: writing the template over it would throw
    // away the user's settings.
    return read_status;
  } else {
    text = SETTINGS_TEMPLATE;
  }
  fs::path tmp = path;
  tmp += ".tmp";
  return replace_file_contents(path, settings_text_with(text, section, key, value), tmp);
}

std::string server_url() {
  if (const auto env = get_env("VTS_SERVER"); env && env->substr(0, 4) == "http") {
    return without_trailing_slashes(*env);
  }
  const std::string setting = trim_space(settings_get(settings_load(), "general", "servidor"));
  if (valid_server_url(setting)) return without_trailing_slashes(setting);
  return std::string(DEFAULT_SERVER_URL);
}

std::string display_name() {
  const std::string name = trim_space(settings_get(settings_load(), "general", "nombre"));
  if (!name.empty()) return first_chars(name, DISPLAY_NAME_MAX);
  std::optional<std::string> host = get_env("COMPUTERNAME");
  if (!host) host = get_env("HOSTNAME");
  return first_chars(host.value_or("PC"), DISPLAY_NAME_MAX);
}
