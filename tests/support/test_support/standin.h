// Drives the command-line tool stand-ins of the test prefix (tests/standins/recorder.cpp):
// points them at a fresh folder, sets their reply and reads back what they were called with.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "sys/file_io.h"
#include "sys/json.h"
#include "test_support/temp_folder.h"

class Standins {
 public:
  Standins() { SetEnvironmentVariableW(L"VTS_STANDIN_DIR", folder_.path().wstring().c_str()); }
  ~Standins() { SetEnvironmentVariableW(L"VTS_STANDIN_DIR", nullptr); }

  // The next runs of `tool` (e.g. "powershell") answer with this code and output.
  void reply(const std::string& tool, int code, const std::string& out, const std::string& err = "",
             int repeat = 1) {
    Json r = Json::object();
    r["code"] = code;
    r["stdout"] = out;
    r["stderr"] = err;
    r["repeat"] = repeat;
    (void)write_file(folder_.path() / (tool + ".reply.json"), dump_json(r));
  }

  // The n-th run of `tool` from now on answers with the n-th (code, output) pair; once they
  // are used up, the last one repeats.
  void reply_in_turn(const std::string& tool, const std::vector<std::pair<int, std::string>>& answers) {
    Json sequence = Json::array();
    for (const auto& [code, out] : answers) sequence.push_back({{"code", code}, {"stdout", out}});
    const auto earlier = calls(tool).size();
    for (size_t i = 0; i < earlier; ++i) sequence.insert(sequence.begin(), Json::object());
    (void)write_file(folder_.path() / (tool + ".reply.json"), dump_json(Json{{"sequence", sequence}}));
  }

  // Every recorded call of `tool`: {"exe", "cmdline", "args"}.
  std::vector<Json> calls(const std::string& tool) const {
    std::vector<Json> out;
    const auto text = read_file(folder_.path() / (tool + ".calls.jsonl"));
    if (!text) return out;
    size_t start = 0;
    while (start < text->size()) {
      size_t end = text->find('\n', start);
      if (end == std::string::npos) end = text->size();
      if (auto v = parse_json(std::string_view(*text).substr(start, end - start))) out.push_back(*v);
      start = end + 1;
    }
    return out;
  }

  const fs::path& folder() const { return folder_.path(); }

 private:
  TempFolder folder_;
};
