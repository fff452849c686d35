// The manual's Markdown, decided line by line: headings of three levels with ids, paragraphs,
// bullet and numbered lists (long items continue on indented lines), notes ("> "), pipe tables
// and HTML comments (dropped). Whatever else a line holds is paragraph text. No input can make
// it nest, recurse or take more than linear time and memory.
#pragma once
#include <string>
#include <string_view>
#include <vector>

struct ManualTocItem {
  std::string id;
  std::string title;  // the heading's text without its "**", not escaped
};

// A chapter (level-2 heading) with its sections (the level-3 headings up to the next chapter).
struct ManualTocEntry {
  std::string id;
  std::string title;
  std::vector<ManualTocItem> sub;
};

struct MarkdownPage {
  std::string html;
  std::vector<ManualTocEntry> toc;
};

// The whole document as HTML with its table of contents. Bytes that are not valid UTF-8 are
// read as U+FFFD.
MarkdownPage render_markdown(std::string_view document);

// Lines and cells waiting to be written: views into the document being rendered.
using PendingLines = std::vector<std::string_view>;
struct PendingRows {
  std::vector<std::string_view> cells;  // every row's cells, one row after the other
  std::vector<std::size_t> row_ends;    // where each row's cells end in `cells`

  void add_row(std::string_view line);  // the line without its outer bars, split at each bar
  bool empty() const { return row_ends.empty(); }
};

// Writes the pending paragraph lines, joined by single spaces, as one <p>, and clears them.
void md_flush_paragraph(std::string& out, PendingLines& lines);

// Writes the pending table rows (cells as split at "|", valid UTF-8) as one <table> and clears
// them. The first row is the header; a second row of only "-", ":" and spaces is the separator
// and left out.
void md_flush_table(std::string& out, PendingRows& rows);
