// The normal start: everything the running program needs, in a fixed order; then the main
// thread sleeps for the life of the process, which ends only through the orderly exit.
#include <windows.h>
#include <shlobj.h>

#include <chrono>
#include <memory>
#include <thread>

#include "api/routes.h"
#include "app_window/open_app_window.h"
#include "app_window/show_hide.h"
#include "base/app_info.h"
#include "base/identity.h"
#include "base/log.h"
#include "base/random.h"
#include "base/settings.h"
#include "display/resolution.h"
#include "embedded_files.h"
#include "http/listen_ports.h"
#include "http/request_loop.h"
#include "http/server_state.h"
#include "main/elevation.h"
#include "main/exit.h"
#include "main/modes.h"
#include "main/single_instance.h"
#include "main/start_steps.h"
#include "session/session_effects.h"
#include "sys/autostart.h"
#include "sys/clock.h"
#include "sys/detached.h"
#include "sys/file_io.h"
#include "sys/folders.h"
#include "sys/hex.h"
#include "sys/json_file.h"
#include "sys/shell.h"
#include "tray/tray.h"
#include "update/update_state.h"
#include "update/update_status.h"

namespace {

// Deletes the executable that an in-app update set aside.
void start_old_exe_cleanup() {
  const fs::path exe = exe_path();
  if (exe.empty()) return;
  fs::path old_exe = exe;
  old_exe.replace_extension("old.exe");
  start_detached(old_exe_cleanup, old_exe);
}

void declare_dpi_awareness() {
  // Looked up at run time: systems before Windows 10 1703 lack the call.
  using SetContext = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
  const auto set_context = reinterpret_cast<SetContext>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetProcessDpiAwarenessContext")));
  if (set_context) set_context(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
}

// 16 random bytes as 32 lower-case hexadecimal characters.
std::string new_token() { return hex_encode(random_bytes(16)); }

// The first free port of VTS_PORT (else 8800) and the 19 after it; without one the program
// cannot serve its page, says so and ends.
std::shared_ptr<HttpServer> listen_or_end() {
  auto server = open_listener(first_port_from(get_env("VTS_PORT")));
  if (server) return server;
  message_box("No se pudo abrir el servidor local de Vantri Support (puertos ocupados).",
              std::string(APP_NAME));
  end_process(0);
}

// The tray and the shortcuts take the program's icon from the data folder. A file already there
// is kept as it is, even when it differs.
void write_icon_file() {
  const fs::path icon = data_dir() / "vantrisupport.ico";
  std::error_code error;
  if (fs::is_regular_file(icon, error)) return;
  write_file(icon, APP_ICON);
}

void log_startup(const Identity& identity) {
  StartupFacts facts;
  facts.url = APP_URL.get();
  facts.id = format_id(identity.id);
  facts.server = server_url();
  facts.admin = IsUserAnAdmin() != FALSE;
  facts.portable = PORTABLE;
  facts.data_folder = path_to_utf8(data_dir());
  log_line(startup_log_text(facts));
}

// The updater's state, and its automatic check when a day has passed since the last one.
void start_update_state() {
  if (!UPDATE_STATE.load()) UPDATE_STATE.store(update_state_init(exit_app_close_window));
  const std::shared_ptr<UpdateState> state = UPDATE_STATE.load();
  Json last_check;
  {
    std::lock_guard lock(state->progress_mutex);
    last_check = state->progress.last_check;
  }
  const std::string auto_check = settings_get(settings_load(), "general", "buscar_actualizaciones");
  if (update_check_due(last_check, unix_now_secs(), auto_check)) {
    start_detached(delayed_update_check_thread, state);
  }
}

// The tray's start-with-Windows entry: switches it and gives the text its balloon shows.
std::string set_autostart_for_tray(bool on) {
  const Json result = autostart_set(on);
  const auto msg = result.find("msg");
  return msg != result.end() && msg->is_string() ? msg->get<std::string>() : std::string();
}

void start_tray(const Identity& identity, bool at_logon) {
  TrayConfig config;
  config.name = std::string(APP_NAME);
  config.tooltip = tray_tooltip(format_id(identity.id));
  config.icon_path = data_dir() / "vantrisupport.ico";
  config.on_show = open_app_window;
  config.on_hide = hide_app_window;
  config.is_window_visible = is_app_window_visible;
  config.autostart_enabled = autostart_enabled;
  config.set_autostart = set_autostart_for_tray;
  config.on_quit = exit_app_close_window;
  tray_start(std::move(config));
  if (at_logon) return;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  tray_notify("Vantri Support está en la bandeja",
              "Con la ventana abierta (o minimizada) puedes recibir soporte. Clic derecho en el "
              "ícono para salir.");
}

}  // namespace

void run_normal_start(const Args& args) {
  start_old_exe_cleanup();
  declare_dpi_awareness();
  APP_TITLE.set(APP_NAME);
  const bool at_logon = has_option(args, "--startup");

  check_single_instance(args);
  restart_elevated_if_needed(args);

  create_folders(data_dir());
  settings_load();  // only so that the settings file exists
  const Identity identity = load_or_create_identity();
  restore_resolution();
  write_icon_file();

  const std::string token = new_token();
  ExitCallback on_exit = exit_app_keep_window;

  const std::shared_ptr<HttpServer> server = listen_or_end();
  const std::uint16_t port = server->port();
  auto state = std::make_shared<const ServerState>(ServerState{
      token, fill_index_page(INDEX_HTML, token, APP_VERSION), std::move(on_exit), port,
      program_routes()});
  // The registry's effects are in place before any request can end a session.
  SESSION_REGISTRY.effects = desktop_session_effects();
  if (!start_detached(http_accept_loop, server, SharedServerState(state))) {
    log_line("No se pudo iniciar el servidor local.");
  }

  APP_URL.set("http://127.0.0.1:" + std::to_string(port) + "/");
  write_json_atomic(data_dir() / "instancia.json",
                    instance_file(port, GetCurrentProcessId(), APP_VERSION));
  log_startup(identity);

  start_update_state();
  if (!has_option(args, "--no-window")) {
    start_detached(at_logon ? open_app_window_hidden : open_app_window);
  }
  if (!has_option(args, "--no-tray")) start_tray(identity, at_logon);

  // The main thread has no work of its own once the program is up.
  while (true) std::this_thread::sleep_for(std::chrono::hours(1));
}
