/*
 * Builds the manual as a JSON reply and as a printable page. The page is filled from that same
 * reply, so both carry the same HTML, version and title. A language code is first narrowed to one
 * of the two embedded manuals, and the fixed words around the text follow the same choice.
 */
#include "manual/manual_reply.h"

#include "embedded_files.h"
#include "base/app_info.h"
#include "manual/manual_document.h"
#include "manual/md_inline.h"

namespace {

struct ManualWords {
  std::string_view title, ver, toc, print;
};

constexpr ManualWords SPANISH = {"Manual de usuario", "Manual de la", "Contenido", "Imprimir / Guardar como PDF"};
constexpr ManualWords ENGLISH = {"User manual", "Manual for", "Contents", "Print / Save as PDF"};

// Any code but "en" gets Spanish, the same rule as in manual_language; the two must agree or the
// words and the manual would differ in language.
const ManualWords& words_of(std::string_view lang) { return lang == "en" ? ENGLISH : SPANISH; }

Json toc_json(const std::vector<ManualTocEntry>& toc) {
  Json entries = Json::array();
  for (const ManualTocEntry& entry : toc) {
    Json sub = Json::array();
    for (const ManualTocItem& item : entry.sub) sub.push_back(Json{{"id", item.id}, {"title", item.title}});
    entries.push_back(Json{{"id", entry.id}, {"title", entry.title}, {"sub", std::move(sub)}});
  }
  return entries;
}

// The value of a text member of the reply, or the empty text.
std::string text_of(const Json& value, std::string_view key) {
  const auto found = value.find(key);
  return found != value.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

std::string_view manual_language(std::string_view lang) { return lang == "en" ? "en" : "es"; }

Json manual_json(std::string_view lang) {
  // The reply names the language really used: "fr" comes back as "es".
  const std::string_view language = manual_language(lang);
  const RenderedManual manual = render_manual(language == "en" ? MANUAL_EN : MANUAL_ES, APP_VERSION);
  const ManualWords& words = words_of(language);
  return Json{{"ok", true},
              {"lang", std::string(language)},
              {"html", manual.page.html},
              {"toc", toc_json(manual.page.toc)},
              {"version", "v" + manual.version},
              {"txt", Json{{"title", std::string(words.title)},
                           {"ver", std::string(words.ver)},
                           {"toc", std::string(words.toc)}}}};
}

std::string manual_print_page(std::string_view lang) {
  return fill_print_page(MANUAL_PRINT_TEMPLATE, manual_json(lang));
}

std::string fill_print_page(std::string_view page_template, const Json& reply) {
  const std::string lang = text_of(reply, "lang");
  const auto txt = reply.find("txt");
  const std::string title = txt != reply.end() && txt->is_object() ? text_of(*txt, "title") : "";
  // The array owns the texts, as the loop below only views them. All are escaped except the body,
  // which is already HTML.
  const std::pair<std::string_view, std::string> values[] = {
      {"{{lang}}", escape_html(lang)},
      {"{{title}}", escape_html(title)},
      {"{{version}}", escape_html(text_of(reply, "version"))},
      {"{{print}}", escape_html(words_of(lang).print)},
      {"{{body}}", text_of(reply, "html")},
  };
  std::string page;
  std::size_t at = 0;
  for (;;) {
    const std::size_t open = page_template.find("{{", at);
    // With no "{{" left, the length is still large enough to reach the template's end, so the tail
    // is copied before the loop stops.
    page += page_template.substr(at, open - at);
    if (open == std::string_view::npos) break;
    const std::string_view rest = page_template.substr(open);
    at = open + 2;
    // An unknown "{{" is copied as it stands and the scan resumes right after it. Filled values
    // are never scanned, so a manual that mentions "{{title}}" keeps it.
    std::string_view filled = "{{";
    for (const auto& [name, value] : values) {
      if (rest.starts_with(name)) {
        filled = value;
        at = open + name.size();
        break;
      }
    }
    page += filled;
  }
  return page;
}
