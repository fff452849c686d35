/*
 * Turns members of a page request into text for a notice and for the log, with a fallback for
 * members of the wrong kind.
 */
#include "shell/page_notes.h"

#include "sys/app_name.h"
#include "sys/json_fields.h"
#include "sys/unicode.h"

std::pair<std::string, std::string> notice_title_and_text(const Json& request) {
  // Fetched as a raw value because text_field gives empty text for both "" and 5, and only the
  // second must become the program's name.
  const Json title = value_field(request, "titulo");
  return {title.is_string() ? title.get<std::string>() : std::string(APP_NAME),
          text_field(request, "texto")};
}

std::string diag_log_text(const Json& request) {
  return without_control_chars(text_field(request, "texto"), DIAG_MAX_CHARS);
}
