/*
 * Finds a manual's version and renders its text, the program's version serving both as the
 * fallback and as the value of the placeholders. Placeholders are replaced before the Markdown is
 * rendered, so they work anywhere in the text.
 */
#include "manual/manual_document.h"

#include "sys/text.h"
#include "sys/unicode.h"

std::string manual_version(std::string_view document, std::string_view fallback) {
  const std::string_view first_line = document.substr(0, document.find('\n'));
  constexpr std::string_view MARKER = "manual-version:";
  const std::size_t marker = first_line.find(MARKER);
  if (marker == std::string_view::npos) return std::string(fallback);
  const std::string_view rest = first_line.substr(marker + MARKER.size());
  // Without "-->" the search gives npos and the whole rest of the line is taken.
  return trim_space(rest.substr(0, rest.find("-->")));
}

RenderedManual render_manual(std::string_view document, std::string_view app_version) {
  RenderedManual manual;
  manual.version = manual_version(document, app_version);
  manual.page = render_markdown(replace_all(std::string(document), "{{VERSION}}", app_version));
  return manual;
}
