// The tray, driven as a user drives it: its window's messages, the pop-up menu chosen with the
// mouse. The tray exists once per process, so these tests run in order in a process of their
// own, against one tray and one app window (a browser stand-in).
#include "tray/tray.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "appwin/app_window.h"
#include "appwin/browsers.h"
#include "sys/wide.h"
#include "test_support/browser_standin.h"
#include "test_support/synthetic_click.h"
#include "tray/tray_internal.h"

namespace {

// What reached the notification area.
struct IconCall {
  DWORD message;
  NOTIFYICONDATAW data;
  BOOL result;
};
std::mutex CALLS_LOCK;
std::vector<IconCall> CALLS;

BOOL WINAPI recording_notify(DWORD message, PNOTIFYICONDATAW data) {
  const BOOL result = Shell_NotifyIconW(message, data);
  std::lock_guard<std::mutex> lock(CALLS_LOCK);
  CALLS.push_back({message, *data, result});
  return result;
}

std::vector<IconCall> calls() {
  std::lock_guard<std::mutex> lock(CALLS_LOCK);
  return CALLS;
}

std::vector<IconCall> calls_of(DWORD message, UINT flags) {
  std::vector<IconCall> out;
  for (const IconCall& c : calls()) {
    if (c.message == message && c.data.uFlags == flags) out.push_back(c);
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> balloons() {
  std::vector<std::pair<std::string, std::string>> out;
  for (const IconCall& c : calls_of(NIM_MODIFY, NIF_INFO)) {
    EXPECT_EQ(c.data.dwInfoFlags, static_cast<DWORD>(NIIF_INFO));
    out.emplace_back(from_wide(c.data.szInfoTitle), from_wide(c.data.szInfo));
  }
  return out;
}

// Whether the notification area holds the tray's icon: only an existing icon can be modified.
bool icon_present() {
  NOTIFYICONDATAW nid{};
  nid.cbSize = sizeof nid;
  nid.hWnd = TRAY_WINDOW.load();
  nid.uID = TRAY_ICON_ID;
  return Shell_NotifyIconW(NIM_MODIFY, &nid);
}

// The program's side of the tray: an app window (the stand-in) shown and hidden for real.
std::atomic<int> SHOWS{0}, HIDES{0}, QUITS{0}, VISIBILITY_CHECKS{0};
std::atomic<bool> AUTOSTART{false};
std::vector<bool> AUTOSTART_REQUESTS;  // written by the toggle thread, read after it has shown its balloon

// A gate in the callback that runs on the tray thread: closed, it holds the tray thread.
std::mutex GATE_LOCK;
std::condition_variable GATE_CHANGED;
bool GATE_CLOSED = false, GATE_REACHED = false;

TrayConfig test_config(const std::string& name) {
  TrayConfig c;
  c.name = name;
  c.tooltip = name + " v0.4.3 · ID 123 456 789";
  c.icon_path = "C:\\no\\such\\icon.ico";
  // Counted once done: under Wine, showing or hiding another process's window can take a
  // while to return.
  c.on_show = [] {
    ShowWindow(find_app_window(), SW_SHOW);
    ++SHOWS;
  };
  c.on_hide = [] {
    ShowWindow(find_app_window(), SW_HIDE);
    ++HIDES;
  };
  c.is_window_visible = [] {
    const HWND w = find_app_window();
    const bool visible = w && IsWindowVisible(w) && !IsIconic(w);
    ++VISIBILITY_CHECKS;
    return visible;
  };
  c.autostart_enabled = [] {
    std::unique_lock<std::mutex> lock(GATE_LOCK);
    GATE_REACHED = true;
    GATE_CHANGED.notify_all();
    GATE_CHANGED.wait(lock, [] { return !GATE_CLOSED; });
    return AUTOSTART.load();
  };
  c.set_autostart = [](bool on) {
    AUTOSTART_REQUESTS.push_back(on);
    AUTOSTART = on;
    return std::string(on ? "Activado" : "Desactivado");
  };
  c.on_quit = [] { ++QUITS; };
  return c;
}

void send_input(INPUT input) { SendInput(1, &input, sizeof input); }


void press_escape() {
  INPUT key{};
  key.type = INPUT_KEYBOARD;
  key.ki.wVk = VK_ESCAPE;
  send_input(key);
  key.ki.dwFlags = KEYEVENTF_KEYUP;
  send_input(key);
}

HWND open_popup() {
  HWND popup = nullptr;
  wait_until([&] {
    popup = FindWindowW(L"#32768", nullptr);
    return popup && IsWindowVisible(popup);
  });
  return popup;
}

bool popup_closed() {
  return wait_until([] {
    const HWND popup = FindWindowW(L"#32768", nullptr);
    return !popup || !IsWindowVisible(popup);
  });
}

struct ShownMenu {
  HMENU menu = nullptr;
  std::vector<std::string> entries;  // "id text", with " [grey]" and " [check]"
};

// Right-clicks the icon and reads the menu that opens.
ShownMenu right_click() {
  PostMessageW(TRAY_WINDOW.load(), TRAY_ICON_MESSAGE, TRAY_ICON_ID, WM_RBUTTONUP);
  ShownMenu shown;
  const HWND popup = open_popup();
  if (!popup) return shown;
  shown.menu = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
  for (int i = 0; i < GetMenuItemCount(shown.menu); ++i) {
    const UINT state = GetMenuState(shown.menu, i, MF_BYPOSITION);
    if (state & MF_SEPARATOR) {
      shown.entries.push_back("---");
      continue;
    }
    wchar_t text[128] = {};
    GetMenuStringW(shown.menu, i, text, 128, MF_BYPOSITION);
    std::string e = std::to_string(GetMenuItemID(shown.menu, i)) + " " + from_wide(text);
    if (state & MF_GRAYED) e += " [grey]";
    if (state & MF_CHECKED) e += " [check]";
    shown.entries.push_back(e);
  }
  return shown;
}

// Clicks the entry with that identifier.
void choose(const ShownMenu& shown, UINT id) {
  for (int i = 0; i < GetMenuItemCount(shown.menu); ++i) {
    if (GetMenuItemID(shown.menu, i) != id) continue;
    RECT r{};
    GetMenuItemRect(nullptr, shown.menu, i, &r);
    click_at({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    ASSERT_TRUE(popup_closed());
    return;
  }
  ADD_FAILURE() << "no menu entry " << id;
}

const std::string TITLE_ENTRY = "1 Vantri Support v0.4.3 · ID 123 456 789 [grey]";

// The browser stand-in with the app window, for the whole process.
BrowserStandin* BROWSERS = nullptr;

class TrayEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    BROWSERS = new BrowserStandin;
    APP_TITLE.set("Vantri Support");
    const fs::path chrome = BROWSERS->install(BrowserStandin::ProgramFiles, "Google\\Chrome\\Application", "chrome.exe");
    BROWSERS->reply("normal");
    BROWSERS->start(chrome, {"--user-data-dir=" + path_to_utf8(browser_profile_dir("chrome.exe"))});
    ASSERT_TRUE(wait_until([] { return find_app_window() != nullptr; }));
    TRAY_SHELL_NOTIFY = recording_notify;
  }
  void TearDown() override { delete BROWSERS; }
};

const auto* const ENVIRONMENT = ::testing::AddGlobalTestEnvironment(new TrayEnvironment);

}  // namespace

TEST(Tray, ABalloonAskedForBeforeTheTrayExistsWaits) {
  tray_notify("Antes", "pedido antes de la bandeja");
  EXPECT_TRUE(calls().empty());
}

TEST(Tray, StartAddsTheIconToAHiddenWindowOfItsOwn) {
  tray_start(test_config("Vantri Support"));
  ASSERT_TRUE(wait_until([] { return !calls_of(NIM_ADD, NIF_MESSAGE | NIF_ICON | NIF_TIP).empty(); }));
  const IconCall add = calls_of(NIM_ADD, NIF_MESSAGE | NIF_ICON | NIF_TIP)[0];
  EXPECT_TRUE(add.result);
  EXPECT_EQ(add.data.hWnd, TRAY_WINDOW.load());
  EXPECT_EQ(add.data.uID, 1u);
  EXPECT_EQ(add.data.uCallbackMessage, static_cast<UINT>(WM_APP + 1));
  EXPECT_EQ(from_wide(add.data.szTip), "Vantri Support v0.4.3 · ID 123 456 789");
  EXPECT_EQ(add.data.hIcon, LoadIconW(nullptr, IDI_APPLICATION));  // the icon file is missing
  EXPECT_TRUE(icon_present());

  EXPECT_EQ(FindWindowW(L"VantriSupportTray", L"Vantri Support"), TRAY_WINDOW.load());
  EXPECT_FALSE(IsWindowVisible(TRAY_WINDOW.load()));
  EXPECT_TRUE(balloons().empty());  // the early request waits for the next one
}

TEST(Tray, ASecondStartChangesNothing) {
  tray_start(test_config("Otra"));
  Sleep(300);
  EXPECT_EQ(FindWindowW(L"OtraTray", nullptr), nullptr);
  EXPECT_EQ(calls_of(NIM_ADD, NIF_MESSAGE | NIF_ICON | NIF_TIP).size(), 1u);
}

TEST(Tray, ABalloonShowsTheLatestRequestCutToItsFields) {
  tray_notify(std::string(100, 'T'), std::string(300, 'x'));
  ASSERT_TRUE(wait_until([] { return balloons().size() == 1; }));
  EXPECT_EQ(balloons()[0], std::make_pair(std::string(63, 'T'), std::string(255, 'x')));
}

TEST(Tray, TwoRequestsBeforeTheTrayLooksShowOnlyTheSecond) {
  // Hold the tray thread in the menu's start-with-Windows question, ask twice, let it go.
  {
    std::lock_guard<std::mutex> lock(GATE_LOCK);
    GATE_CLOSED = true;
    GATE_REACHED = false;
  }
  PostMessageW(TRAY_WINDOW.load(), TRAY_ICON_MESSAGE, TRAY_ICON_ID, WM_RBUTTONUP);
  {
    std::unique_lock<std::mutex> lock(GATE_LOCK);
    ASSERT_TRUE(GATE_CHANGED.wait_for(lock, std::chrono::seconds(10), [] { return GATE_REACHED; }));
  }
  const size_t before = balloons().size();
  tray_notify("Primero", "uno");
  tray_notify("Segundo", "dos");
  {
    std::lock_guard<std::mutex> lock(GATE_LOCK);
    GATE_CLOSED = false;
  }
  GATE_CHANGED.notify_all();
  ASSERT_TRUE(open_popup());
  press_escape();
  ASSERT_TRUE(popup_closed());
  ASSERT_TRUE(wait_until([&] { return balloons().size() > before; }));
  Sleep(300);
  const auto shown = balloons();
  ASSERT_EQ(shown.size(), before + 1);
  EXPECT_EQ(shown.back(), std::make_pair(std::string("Segundo"), std::string("dos")));
}

// Waits for the watcher's next look at the app window, which sets what the menu offers.
void wait_for_the_watcher() {
  const int checks = VISIBILITY_CHECKS;
  ASSERT_TRUE(wait_until([&] { return VISIBILITY_CHECKS > checks; }, std::chrono::seconds(10)));
  Sleep(100);  // the watcher stores the answer right after the callback returns
}

TEST(Tray, TheMenuOffersHideOrShowAndRunsEachCommandOffTheTrayThread) {
  wait_for_the_watcher();  // it found the app window visible; the next look is 2 s away
  ShownMenu menu = right_click();
  EXPECT_EQ(menu.entries, (std::vector<std::string>{TITLE_ENTRY, "---", "3 Ocultar la ventana",
                                                    "5 Abrir al iniciar Windows", "---",
                                                    "9 Salir de Vantri Support"}));
  choose(menu, 3);
  // At once, before the watcher's next look: the show entry.
  menu = right_click();
  ASSERT_EQ(menu.entries.size(), 6u);
  EXPECT_EQ(menu.entries[2], "2 Mostrar Vantri Support");
  choose(menu, 2);
  ASSERT_TRUE(wait_until([] { return HIDES == 1 && SHOWS == 1; }));
  EXPECT_TRUE(IsWindowVisible(find_app_window()));

  wait_for_the_watcher();
  menu = right_click();
  ASSERT_EQ(menu.entries.size(), 6u);
  EXPECT_EQ(menu.entries[2], "3 Ocultar la ventana");
  EXPECT_EQ(menu.entries[3], "5 Abrir al iniciar Windows");
  const size_t before = balloons().size();
  choose(menu, 5);
  ASSERT_TRUE(wait_until([&] { return balloons().size() == before + 1; }));
  EXPECT_EQ(balloons().back(), std::make_pair(std::string("Vantri Support"), std::string("Activado")));
  EXPECT_EQ(AUTOSTART_REQUESTS, std::vector<bool>{true});

  menu = right_click();
  ASSERT_EQ(menu.entries.size(), 6u);
  EXPECT_EQ(menu.entries[3], "5 Abrir al iniciar Windows [check]");
  choose(menu, 9);
  ASSERT_TRUE(wait_until([] { return QUITS == 1; }));
  EXPECT_EQ(SHOWS, 1);
  EXPECT_EQ(HIDES, 1);
}

TEST(Tray, ADoubleClickShowsTheWindow) {
  ShowWindowAsync(find_app_window(), SW_HIDE);
  ASSERT_TRUE(wait_until([] { return !IsWindowVisible(find_app_window()); }));
  PostMessageW(TRAY_WINDOW.load(), TRAY_ICON_MESSAGE, TRAY_ICON_ID, WM_LBUTTONDBLCLK);
  ASSERT_TRUE(wait_until([] { return SHOWS == 2; }));
  EXPECT_TRUE(wait_until([] { return IsWindowVisible(find_app_window()); }));
  PostMessageW(TRAY_WINDOW.load(), TRAY_ICON_MESSAGE, TRAY_ICON_ID, WM_MOUSEMOVE);  // nothing
  Sleep(200);
  EXPECT_EQ(SHOWS, 2);
}

TEST(Tray, TheIconComesBackWhenTheTaskbarIsCreatedAgain) {
  NOTIFYICONDATAW nid{};
  nid.cbSize = sizeof nid;
  nid.hWnd = TRAY_WINDOW.load();
  nid.uID = TRAY_ICON_ID;
  ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &nid));  // as a restarted taskbar has lost it
  EXPECT_FALSE(icon_present());
  PostMessageW(TRAY_WINDOW.load(), RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
  ASSERT_TRUE(wait_until([] { return calls_of(NIM_ADD, NIF_MESSAGE | NIF_ICON | NIF_TIP).size() == 2; }));
  EXPECT_TRUE(icon_present());
}

TEST(Tray, ClosingTheAppWindowBringsOneBalloon) {
  const size_t before = balloons().size();
  PostMessageW(find_app_window(), WM_CLOSE, 0, 0);
  ASSERT_TRUE(wait_until([&] { return balloons().size() == before + 1; }, std::chrono::seconds(10)));
  EXPECT_EQ(balloons().back(),
            std::make_pair(std::string("Vantri Support sigue funcionando"),
                           std::string("Cerraste la ventana, pero la app sigue en la bandeja. Doble clic en el "
                                       "ícono para volver a abrirla o clic derecho → Salir para terminar.")));
  const int checks = VISIBILITY_CHECKS;
  ASSERT_TRUE(wait_until([&] { return VISIBILITY_CHECKS > checks + 1; }, std::chrono::seconds(10)));
  EXPECT_EQ(balloons().size(), before + 1);
}

TEST(Tray, CloseRemovesTheIconAndEndsTheTray) {
  const HWND window = TRAY_WINDOW.load();
  tray_close();
  ASSERT_TRUE(wait_until([&] { return !IsWindow(window); }));
  ASSERT_EQ(calls_of(NIM_DELETE, 0).size(), 1u);
  EXPECT_FALSE(icon_present());
  const size_t before = balloons().size();
  tray_notify("Tarde", "sin bandeja");
  Sleep(300);
  EXPECT_EQ(balloons().size(), before);
}
