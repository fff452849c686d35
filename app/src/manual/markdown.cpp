// The line loop: each line is classified on its own, in a fixed order, and either written at
// once (headings, notes, list items) or gathered (paragraph lines, table rows).
#include "manual/markdown.h"

#include <algorithm>

#include "manual/heading_ids.h"
#include "manual/md_inline.h"
#include "manual/text_view.h"
#include "sys/text.h"

namespace {

struct ListItem {
  std::string_view kind;  // "ul" or "ol"; empty when the line is no list item
  std::string_view text;
};

// "- text" and "* text" are bullets; "12. text" (digits only before the first ". ") numbered.
ListItem list_item(std::string_view line) {
  if (line.starts_with("- ") || line.starts_with("* ")) return {"ul", line.substr(2)};
  const std::size_t digits = line.find_first_not_of("0123456789");
  if (digits != 0 && digits != std::string_view::npos && line.substr(digits).starts_with(". ")) {
    return {"ol", line.substr(digits + 2)};
  }
  return {};
}

// The level (1 to 3) of a heading line and its text; level 0 for any other line.
int heading_level(std::string_view line, std::string_view& text) {
  constexpr std::string_view MARKERS[] = {"# ", "## ", "### "};
  for (int level = 3; level >= 1; --level) {
    const std::string_view marker = MARKERS[level - 1];
    if (line.starts_with(marker)) {
      text = line.substr(marker.size());
      return level;
    }
  }
  return 0;
}

// Everything the loop keeps between lines.
class Renderer {
 public:
  // Most of a manual is text that comes out a little longer than it went in.
  explicit Renderer(std::size_t document_size) { page_.html.reserve(document_size + document_size / 2); }
  void line(std::string_view raw);
  MarkdownPage finish();

 private:
  void close_list();
  void heading(int level, std::string_view text);
  void item(const ListItem& item);
  bool continue_item(std::string_view line);

  MarkdownPage page_;
  PendingLines paragraph_;
  PendingRows table_;
  std::string_view open_list_;  // "ul", "ol" or empty
  bool in_comment_ = false;
  HeadingIds ids_;
};

void Renderer::line(std::string_view raw) {
  const std::string_view line = trim_view(raw);
  std::string& out = page_.html;

  // Comments: from "<!--" at the start of a line to the end of the line that holds "-->".
  if (in_comment_) {
    in_comment_ = line.find("-->") == std::string_view::npos;
    return;
  }
  if (line.starts_with("<!--")) {
    in_comment_ = line.find("-->") == std::string_view::npos;
    return;
  }

  const bool table_row = line.starts_with("|");
  const ListItem listed = list_item(line);
  const bool indented = raw.starts_with("  ");
  if (!table_row) md_flush_table(out, table_);

  if (line.empty()) {
    md_flush_paragraph(out, paragraph_);
    close_list();
    return;
  }
  std::string_view heading_text;
  if (const int level = heading_level(line, heading_text)) {
    heading(level, heading_text);
    return;
  }
  if (table_row) {
    md_flush_paragraph(out, paragraph_);
    table_.add_row(line);
    return;
  }
  if (line == ">" || line.starts_with("> ")) {
    md_flush_paragraph(out, paragraph_);
    out += "<div class=\"mnote\">";
    append_md_inline(out, line.substr(std::min<std::size_t>(2, line.size())));
    out += "</div>\n";
    return;
  }
  // Inside a list, only "- " starts an item on an indented line; an indented "* " or "1. "
  // line continues the item above.
  const bool continues = indented && !open_list_.empty();
  if (!listed.kind.empty() && (!continues || line.starts_with("- "))) {
    md_flush_paragraph(out, paragraph_);
    item(listed);
    return;
  }
  if (continues && continue_item(line)) return;
  paragraph_.push_back(line);
}

void Renderer::close_list() {
  if (open_list_.empty()) return;
  page_.html += "</";
  page_.html += open_list_;
  page_.html += ">\n";
  open_list_ = {};
}

void Renderer::heading(int level, std::string_view text) {
  md_flush_paragraph(page_.html, paragraph_);
  close_list();
  std::string id = ids_.next(text);
  const char digit = static_cast<char>('0' + level);
  std::string& out = page_.html;
  out += "<h";
  out += digit;
  out += " id=\"";
  out += id;
  out += "\">";
  append_md_inline(out, text);
  out += "</h";
  out += digit;
  out += ">\n";
  if (level == 2) {
    page_.toc.push_back({std::move(id), replace_all(std::string(text), "**", ""), {}});
  } else if (level == 3 && !page_.toc.empty()) {
    page_.toc.back().sub.push_back({std::move(id), replace_all(std::string(text), "**", "")});
  }
}

void Renderer::item(const ListItem& listed) {
  if (open_list_ != listed.kind) {
    close_list();
    page_.html += "<";
    page_.html += listed.kind;
    page_.html += ">";
    open_list_ = listed.kind;
  }
  page_.html += "<li>";
  append_md_inline(page_.html, listed.text);
  page_.html += "</li>";
}

// Joins an indented line to the list item just written; false when the last thing written was
// not an item (a note came between), so the line is paragraph text.
bool Renderer::continue_item(std::string_view line) {
  std::string& out = page_.html;
  if (!out.ends_with("</li>")) return false;
  out.resize(out.size() - 5);
  out += ' ';
  append_md_inline(out, line);
  out += "</li>";
  return true;
}

MarkdownPage Renderer::finish() {
  md_flush_paragraph(page_.html, paragraph_);
  md_flush_table(page_.html, table_);
  close_list();
  return std::move(page_);
}

}  // namespace

MarkdownPage render_markdown(std::string_view bytes) {
  // Every line, cell and pending paragraph is a view into this valid text.
  const std::string text = utf8_replace_invalid(bytes);
  const std::string_view document = text;
  Renderer renderer(document.size());
  for (std::size_t start = 0; start <= document.size();) {
    std::size_t end = document.find('\n', start);
    if (end == std::string_view::npos) end = document.size();
    std::string_view raw = document.substr(start, end - start);
    if (raw.ends_with('\r') && end < document.size()) raw.remove_suffix(1);
    renderer.line(raw);
    start = end + 1;
  }
  return renderer.finish();
}
