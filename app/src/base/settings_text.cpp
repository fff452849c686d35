// Reading and editing settings text, apart from the file itself.
#include <optional>
#include <vector>

#include "base/settings.h"
#include "sys/text.h"
#include "sys/unicode.h"

namespace {

// Lines split at LF; a CR just before the LF goes with it; a last line without LF counts and a
// final LF makes no extra empty line.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

bool is_header(std::string_view trimmed) {
  return !trimmed.empty() && trimmed.front() == '[' && trimmed.back() == ']';
}

std::string header_name(std::string_view header) {
  return lower_case(trim_space(header.substr(1, header.size() - 2)));
}

bool is_comment(std::string_view trimmed) {
  return !trimmed.empty() && (trimmed.front() == ';' || trimmed.front() == '#');
}

// Editors that save "UTF-8 with BOM" put U+FEFF before the first line.
std::string_view without_leading_boms(std::string_view line) {
  while (line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
  return line;
}

// A value as read: cut at an inline comment (" ;"), trimmed, without the quotes around it.
std::string value_of(std::string_view raw) {
  const size_t comment = raw.find(" ;");
  if (comment != std::string_view::npos) raw = raw.substr(0, comment);
  const std::string trimmed = trim_space(raw);
  std::string_view v = trimmed;
  while (!v.empty() && v.front() == '"') v.remove_prefix(1);
  while (!v.empty() && v.back() == '"') v.remove_suffix(1);
  return std::string(v);
}

// A value as written: one line, trimmed.
std::string clean_value(std::string_view value) {
  std::string one_line;
  for (const char c : value) {
    if (c != '\r' && c != '\n') one_line += c;
  }
  return trim_space(one_line);
}

}  // namespace

Settings parse_ini(std::string_view text) {
  Settings out;
  std::string section;
  for (const std::string_view raw : split_lines(text)) {
    const std::string trimmed = trim_space(raw);
    const std::string_view line = without_leading_boms(trimmed);
    if (line.empty() || is_comment(line)) continue;
    if (is_header(line)) {
      section = header_name(line);
      continue;
    }
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    out[{section, lower_case(trim_space(line.substr(0, eq)))}] = value_of(line.substr(eq + 1));
  }
  return out;
}

std::string settings_file_text(std::string_view bytes) {
  return is_valid_utf8(bytes) ? std::string(bytes) : windows1252_to_utf8(bytes);
}

std::string settings_text_with(std::string_view text, std::string_view section,
                               std::string_view key, std::string_view value) {
  const std::vector<std::string_view> original = split_lines(text);
  std::vector<std::string> lines(original.begin(), original.end());
  const std::string new_line = std::string(key) + " = " + clean_value(value);

  std::string current;                  // the section the walk is in
  std::optional<size_t> section_end;    // the header after the wanted section's first block
  bool replaced = false;
  for (size_t i = 0; i < lines.size() && !replaced; ++i) {
    const std::string trimmed = trim_space(lines[i]);
    if (is_header(trimmed)) {
      if (current == section && !section_end) section_end = i;
      current = header_name(trimmed);
      continue;
    }
    if (current != section || trimmed.empty() || is_comment(trimmed)) continue;
    const size_t eq = trimmed.find('=');
    if (eq == std::string::npos) continue;
    if (equal_ignoring_ascii_case(trim_space(std::string_view(trimmed).substr(0, eq)), key)) {
      lines[i] = new_line;  // indentation and any inline comment go with the old line
      replaced = true;
    }
  }

  if (!replaced) {
    if (current == section || section_end) {
      // After the section's last non-blank line, before the blank lines ahead of the next header.
      size_t at = section_end.value_or(lines.size());
      while (at > 0 && trim_space(lines[at - 1]).empty()) --at;
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), new_line);
    } else {
      lines.push_back("");
      std::string header = "[";
      header += section;
      header += ']';
      lines.push_back(std::move(header));
      lines.push_back(new_line);
    }
  }

  std::string out;
  for (const std::string& line : lines) {
    out += line;
    out += "\r\n";
  }
  return out;
}

bool valid_server_url(std::string_view text) {
  const std::string url = trim_space(text);
  const std::string_view u = url;
  if (u.substr(0, 8) == "https://") {
    const std::string_view rest = u.substr(8);
    return !rest.empty() && rest.find_first_of(" \"@\\") == std::string_view::npos;
  }
  if (u.substr(0, 7) == "http://") {
    // Plain http only to this PC: a server started here for testing.
    const std::string_view rest = u.substr(7);
    std::string_view host = rest.substr(0, rest.find('/'));
    const size_t colon = host.rfind(':');
    if (colon != std::string_view::npos) {
      const std::string_view port = host.substr(colon + 1);
      if (!port.empty() && port.find_first_not_of("0123456789") == std::string_view::npos) {
        host = host.substr(0, colon);
      }
    }
    return host == "127.0.0.1" || host == "localhost";
  }
  return false;
}
