// The two blocks that gather several lines before they are written: paragraphs and tables.
#include "manual/markdown.h"

#include "manual/md_inline.h"
#include "manual/text_view.h"

namespace {

// A table's second row that only draws the line under the header ("|---|:--:|").
bool is_separator_row(const std::string_view* begin, const std::string_view* end) {
  for (const std::string_view* cell = begin; cell != end; ++cell) {
    // An empty cell passes as well, so a second row that is just "|" counts as a separator.
    if (cell->find_first_not_of("-: ") != std::string_view::npos) return false;
  }
  return true;
}

void write_row(std::string& out, const std::string_view* begin, const std::string_view* end, bool header) {
  out += "<tr>";
  for (const std::string_view* cell = begin; cell != end; ++cell) {
    out += header ? "<th>" : "<td>";
    // Each cell is rendered by itself, so bold or italic left open ends within its cell.
    append_md_inline(out, trim_view(*cell));
    out += header ? "</th>" : "</td>";
  }
  out += "</tr>";
}

}  // namespace

void PendingRows::add_row(std::string_view line) {
  const std::size_t begin = line.find_first_not_of('|');
  // "|| a |b||" becomes " a |b" and then two cells; a line of bars alone becomes one empty cell.
  line = begin == std::string_view::npos ? std::string_view() : line.substr(begin, line.find_last_not_of('|') - begin + 1);
  for (std::size_t start = 0;;) {
    const std::size_t bar = line.find('|', start);
    // For the last cell `bar` is npos, and substr cuts the oversized length to what is left.
    cells.push_back(line.substr(start, bar - start));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  row_ends.push_back(cells.size());
}

void md_flush_paragraph(std::string& out, PendingLines& lines) {
  if (lines.empty()) return;
  std::string joined;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) joined += ' ';
    joined += lines[i];
  }
  out += "<p>";
  // Rendering after joining lets markup span lines: "**a" and "b**" make one bold run.
  append_md_inline(out, joined);
  out += "</p>\n";
  lines.clear();
}

void md_flush_table(std::string& out, PendingRows& rows) {
  if (rows.empty()) return;
  out += "<table>";
  const std::string_view* cells = rows.cells.data();
  // `begin` takes the end of the row just handled, also after `continue`: with row_ends {2, 4, 6},
  // row 1 is cells 2 and 3.
  for (std::size_t r = 0, begin = 0; r < rows.row_ends.size(); begin = rows.row_ends[r++]) {
    const std::size_t end = rows.row_ends[r];
    if (r == 1 && is_separator_row(cells + begin, cells + end)) continue;
    write_row(out, cells + begin, cells + end, r == 0);
  }
  out += "</table>\n";
  // Both are cleared together, as row_ends holds positions in cells.
  rows.cells.clear();
  rows.row_ends.clear();
}
