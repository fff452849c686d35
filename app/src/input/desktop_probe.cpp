// Test program: runs one desktop-services call on the real desktop and prints its answer as one
// line of JSON, for the Node tests that check the effect on an X display.
//
//   desktop_probe [--data <folder>] monitors
//   desktop_probe [--data <folder>] input <InputBatch JSON>
//   desktop_probe [--data <folder>] info <monitor index>
//   desktop_probe [--data <folder>] set <body of a resolution change: mon, w, h, ajustar_w, ajustar_h>
//   desktop_probe [--data <folder>] restore
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/json_numbers.h"
#include "display/monitors.h"
#include "display/resolution.h"
#include "input/inject.h"
#include "input/input_event.h"
#include "sys/folders.h"
#include "sys/wide.h"

namespace {

std::vector<std::string> arguments() {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 1; i < count; ++i) args.push_back(from_wide(wide[i]));
  LocalFree(wide);
  return args;
}

Json monitors_json() {
  Json list = Json::array();
  for (const auto& m : list_monitors()) {
    list.push_back(Json::object({{"name", m.name}, {"x", m.x}, {"y", m.y}, {"w", m.w}, {"h", m.h},
                                 {"primary", m.primary}}));
  }
  return list;
}

Json change(const Json& body) {
  const std::size_t mon = body.contains("mon") ? non_negative_whole(body["mon"]).value_or(0) : 0;
  std::optional<ModeSize> fit;
  const auto fit_w = resolution_param(body, "ajustar_w"), fit_h = resolution_param(body, "ajustar_h");
  if (fit_w && fit_h) fit = ModeSize{*fit_w, *fit_h};
  return set_resolution(mon, resolution_param(body, "w"), resolution_param(body, "h"), fit);
}

Json run(const std::vector<std::string>& args) {
  const std::string& command = args.at(0);
  const std::string operand = args.size() > 1 ? args[1] : "";
  if (command == "monitors") return monitors_json();
  if (command == "input") {
    // Wine loads its display driver, which moves the X pointer, with the first window.
    CreateWindowExW(0, L"STATIC", L"probe", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    const InputBatch batch = read_input_batch(parse_json(operand).value_or(Json()));
    return Json::object({{"n", inject_input_events(batch.ev, batch.mon)}});
  }
  if (command == "info") return resolution_info(std::stoul(operand));
  if (command == "set") return change(parse_json(operand).value_or(Json::object()));
  if (command == "restore") return Json::object({{"ok", restore_resolution()}});
  return Json::object({{"error", "unknown command " + command}});
}

}  // namespace

int main() {
  std::vector<std::string> args = arguments();
  if (args.size() >= 2 && args[0] == "--data") {
    set_data_dir(path_from_utf8(args[1]));
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.empty()) {
    std::fputs("usage: desktop_probe [--data <folder>] <command> [operand]\n", stderr);
    return 2;
  }
  std::printf("%s\n", dump_json(run(args)).c_str());
  return 0;
}
