#include "main/single_instance.h"

#include "base/app_info.h"
#include "base/json_numbers.h"
#include "sys/folders.h"
#include "sys/json_file.h"

namespace {

// A member of the instance file; null when the file is not an object or lacks it.
Json member(const std::optional<Json>& file, const char* key) {
  if (!file || !file->is_object()) return Json();
  const auto it = file->find(key);
  return it == file->end() ? Json() : *it;
}

}  // namespace

bool instance_file_names(const std::optional<Json>& file, std::uint32_t pid) {
  const auto recorded = non_negative_whole(member(file, "pid"));
  return recorded && *recorded == pid;
}

void remove_instance_file_of(std::uint32_t pid) {
  const fs::path file = data_dir() / "instancia.json";
  if (instance_file_names(read_json_file(file), pid)) (void)remove_file(file);
}

std::string other_version_notice(std::string_view running, std::string_view mine) {
  return "Ya hay un Vantri Support abierto (v" + std::string(running) + ") y esta es la v" +
         std::string(mine) +
         ".\n\nCiérralo desde su ícono en la bandeja (clic derecho → Salir) y vuelve a abrir "
         "Vantri Support.";
}

bool hand_over_to_running_copy(const Args& args, const std::optional<Json>& instance,
                               const RunningCopyCalls& calls) {
  const auto recorded_port = non_negative_whole(member(instance, "port"));
  if (!recorded_port) return false;
  const auto port = static_cast<std::uint16_t>(*recorded_port & 0xFFFF);

  const std::optional<std::string> answer = calls.http_get(port, "/api/version");
  if (!answer || answer->find(APP_ID) == std::string::npos) return false;

  // A copy runs. The logon task's start simply leaves it to that copy.
  if (has_option(args, "--startup")) return true;

  // The version the running copy recorded, not whatever its answer says.
  const Json version = member(instance, "version");
  if (version.is_string() && version.get<std::string>() != APP_VERSION) {
    calls.tell_user(other_version_notice(version.get<std::string>(), APP_VERSION));
  }
  if (!calls.http_get(port, "/api/show")) {
    // The copy could not be asked to show itself: this process opens its page instead.
    calls.open_page("http://127.0.0.1:" + std::to_string(port) + "/");
  }
  return true;
}
