#include "manual_checks.h"

#include <optional>
#include <set>

#include "manual/md_inline.h"
#include "sys/text.h"

namespace {

constexpr std::string_view PLAIN_TAGS[] = {
    "<p>", "</p>", "</h1>", "</h2>", "</h3>", "<ul>", "</ul>", "<ol>", "</ol>", "<li>", "</li>",
    "<table>", "</table>", "<tr>", "</tr>", "<th>", "</th>", "<td>", "</td>", "<b>", "</b>",
    "<i>", "</i>", "<code>", "</code>", "</a>", "<div class=\"mnote\">", "</div>"};

constexpr std::string_view ENTITIES[] = {"&amp;", "&lt;", "&gt;", "&quot;"};

// The value of the one attribute of a tag written as `open`, value, '">' (the whole tag);
// nothing when the tag has another form.
std::optional<std::string_view> attribute_of(std::string_view tag, std::string_view open) {
  if (!tag.starts_with(open) || !tag.ends_with("\">") || tag.size() < open.size() + 2) return std::nullopt;
  const std::string_view value = tag.substr(open.size(), tag.size() - open.size() - 2);
  if (value.find('"') != std::string_view::npos) return std::nullopt;
  return value;
}

// True when the whole tag (from "<" to ">") is one the renderer makes. The id of a heading goes
// into `id`.
bool is_own_tag(std::string_view tag, std::string& id) {
  for (const std::string_view plain : PLAIN_TAGS) {
    if (tag == plain) return true;
  }
  for (const std::string_view open : {"<h1 id=\"", "<h2 id=\"", "<h3 id=\""}) {
    const std::optional<std::string_view> value = attribute_of(tag, open);
    if (!value) continue;
    if (value->empty() || value->find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-") != std::string_view::npos) {
      return false;
    }
    id = std::string(*value);
    return id.front() != '-' && id.back() != '-';
  }
  const std::optional<std::string_view> address = attribute_of(tag, "<a href=\"");
  return address && (address->starts_with("https://") || address->starts_with("mailto:") || address->starts_with("#"));
}

// Checks the HTML and collects its heading ids in document order.
std::string check_html(std::string_view html, std::vector<std::string>& ids) {
  if (!is_valid_utf8(html)) return "HTML is not valid UTF-8";
  for (std::size_t i = 0; i < html.size();) {
    const char c = html[i];
    if (c == '<') {
      // Text cannot hold a ">" (it is escaped), so the first one ends the tag.
      const std::size_t end = html.find('>', i);
      const std::string_view tag = html.substr(i, end == std::string_view::npos ? end : end - i + 1);
      std::string id;
      if (!is_own_tag(tag, id)) return "foreign markup at " + std::to_string(i) + ": " + std::string(tag.substr(0, 60));
      if (!id.empty()) ids.push_back(id);
      i += tag.size();
      continue;
    }
    if (c == '>' || c == '"') return "unescaped " + std::string(1, c) + " at " + std::to_string(i);
    if (c == '&') {
      bool known = false;
      for (const std::string_view entity : ENTITIES) known = known || html.substr(i).starts_with(entity);
      if (!known) return "unescaped & at " + std::to_string(i);
    }
    ++i;
  }
  return "";
}

}  // namespace

std::string check_manual_html(std::string_view html) {
  std::vector<std::string> ids;
  return check_html(html, ids);
}

std::string check_rendered_manual(const RenderedManual& manual, std::size_t document_size) {
  const std::string& html = manual.page.html;
  std::vector<std::string> ids;
  if (std::string problem = check_html(html, ids); !problem.empty()) return problem;
  if (html.size() > 16 * document_size + 256) {
    return std::to_string(document_size) + " bytes gave " + std::to_string(html.size()) + " bytes of HTML";
  }
  const std::set<std::string> unique(ids.begin(), ids.end());
  if (unique.size() != ids.size()) return "two headings share an id";
  for (const ManualTocEntry& entry : manual.page.toc) {
    if (!unique.contains(entry.id)) return "contents entry without its heading: " + entry.id;
    for (const ManualTocItem& item : entry.sub) {
      if (!unique.contains(item.id)) return "contents entry without its heading: " + item.id;
    }
  }
  return "";
}

std::string check_manual_markdown(std::string_view data) {
  if (std::string problem = check_rendered_manual(render_manual(data, "0.4.3"), data.size()); !problem.empty()) {
    return problem;
  }
  // Its callers hand it lines of the document, valid UTF-8 once rendering began.
  const std::string inline_html = md_inline(utf8_replace_invalid(data));
  if (std::string problem = check_manual_html(inline_html); !problem.empty()) return "md_inline: " + problem;
  return "";
}
