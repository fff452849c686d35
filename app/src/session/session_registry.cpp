/*
 * Keeps the table of running support sessions and calls, and acts when one changes. session_update
 * sends a report to register_session or end_sessions by its "activa" flag; ending goes through
 * session_end, which takes the entry out of the map and then writes the history and the log. The
 * maps are read and changed under the registry's mutex, while desktop effects run after it is
 * released, so an effect may query the registry. The query functions take the same lock, so
 * callers must not already hold it.
 */
#include "session/session_registry.h"

#include <algorithm>
#include <cmath>

#include "base/log.h"
#include "session/session_history.h"
#include "sys/clock.h"
#include "sys/json_fields.h"
#include "sys/unicode.h"

namespace {

bool is_host(const SessionEntry& entry) { return entry.rol == "host"; }

// The ASCII digits of the text, in order, at most SESSION_PEER_ID_MAX of them.
std::string peer_id_digits(std::string_view id) {
  std::string digits;
  for (const char c : id) {
    // Other characters are dropped rather than ending the scan: "123 456 789" gives "123456789"
    // and "98-7a" gives "987".
    if (c >= '0' && c <= '9' && digits.size() < SESSION_PEER_ID_MAX) digits += c;
  }
  return digits;
}

// An effect may be unset, as in the registry made by session_registry_init; calling an empty
// std::function would throw.
void run(const std::function<void()>& effect) {
  if (effect) effect();
}

Json ok_reply() { return Json{{"ok", true}}; }

Json register_session(const Json& report, SessionRegistry& registry) {
  const std::string rol = text_field(report, "rol") == "host" ? "host" : "tech";
  std::string key = first_chars(text_field(report, "k"), SESSION_KEY_MAX);
  // Without a key the role serves as one, so a single keyless session of each role can be
  // registered at a time.
  if (key.empty()) key = rol;
  const bool control = rol == "host" && flag_field(report, "control");

  bool control_withdrawn = false;
  {
    std::lock_guard lock(registry.mutex);
    // try_emplace leaves an existing entry alone, so its role and start time stay those of the
    // first report; the remaining fields are overwritten each time.
    auto [it, is_new] = registry.sessions.try_emplace(key);
    SessionEntry& entry = it->second;
    if (is_new) {
      entry.rol = rol;
      // The clock is called with the mutex held, here and in session_end, so it must not call back
      // into the registry.
      entry.desde = registry.now();
    }
    // Read before the overwrite below, since both the log line and the release of held input
    // depend on the change and not on the new value.
    const bool had_control = entry.control;
    // Without control characters, which would break the log and the history lines.
    entry.con = without_control_chars(text_field(report, "con"), SESSION_PEER_NAME_MAX);
    entry.id = peer_id_digits(text_field(report, "id"));
    entry.control = control;
    if (is_new) {
      log_line((is_host(entry) ? "[SESION] Empieza: recibo soporte de "
                               : "[SESION] Empieza: doy soporte a ") +
               entry.con + " " + entry.id);
    } else if (had_control != entry.control) {
      log_line(entry.control ? "[SESION] Control permitido" : "[SESION] Control pausado");
    }
    control_withdrawn = had_control && !entry.control;
  }
  // Keys and buttons the technician held must not stay down once control is withdrawn.
  if (control_withdrawn) run(registry.effects.release_input);
  return ok_reply();
}

Json end_sessions(const Json& report, SessionRegistry& registry) {
  // Cut exactly as in register_session; otherwise a key longer than the limit would never find its
  // entry.
  const std::string key = first_chars(text_field(report, "k"), SESSION_KEY_MAX);
  // No key: the page (re)started or is closing, so nothing it reported before still runs.
  const std::vector<std::string> keys = key.empty() ? session_keys(registry)
                                                    : std::vector<std::string>{key};
  bool ended_host = false;
  for (const std::string& k : keys) {
    const auto ended = session_end(k, registry);
    if (ended && is_host(*ended)) ended_host = true;
  }
  // Ending technician sessions alone, or a key that is not registered, leaves the desktop as it
  // is.
  if (!ended_host) return ok_reply();

  bool host_remains = false;
  {
    // Looked up afresh after the removals: a host session under another key, or one registered
    // meanwhile, still needs the display mode and capture window.
    std::lock_guard lock(registry.mutex);
    host_remains = std::any_of(registry.sessions.begin(), registry.sessions.end(),
                               [](const auto& item) { return is_host(item.second); });
  }
  if (!host_remains) {
    run(registry.effects.release_input);
    run(registry.effects.restore_display);
    run(registry.effects.close_capture);
  }
  return ok_reply();
}

}  // namespace

SessionRegistry& session_registry_init() {
  static SessionRegistry* const registry = [] {
    auto* r = new SessionRegistry;
    r->now = unix_now_secs;
    return r;
  }();
  return *registry;
}

Json session_update(const Json& report, SessionRegistry& registry) {
  // Only a literal true registers. A missing flag or the text "true" counts as an end, and with no
  // key that ends every session.
  return flag_field(report, "activa") ? register_session(report, registry)
                                      : end_sessions(report, registry);
}

