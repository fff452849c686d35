#include "display/resolution.h"

#include <algorithm>

#include "base/json_numbers.h"
#include "base/log.h"
#include "display/resolution_file.h"

namespace {

constexpr std::uint32_t MAX_MODE_INDEX = 2000;

Json failure(const std::string& msg) {
  Json answer = Json::object();
  answer["ok"] = false;
  answer["msg"] = msg;
  return answer;
}

std::optional<std::string> monitor_name_on(Desktop& desktop, std::size_t index) {
  const auto list = desktop.monitors();
  if (index >= list.size()) return std::nullopt;
  return list[index].name;
}

enum class Restore { nothing, restored, failed };

bool is_attached(Desktop& desktop, const std::string& monitor) {
  const auto list = desktop.monitors();
  return std::any_of(list.begin(), list.end(), [&](const MonitorInfo& m) { return m.name == monitor; });
}

// The restore itself. It counts as done when the monitor is back at its stored settings or at
// the saved size, or is no longer attached (a monitor comes back with its stored settings);
// otherwise the file is kept so that the starting mode is not forgotten.
Restore restore_saved_mode(Desktop& desktop) {
  const auto document = read_resolution_file();
  if (!document) return Restore::nothing;
  const std::string name = (*document)["monitor"].get<std::string>();
  const std::int32_t reset = desktop.reset_mode(name);
  bool at_saved_size = false;
  if (const auto saved = saved_starting_mode(*document)) {
    if (const auto now = desktop.current_mode(name)) {
      at_saved_size = now->same_size(*saved) || apply_display_mode(name, *saved, desktop).empty();
    }
  }
  if (reset != 0 && !at_saved_size && is_attached(desktop, name)) {
    log_line("[RESOLUCION] " + name + ": no se pudo regresar la original (" +
             std::to_string(reset) + ")");
    return Restore::failed;
  }
  log_line("[RESOLUCION] " + name + ": se regresó la original (" + (reset == 0 ? "ok" : "a mano") +
           ")");
  remove_file(resolution_file_path());
  return Restore::restored;
}

Json restore_failure(const std::string& monitor) {
  return failure("no se pudo regresar la resolución original de " + monitor);
}

}  // namespace

std::optional<DisplayMode> current_display_mode(const std::string& monitor, Desktop& desktop) {
  return desktop.current_mode(monitor);
}

std::vector<DisplayMode> list_display_modes(const std::string& monitor, Desktop& desktop) {
  std::vector<DisplayMode> modes;
  for (std::uint32_t i = 0; i <= MAX_MODE_INDEX; ++i) {
    const auto listed = desktop.listed_mode(monitor, i);
    if (!listed) break;
    if (listed->bits_per_pixel < 32) continue;
    if (std::find(modes.begin(), modes.end(), listed->mode) == modes.end()) {
      modes.push_back(listed->mode);
    }
  }
  return modes;
}

std::string apply_display_mode(const std::string& monitor, const DisplayMode& mode, Desktop& desktop) {
  const std::int32_t code = desktop.change_mode(monitor, mode);
  if (code == 0) return "";
  return "Windows no aceptó " + std::to_string(mode.w) + "\u00D7" + std::to_string(mode.h) + " (" +
         std::to_string(code) + ")";
}

std::optional<std::uint32_t> resolution_param(const Json& body, const std::string& key) {
  if (!body.is_object()) return std::nullopt;
  const auto it = body.find(key);
  if (it == body.end()) return std::nullopt;
  const auto value = non_negative_whole(*it);
  if (!value) return std::nullopt;
  return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(*value, 320, 16384));
}

Json set_resolution(std::size_t mon, std::optional<std::uint32_t> w, std::optional<std::uint32_t> h,
                    std::optional<ModeSize> fit, Desktop& desktop) {
  const auto name = monitor_name_on(desktop, mon);
  if (!name) return failure("monitor no encontrado");
  const auto current = desktop.current_mode(*name);
  if (!current) return failure("no se pudo leer la resolución");

  // One monitor at a time carries a temporary change: another monitor's goes back first. When
  // it cannot, its saved mode must not be mistaken for this monitor's.
  if (const auto other = read_resolution_file(); other && (*other)["monitor"] != *name) {
    const std::string other_name = (*other)["monitor"].get<std::string>();
    if (restore_saved_mode(desktop) == Restore::failed) return restore_failure(other_name);
  }

  const auto saved = read_resolution_file();
  const DisplayMode starting = (saved ? saved_starting_mode(*saved) : std::nullopt).value_or(*current);

  const auto target = choose_display_mode(list_display_modes(*name, desktop), w, h, fit, starting);
  if (!target) return failure("esa resolución no está disponible en este monitor");

  if (target->same_size(starting)) {
    if (restore_saved_mode(desktop) == Restore::failed) return restore_failure(*name);
    Json answer = Json::object();
    answer["ok"] = true;
    answer["actual"] = display_mode_json(starting);
    answer["original"] = true;
    return answer;
  }

  Json answer = Json::object();
  if (*target == *current) {
    answer["ok"] = true;
    answer["actual"] = display_mode_json(*current);
    return answer;
  }

  // Written before the change, and only by the first change, so the true starting mode survives
  // any number of changes. A failed write does not stop the change.
  if (!saved) (void)write_resolution_file(*name, starting);

  const std::string error = apply_display_mode(*name, *target, desktop);
  if (!error.empty()) {
    // Still at the starting mode: there is nothing to put back.
    if (const auto now = desktop.current_mode(*name); now && *now == starting) {
      remove_file(resolution_file_path());
    }
    return failure(error);
  }
  log_line("[RESOLUCION] " + *name + ": " + display_mode_text(*target) + " (original " +
           display_mode_text(starting) + ")");
  answer["ok"] = true;
  answer["actual"] = display_mode_json(*target);
  return answer;
}

Json resolution_info(std::size_t mon, Desktop& desktop) {
  const auto name = monitor_name_on(desktop, mon);
  if (!name) return failure("monitor no encontrado");
  const auto current = desktop.current_mode(*name);

  Json original = current ? display_mode_json(*current) : Json();
  std::optional<ModeSize> limit;
  if (current) limit = ModeSize{current->w, current->h};
  if (const auto saved = read_resolution_file(); saved && (*saved)["monitor"] == *name) {
    original = saved->value("orig", Json());
    // The starting size bounds the offer: nothing larger than what the monitor had before.
    if (const auto starting = saved_starting_mode(*saved)) limit = ModeSize{starting->w, starting->h};
  }

  Json modes = Json::array();
  for (const auto& m : offered_display_modes(list_display_modes(*name, desktop), limit,
                                             current ? current->hz : 60)) {
    modes.push_back(display_mode_json(m));
  }

  Json answer = Json::object();
  answer["ok"] = true;
  answer["monitor"] = *name;
  answer["actual"] = current ? display_mode_json(*current) : Json();
  answer["original"] = std::move(original);
  answer["cambiada"] = read_resolution_file().has_value();
  answer["modos"] = std::move(modes);
  return answer;
}

bool restore_resolution(Desktop& desktop) { return restore_saved_mode(desktop) == Restore::restored; }
