#include "main/start_steps.h"

#include "main/app_info.h"
#include "sys/text.h"

std::uint32_t first_port_from(const std::optional<std::string>& vts_port) {
  if (!vts_port) return DEFAULT_PORT;
  std::string_view text = *vts_port;
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.size() > 5) return DEFAULT_PORT;
  std::uint32_t port = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return DEFAULT_PORT;
    port = port * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return port <= 65535 ? port : DEFAULT_PORT;
}

std::shared_ptr<HttpServer> open_listener(std::uint32_t first_port) {
  if (first_port > HIGHEST_FIRST_PORT) return nullptr;
  for (std::uint32_t port = first_port; port < first_port + PORT_ATTEMPTS; ++port) {
    if (auto server = HttpServer::listen(static_cast<std::uint16_t>(port))) return server;
  }
  return nullptr;
}

std::string fill_index_page(std::string_view page, std::string_view token,
                            std::string_view version) {
  return replace_all(replace_all(std::string(page), "__TOKEN__", token), "__VERSION__", version);
}

Json instance_file(std::uint16_t port, std::uint32_t pid, std::string_view version) {
  return Json{{"port", port}, {"pid", pid}, {"version", std::string(version)}};
}

std::string startup_log_text(const StartupFacts& facts) {
  const std::string dot = " \u00B7 ";
  std::string text = std::string(APP_NAME) + " v" + std::string(APP_VERSION) + " en marcha";
  text += dot + facts.url;
  text += dot + "ID " + facts.id;
  text += dot + "servidor " + facts.server;
  text += dot + "admin " + (facts.admin ? "true" : "false");
  text += dot + (facts.portable ? "PORTÁTIL (datos en " + facts.data_folder + ")" : "instalado");
  return text;
}

std::string tray_tooltip(std::string_view formatted_id) {
  return std::string(APP_NAME) + " v" + std::string(APP_VERSION) + " \u00B7 ID " +
         std::string(formatted_id);
}

bool update_check_due(const Json& last_check, double now, std::string_view auto_setting) {
  const double last = last_check.is_number() ? last_check.get<double>() : 0.0;
  return now - last > UPDATE_CHECK_INTERVAL_SECS && auto_setting != "no";
}