Json call_update(const Json& report, SessionRegistry& registry) {
  // k names the call whenever it is text, the empty text included; only without it does tipo.
  std::string key = "grupo";
  if (report.is_object()) {
    const auto k = report.find("k");
    const auto tipo = report.find("tipo");
    if (k != report.end() && k->is_string()) {
      key = k->get<std::string>();
    } else if (tipo != report.end() && tipo->is_string()) {
      key = tipo->get<std::string>();
    }
  }
  key = first_chars(key, SESSION_KEY_MAX);

  std::lock_guard lock(registry.mutex);
  if (flag_field(report, "activa")) {
    const std::string name = first_chars(text_field(report, "con"), SESSION_PEER_NAME_MAX);
    // The second member is true only for an insertion, so a repeated report updates the name
    // without logging another start.
    const bool is_new = registry.calls.insert_or_assign(key, name).second;
    // The key is logged without control characters: a line break must not forge log entries.
    if (is_new) log_line("[LLAMADA] empieza " + without_control_chars(key));
  } else if (registry.calls.erase(key) > 0) {
    log_line("[LLAMADA] termina " + without_control_chars(key));
  }
  return ok_reply();
}

std::optional<SessionEntry> session_end(const std::string& key, SessionRegistry& registry) {
  SessionEntry entry;
  double now = 0;
  {
    std::lock_guard lock(registry.mutex);
    const auto it = registry.sessions.find(key);
    if (it == registry.sessions.end()) return std::nullopt;
    entry = std::move(it->second);
    // Finding and erasing under one lock means that of two requests ending the same key, one gets
    // the entry and the other nullopt, so the history receives a single line.
    registry.sessions.erase(it);
    now = registry.now();
  }
  // 41.5 s becomes 42 and 41.49 s becomes 41. A clock that went back gives 0, and so does a NaN
  // difference, because max keeps its first argument when the comparison is false.
  const double seconds = std::round(std::max(0.0, now - entry.desde));
  append_session_history(session_history_line(entry, local_time_text(), seconds));
  log_line(std::string("[SESION] Termina (") + (is_host(entry) ? "recibí soporte" : "di soporte") +
           ") con " + entry.con + " " + entry.id + " · " +
           std::to_string(static_cast<long long>(seconds)) + " s");
  return entry;
}

// Returns copies so that end_sessions can walk them while session_end locks the registry and
// erases entries.
std::vector<std::string> session_keys(SessionRegistry& registry) {
  std::lock_guard lock(registry.mutex);
  std::vector<std::string> keys;
  keys.reserve(registry.sessions.size());
  for (const auto& item : registry.sessions) keys.push_back(item.first);
  return keys;
}

std::size_t session_count(SessionRegistry& registry) {
  std::lock_guard lock(registry.mutex);
  return registry.sessions.size();
}

bool has_control_permission(SessionRegistry& registry) {
  std::lock_guard lock(registry.mutex);
  return std::any_of(registry.sessions.begin(), registry.sessions.end(), [](const auto& item) {
    return is_host(item.second) && item.second.control;
  });
}

std::vector<std::string> busy_activities(SessionRegistry& registry) {
  std::lock_guard lock(registry.mutex);
  std::vector<std::string> busy;
  const std::size_t n = registry.sessions.size(), m = registry.calls.size();
  if (n == 1) busy.push_back("la sesión de soporte");
  if (n > 1) busy.push_back(std::to_string(n) + " sesiones de soporte");
  if (m == 1) busy.push_back("la llamada");
  if (m > 1) busy.push_back(std::to_string(m) + " llamadas");
  return busy;
}

Json session_summary(SessionRegistry& registry) {
  std::lock_guard lock(registry.mutex);
  // Holds the start time apart from the JSON, where it may already have been replaced by null and
  // could not be sorted on.
  struct Item {
    double desde;
    Json json;
  };
  std::vector<Item> items;
  // Points into the map, so it is valid only while the lock is held, which lasts until the summary
  // is built.
  const SessionEntry* host = nullptr;
  for (const auto& [key, entry] : registry.sessions) {
    Json item = Json::object();
    item["k"] = key;
    item["rol"] = entry.rol;
    item["con"] = entry.con;
    item["id"] = entry.id;
    item["control"] = entry.control;
    // JSON has no NaN or infinity, hence null.
    item["desde"] = std::isfinite(entry.desde) ? Json(entry.desde) : Json(nullptr);
    items.push_back({entry.desde, std::move(item)});
    if (is_host(entry)) host = &entry;
  }
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    // strong_order ranks NaN too, whereas a plain "<" would break the consistent ordering that
    // stable_sort requires.
    return std::strong_order(a.desde, b.desde) < 0;
  });
  Json lista = Json::array();
  for (Item& item : items) lista.push_back(std::move(item.json));

  Json summary = Json::object();
  summary["activa"] = !registry.sessions.empty();
  // A host session takes precedence over technician ones; "tech" appears only when there is no
  // host, and the empty text when nothing is registered.
  summary["rol"] = host ? "host" : registry.sessions.empty() ? "" : "tech";
  summary["control"] = host ? host->control : false;
  summary["con"] = host ? host->con : "";
  summary["lista"] = std::move(lista);
  summary["llamadas"] = registry.calls.size();
  return summary;
}

bool call_active(SessionRegistry& registry) {
  std::lock_guard lock(registry.mutex);
  return !registry.calls.empty();
}
