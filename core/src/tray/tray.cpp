/*
 * Runs a notification-area icon on a thread of its own and follows the app window from a second
 * one. The first tray_start publishes the configuration before either thread begins, so both can
 * rely on it. Other threads reach the icon by posting messages to its hidden window, whose
 * procedure then calls the shell. Balloon texts travel beside the message in a locked slot that
 * holds just the newest. Menu commands run on detached threads, and the watcher and the menu share
 * one flag that decides between the show and the hide entry.
 */
#include "tray.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "appwin/app_window.h"
#include "sys/detached.h"
#include "sys/wide.h"
#include "tray_internal.h"
#include "tray_menu.h"
#include "window_watch.h"

std::atomic<HWND> TRAY_WINDOW{nullptr};
std::atomic<ShellNotifyIcon> TRAY_SHELL_NOTIFY{Shell_NotifyIconW};

namespace {

// Set once by the first tray_start and kept for the life of the process.
std::atomic<const TrayConfig*> TRAY_CONFIG{nullptr};
std::atomic<UINT> TASKBAR_CREATED_MESSAGE{0};
// Whether the tray takes the app window to be shown: chooses the show or the hide entry.
std::atomic<bool> APP_WINDOW_SHOWN{false};

std::mutex PENDING_BALLOON_LOCK;
std::optional<std::pair<std::string, std::string>> PENDING_BALLOON;

constexpr auto WATCH_INTERVAL = std::chrono::seconds(2);

// The field size counts the NUL and must be at least 1. The fitted text has at most units - 1
// units, so the terminator has a place: a 128-unit tip takes 127 units of text.
void copy_to_wide_field(const std::string& text, wchar_t* field, std::size_t units) {
  const std::u16string wide = fit_wide_field(text, units);
  std::memcpy(field, wide.data(), wide.size() * sizeof(wchar_t));
  field[wide.size()] = L'\0';
}

// Window and identifier together name the icon, so adding, changing and deleting all start from
// this record.
NOTIFYICONDATAW icon_record(HWND window) {
  NOTIFYICONDATAW nid{};
  nid.cbSize = sizeof nid;
  nid.hWnd = window;
  nid.uID = TRAY_ICON_ID;
  return nid;
}

void add_tray_icon(HWND window) {
  const TrayConfig& config = *TRAY_CONFIG.load();
  // Loaded once: the icon comes back after every taskbar restart without a new handle.
  static const HICON icon = [&] {
    const std::wstring path = config.icon_path.wstring();
    auto loaded = static_cast<HICON>(
        LoadImageW(nullptr, path.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE | LR_DEFAULTSIZE));
    return loaded ? loaded : LoadIconW(nullptr, IDI_APPLICATION);
  }();
  NOTIFYICONDATAW nid = icon_record(window);
  nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  nid.uCallbackMessage = TRAY_ICON_MESSAGE;
  nid.hIcon = icon;
  copy_to_wide_field(config.tooltip, nid.szTip, TRAY_TIP_UNITS);
  TRAY_SHELL_NOTIFY.load()(NIM_ADD, &nid);
}

// Takes the request out under the lock and calls the shell after releasing it, so tray_notify
// never waits for the shell. Two quick requests post two messages: the first shows the newer text,
// the second finds the slot empty and returns.
void show_pending_balloon(HWND window) {
  std::optional<std::pair<std::string, std::string>> balloon;
  {
    std::lock_guard<std::mutex> lock(PENDING_BALLOON_LOCK);
    balloon.swap(PENDING_BALLOON);
  }
  if (!balloon) return;
  NOTIFYICONDATAW nid = icon_record(window);
  nid.uFlags = NIF_INFO;
  nid.dwInfoFlags = NIIF_INFO;
  copy_to_wide_field(balloon->first, nid.szInfoTitle, TRAY_BALLOON_TITLE_UNITS);
  copy_to_wide_field(balloon->second, nid.szInfo, TRAY_BALLOON_TEXT_UNITS);
  TRAY_SHELL_NOTIFY.load()(NIM_MODIFY, &nid);
}

void toggle_autostart_thread(std::string name, SharedCallback<bool()> enabled,
                             SharedCallback<std::string(bool)> set) {
  tray_notify(name, set(!enabled()));
}

// Every command runs on a thread of its own, so a slow one never freezes the icon; without a
// thread to be had the command is left undone and the icon goes on.
void run_detached(const SharedCallback<void()>& callback) { start_detached(callback); }

// Asks autostart_enabled on the tray thread before the menu opens, so a slow answer holds up the
// other tray messages too. Returns the chosen identifier, or 0 when the menu is dismissed.
UINT track_menu(HWND window, const TrayConfig& config) {
  const auto entries = tray_menu_entries(config.name, config.tooltip, APP_WINDOW_SHOWN.load(),
                                         config.autostart_enabled());
  HMENU menu = CreatePopupMenu();
  for (const TrayMenuEntry& e : entries) {
    if (e.separator()) {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    const UINT flags = MF_STRING | (e.greyed ? MF_GRAYED : 0u) | (e.checked ? MF_CHECKED : 0u);
    AppendMenuW(menu, flags, e.id, to_wide(e.text).c_str());
  }
  POINT at{};
  GetCursorPos(&at);
  // The menu closes when the user clicks elsewhere only if its window is in the foreground.
  SetForegroundWindow(window);
  const UINT chosen = static_cast<UINT>(
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, window, nullptr));
  // The documented companion of SetForegroundWindow: without this empty message the next menu can
  // vanish as soon as it opens.
  PostMessageW(window, WM_NULL, 0, 0);
  DestroyMenu(menu);
  return chosen;
}

void show_menu(HWND window) {
  const TrayConfig& config = *TRAY_CONFIG.load();
  switch (track_menu(window, config)) {
    case TRAY_CMD_SHOW:
      // Set at once, not at the watcher's next look, so a menu opened in between already offers
      // the opposite entry.
      APP_WINDOW_SHOWN = true;
      run_detached(config.on_show);
      break;
    case TRAY_CMD_HIDE:
      APP_WINDOW_SHOWN = false;
      run_detached(config.on_hide);
      break;
    case TRAY_CMD_AUTOSTART:
      start_detached(toggle_autostart_thread, config.name, config.autostart_enabled,
                     config.set_autostart);
      break;
    case TRAY_CMD_QUIT:
      run_detached(config.on_quit);
      break;
    default:
      break;
  }
}

LRESULT CALLBACK tray_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // A failed registration of "TaskbarCreated" gives 0, which must never match WM_NULL.
  if (message == WM_NULL) return DefWindowProcW(window, message, wparam, lparam);
  if (message == TASKBAR_CREATED_MESSAGE.load()) {
    add_tray_icon(window);
    return 0;
  }
  switch (message) {
    case TRAY_BALLOON_MESSAGE:
      show_pending_balloon(window);
      return 0;
    case TRAY_ICON_MESSAGE:
      // The low word carries the mouse message; those not handled here, such as movement, are
      // dropped.
      if (LOWORD(lparam) == WM_RBUTTONUP) {
        show_menu(window);
      } else if (LOWORD(lparam) == WM_LBUTTONDBLCLK) {
        run_detached(TRAY_CONFIG.load()->on_show);
      }
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_CLOSE: {
      // The icon is removed while its window still exists. DestroyWindow then sends WM_DESTROY,
      // which ends the loop in tray_thread.
      NOTIFYICONDATAW nid = icon_record(window);
      TRAY_SHELL_NOTIFY.load()(NIM_DELETE, &nid);
      DestroyWindow(window);
      return 0;
    }
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

void tray_thread() {
  const TrayConfig& config = *TRAY_CONFIG.load();
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  const std::wstring class_name = to_wide(tray_class_name(config.name));
  WNDCLASSW wc{};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = tray_window_proc;
  wc.hInstance = instance;
  wc.lpszClassName = class_name.c_str();
  RegisterClassW(&wc);
  // Registered before the window exists, so its procedure compares against the final value from
  // the start.
  TASKBAR_CREATED_MESSAGE = RegisterWindowMessageW(L"TaskbarCreated");

  // A top-level window without WS_VISIBLE stays hidden yet receives the TaskbarCreated broadcast,
  // which a message-only window would not.
  const HWND window = CreateWindowExW(0, class_name.c_str(), to_wide(config.name).c_str(), 0, 0, 0, 0,
                                      0, nullptr, nullptr, instance, nullptr);
  if (!window) return;
  TRAY_WINDOW = window;
  add_tray_icon(window);

  MSG msg;
  // Compared with 0 because GetMessageW returns -1 on an error, which must end the loop too.
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Sleeps before its first look, so until then the menu offers the show entry unless a command has
// changed the flag. Each look overwrites what a menu choice stored.
void watch_app_window(std::string name, SharedCallback<bool()> is_window_visible) {
  WindowWatch state;
  const auto window_exists = [] { return find_app_window() != nullptr; };
  while (true) {
    std::this_thread::sleep_for(WATCH_INTERVAL);
    const bool visible = is_window_visible();
    APP_WINDOW_SHOWN = visible;
    if (window_watch_step(state, visible, window_exists)) {
      tray_notify(name + " sigue funcionando",
                  "Cerraste la ventana, pero la app sigue en la bandeja. Doble clic en el ícono "
                  "para volver a abrirla o clic derecho → Salir para terminar.");
    }
  }
}

}  // namespace

void tray_start(TrayConfig config) {
  auto* mine = new TrayConfig(std::move(config));  // lives for the rest of the process
  const TrayConfig* none = nullptr;
  // The atomic exchange lets one caller win even when two start at once; a loser frees its copy
  // and starts no thread.
  if (!TRAY_CONFIG.compare_exchange_strong(none, mine)) {
    delete mine;
    return;
  }
  // Without threads the program runs on with no icon, or with no watcher.
  start_detached(tray_thread);
  start_detached(watch_app_window, mine->name, mine->is_window_visible);
}

void tray_notify(const std::string& title, const std::string& text) {
  {
    // The text is stored before the message is posted, so the tray thread finds it on arrival.
    std::lock_guard<std::mutex> lock(PENDING_BALLOON_LOCK);
    PENDING_BALLOON.emplace(title, text);
  }
  if (const HWND window = TRAY_WINDOW.load()) PostMessageW(window, TRAY_BALLOON_MESSAGE, 0, 0);
}

void tray_close() {
  if (const HWND window = TRAY_WINDOW.load()) PostMessageW(window, WM_CLOSE, 0, 0);
}
