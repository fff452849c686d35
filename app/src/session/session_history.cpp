#include "session/session_history.h"

#include <string>

#include "sys/file_lock.h"
#include "sys/folders.h"
#include "sys/text.h"

fs::path session_history_path() { return data_dir() / "sesiones.jsonl"; }

Json session_history_line(const SessionEntry& entry, std::string_view ended_at, double seconds) {
  Json line = Json::object();
  line["fecha"] = ended_at;
  line["rol"] = entry.rol == "host" ? "recibi" : "di";
  line["con"] = entry.con;
  line["id"] = entry.id;
  line["segundos"] = seconds;  // a double, so it is written 42.0
  line["control"] = entry.control;
  return line;
}

void append_session_history(const Json& line) {
  const fs::path path = session_history_path();
  create_folders(path.parent_path());
  // Two sessions that end at the same moment must not interleave their lines.
  const auto lock = lock_file(path);
  append_file(path, dump_json(line) + '\n');
}

Json session_history_from_text(std::string_view text) {
  Json newest_first = Json::array();
  if (!is_valid_utf8(text)) return newest_first;
  // Walk the lines from the end: the file only grows, the page wants its newest entries.
  std::size_t end = text.size();
  if (end > 0 && text[end - 1] == '\n') --end;  // a final line feed ends the last line
  for (;;) {
    const std::size_t feed = end == 0 ? std::string_view::npos : text.rfind('\n', end - 1);
    const std::size_t begin = feed == std::string_view::npos ? 0 : feed + 1;
    std::string_view line = text.substr(begin, end - begin);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (auto value = parse_json(line)) {
      newest_first.push_back(std::move(*value));
      if (newest_first.size() == SESSION_HISTORY_SHOWN) break;
    }
    if (feed == std::string_view::npos) break;
    end = feed;
  }
  return newest_first;
}

Json read_session_history() {
  const auto text = read_file(session_history_path());
  if (!text) return Json::array();
  return session_history_from_text(*text);
}
