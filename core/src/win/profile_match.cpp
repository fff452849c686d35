#include "profile_match.h"

#include <algorithm>

#include "appwin/browsers.h"
#include "sys/text.h"
#include "sys/unicode.h"

namespace {

// Position of an ASCII needle in the text, letter case ignored.
size_t find_ignoring_case(std::string_view text, std::string_view needle) {
  const auto it = std::search(text.begin(), text.end(), needle.begin(), needle.end(),
                              [](char a, char b) { return ascii_lower(a) == ascii_lower(b); });
  return it == text.end() ? std::string_view::npos : static_cast<size_t>(it - text.begin());
}

}  // namespace

std::string normalize_profile_path(std::string_view text) {
  while (!text.empty() && text.front() == '"') text.remove_prefix(1);
  while (!text.empty() && text.back() == '"') text.remove_suffix(1);
  while (!text.empty() && text.back() == '\\') text.remove_suffix(1);
  std::string out(text);
  std::replace(out.begin(), out.end(), '/', '\\');
  return lower_case(out);
}

std::optional<std::string> user_data_dir_option(std::string_view command_line) {
  constexpr std::string_view OPTION = "--user-data-dir=";
  const size_t at = find_ignoring_case(command_line, OPTION);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view value = command_line.substr(at + OPTION.size());
  if (!value.empty() && value.front() == '"') {
    value.remove_prefix(1);
    return std::string(value.substr(0, value.find('"')));
  }
  // The next option may be quoted as a whole, as process creation writes an argument with a
  // space ("--auto-select-desktop-capture-source=Entire screen" always follows the profile
  // on the app window's command line): it ends the value as well.
  const size_t end = std::min(value.find(" --"), value.find(" \"--"));
  return trim_space(value.substr(0, end));
}

bool is_browser_process_name(std::string_view exe) {
  const std::string lower = lower_case(exe);
  return std::any_of(BROWSERS.begin(), BROWSERS.end(),
                     [&](const BrowserKind& b) { return b.exe == lower; });
}
