// The steps of the normal start that need no system call, so they are tested natively.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "sys/json.h"

constexpr double UPDATE_CHECK_INTERVAL_SECS = 86400;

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

// "Vantri Support v<APP_VERSION> en marcha · <url> · ID <id> · servidor <server> · admin <true|false>
// · <instalado | PORTÁTIL (datos en <folder>)>"
std::string startup_log_text(const StartupFacts& facts);

// "Vantri Support v<APP_VERSION> · ID <id>"
std::string tray_tooltip(std::string_view formatted_id);

// More than a day since the last check (a JSON number of seconds since 1970; anything else
// counts as never), and automatic checks not switched off (exactly "no").
bool update_check_due(const Json& last_check, double now, std::string_view auto_setting);
