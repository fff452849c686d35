// The capture window on Windows (under Wine), through the browser stand-in and the taskkill
// stand-in of the test prefix.
#include "capture/capture_window.h"

#include <gtest/gtest.h>

#include <windows.h>

#include "capture/mailbox.h"
#include "sys/command.h"
#include "sys/error_line.h"
#include "sys/folders.h"
#include "test_support/browser_standin.h"
#include "test_support/log_tail.h"
#include "test_support/test_data_dir.h"

namespace {

const std::string TOKEN = "00112233445566778899aabbccddeeff";
const Json OK = Json{{"ok", true}};
const std::string CLOSED = "[CAPTURA] se cerró la ventana auxiliar";

int count(const std::string& text, const std::string& part) {
  int n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Runs a start of its own while the browser of the start it serves is being started, then
// starts that browser on this PC.
class StartingTwice final : public CaptureSystem {
 public:
  std::optional<fs::path> find_browser() override { return capture_system().find_browser(); }
  std::string capture_source_name(unsigned screen) override {
    return capture_system().capture_source_name(screen);
  }
  Result<std::unique_ptr<CaptureChild>> start(const fs::path& browser,
                                              const std::vector<std::string>& args) override {
    other_answer = start_capture(2, 8800, TOKEN);
    return capture_system().start(browser, args);
  }
  void hide_from_taskbar() override { capture_system().hide_from_taskbar(); }
  Json other_answer;
};

class CaptureWindowOnWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    test_data_dir();
    stop_capture();
  }
  void TearDown() override { stop_capture(); }

  fs::path install_edge() {
    return browsers_.install(BrowserStandin::ProgramFiles, "Microsoft\\Edge\\Application", "msedge.exe");
  }
  std::uint32_t pid_of_start(std::size_t n) {
    EXPECT_TRUE(wait_until([&] { return browsers_.calls().size() > n; }));
    return browsers_.calls().at(n).value("pid", 0u);
  }
  // The browser started for a screen, found by the page on its command line: stand-ins started
  // one right after the other write their records in the order they get to run, which under
  // load need not be the order they were started in.
  std::uint32_t pid_for_screen(unsigned screen) {
    const std::string page = "/captura?n=" + std::to_string(screen) + "&";
    std::uint32_t pid = 0;
    EXPECT_TRUE(wait_until([&] {
      for (const Json& call : browsers_.calls()) {
        const Json args = call.value("args", Json::array());
        if (!args.empty() && args[0].is_string() && args[0].get<std::string>().find(page) != std::string::npos) {
          pid = call.value("pid", 0u);
          return true;
        }
      }
      return false;
    })) << "no browser started for screen " << screen;
    return pid;
  }

  BrowserStandin browsers_;
};

TEST_F(CaptureWindowOnWindows, StartsOffTheTaskbarAndStopEndsTheBrowserByTaskkill) {
  const fs::path edge = install_edge();
  browsers_.reply("normal", 0, "Captura Vantri");
  EXPECT_EQ(start_capture(3, 8801, TOKEN), OK);
  const std::uint32_t pid = pid_of_start(0);
  const Json call = browsers_.calls()[0];
  EXPECT_EQ(call["exe"], path_to_utf8(edge));
  ASSERT_EQ(call["args"].size(), 15u);
  EXPECT_EQ(call["args"][0], "--app=http://127.0.0.1:8801/captura?n=3&t=" + TOKEN);
  EXPECT_EQ(call["args"][1], "--user-data-dir=" + path_to_utf8(data_dir() / "captura"));
  // One monitor here: the browser is told to take the whole screen.
  EXPECT_EQ(call["args"][2], "--auto-select-desktop-capture-source=Entire screen");
  EXPECT_EQ(call["args"][4], "--window-position=-32000,-32000");

  // The window titled like the capture page loses its taskbar button and stays shown.
  HWND window = nullptr;
  ASSERT_TRUE(wait_until([&] { return (window = FindWindowW(L"Chrome_WidgetWin_1", L"Captura Vantri")); }));
  EXPECT_TRUE(wait_until([&] {
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_EXSTYLE);
    return (style & WS_EX_TOOLWINDOW) && !(style & WS_EX_APPWINDOW) && IsWindowVisible(window);
  }));

  LogTail log;
  stop_capture();
  const auto taskkill = browsers_.standins().calls("taskkill");
  ASSERT_EQ(taskkill.size(), 1u);
  EXPECT_EQ(taskkill[0]["exe"], path_to_utf8(system_tool_path("taskkill.exe")));
  EXPECT_EQ(taskkill[0]["args"], Json::array({"/PID", std::to_string(pid), "/T", "/F"}));
  EXPECT_TRUE(wait_until([&] { return !BrowserStandin::is_running(pid); }));
  EXPECT_EQ(count(log.text(), CLOSED), 1);
}

TEST_F(CaptureWindowOnWindows, WithoutABrowserOrWhenItCannotStart) {
  EXPECT_EQ(start_capture(1, 8801, TOKEN), (Json{{"ok", false}, {"msg", "sin navegador"}}));

  // A file in the browser's place that is no program.
  const fs::path edge = browsers_.base(BrowserStandin::ProgramFiles) / "Microsoft\\Edge\\Application\\msedge.exe";
  create_folders(edge.parent_path());
  ASSERT_TRUE(write_file(edge, "not a program").ok());
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::wstring line = L"msedge.exe";
  ASSERT_FALSE(CreateProcessW(edge.wstring().c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                              nullptr, &si, &pi));
  const std::string system_says = system_error_line(GetLastError());

  LogTail log;
  const Json answer = start_capture(1, 8801, TOKEN);
  EXPECT_EQ(answer, (Json{{"ok", false}, {"msg", system_says}}));
  EXPECT_EQ(answer["msg"].get<std::string>().find_first_of("\r\n"), std::string::npos);
  stop_capture();  // nothing was recorded: nothing to end
  EXPECT_TRUE(browsers_.standins().calls("taskkill").empty());
  EXPECT_EQ(log.text(), "");
}

TEST_F(CaptureWindowOnWindows, OverlappingStartsLeaveOneBrowserRunning) {
  install_edge();
  browsers_.reply("normal", 0, "Captura Vantri");
  StartingTwice first;
  LogTail log;
  EXPECT_EQ(start_capture(1, 8801, TOKEN, first), OK);
  EXPECT_EQ(first.other_answer, OK);
  // The start that ran inside the first one (screen 2) started its browser first; the first
  // one (screen 1) stored its own last, and that is the one kept.
  const std::uint32_t inner = pid_for_screen(2);
  const std::uint32_t outer = pid_for_screen(1);
  ASSERT_NE(inner, outer);
  EXPECT_TRUE(wait_until([&] { return !BrowserStandin::is_running(inner); }));
  EXPECT_TRUE(BrowserStandin::is_running(outer));
  EXPECT_EQ(count(log.text(), CLOSED), 1);

  stop_capture();
  EXPECT_TRUE(wait_until([&] { return !BrowserStandin::is_running(outer); }));
}

}  // namespace
