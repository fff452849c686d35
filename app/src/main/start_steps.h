// The steps of the normal start that need no system call, so they are tested natively.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "http/http_server.h"
#include "sys/json.h"

constexpr std::uint32_t DEFAULT_PORT = 8800;
constexpr std::uint32_t PORT_ATTEMPTS = 20;
// So the last port tried is at most 65534.
constexpr std::uint32_t HIGHEST_FIRST_PORT = 65515;
constexpr double UPDATE_CHECK_INTERVAL_SECS = 86400;

// VTS_PORT when it is decimal digits (an optional leading "+") from 0 to 65535, else
// DEFAULT_PORT. 0 asks the system for any free port.
std::uint32_t first_port_from(const std::optional<std::string>& vts_port);

// Ports first, first+1, ... first+19 on 127.0.0.1; the first that opens. Nothing when all
// fail, or at once when the first port is above HIGHEST_FIRST_PORT.
std::shared_ptr<HttpServer> open_listener(std::uint32_t first_port);

// The index page with every "__TOKEN__" and then every "__VERSION__" replaced.
std::string fill_index_page(std::string_view page, std::string_view token,
                            std::string_view version);

// The content of instancia.json: {"port", "pid", "version"}.
Json instance_file(std::uint16_t port, std::uint32_t pid, std::string_view version);

struct StartupFacts {
  std::string url;         // the page address
  std::string id;          // the PC's ID in three groups
  std::string server;      // the signalling server's address
  bool admin = false;
  bool portable = false;
  std::string data_folder;
};

// "Vantri Support v0.4.3 en marcha · <url> · ID <id> · servidor <server> · admin <true|false>
// · <instalado | PORTÁTIL (datos en <folder>)>"
std::string startup_log_text(const StartupFacts& facts);

// "Vantri Support v0.4.3 · ID <id>"
std::string tray_tooltip(std::string_view formatted_id);

// More than a day since the last check (a JSON number of seconds since 1970; anything else
// counts as never), and automatic checks not switched off (exactly "no").
bool update_check_due(const Json& last_check, double now, std::string_view auto_setting);
