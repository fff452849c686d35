/*
 * Pins the Markdown renderer's output byte for byte on small documents, then its contents list and
 * heading ids, and last its behaviour on documents of up to about a megabyte. Small cases call
 * render_markdown directly, while the large ones go through render_manual. Besides the exact
 * comparison, the HTML of both tables of cases passes through a checker that returns an empty
 * string when it has nothing to report, which also covers large cases with no expected text. No
 * test keeps state for another, so heading numbers start afresh with each document.
 */
#include <chrono>
#include "manual/markdown.h"

#include <gtest/gtest.h>

#include "fuzz/manual_checks.h"
#include "manual/md_inline.h"

namespace {

// One small document and its whole expected HTML; `name` serves only to identify the case in a
// failure message.
struct MarkdownCase {
  const char* name;
  std::string markdown;
  std::string html;
};

// Line ends count in `html`: paragraphs, headings, notes, tables and closed lists end with one,
// list items do not. Several cases fix how an open list behaves: a blank line, a heading or an
// item of the other kind closes it, while a paragraph, note or table is written inside it. Lists
// do not nest: in "1. one", "  - two", "2. three" the indented dash closes the numbered list and
// opens a bulleted one, and the last line changes back, giving three lists in a row.
const MarkdownCase CASES[] = {
    {"lines of a paragraph join with single spaces", "Hello\n  the  \nworld", "<p>Hello the world</p>\n"},
    {"a blank line ends a paragraph", "one\n\ntwo", "<p>one</p>\n<p>two</p>\n"},
    {"CR LF line ends", "# Title\r\ntext\r\nmore\r\n", "<h1 id=\"title\">Title</h1>\n<p>text more</p>\n"},
    {"Unicode white space is trimmed", "\u00a0text\u3000", "<p>text</p>\n"},
    {"the empty document", "", ""},
    {"three heading levels",
     "# One\n## Two\n### Three",
     "<h1 id=\"one\">One</h1>\n<h2 id=\"two\">Two</h2>\n<h3 id=\"three\">Three</h3>\n"},
    {"four hashes or no space make no heading", "#### four\n#nospace", "<p>#### four #nospace</p>\n"},
    {"equal titles get -2 and -3", "## x\n## x\n## x",
     "<h2 id=\"x\">x</h2>\n<h2 id=\"x-2\">x</h2>\n<h2 id=\"x-3\">x</h2>\n"},
    {"a heading of symbols only gets s", "## ¿?!", "<h2 id=\"s\">¿?!</h2>\n"},
    {"accents and inverted marks", "## Ajustes ¿Qué?", "<h2 id=\"ajustes-que\">Ajustes ¿Qué?</h2>\n"},
    {"capitals, ñ and ü", "## ÑANDÚ Über 2", "<h2 id=\"nandu-uber-2\">ÑANDÚ Über 2</h2>\n"},
    {"a heading's text is inline HTML", "## Use **bold** & <tags>",
     "<h2 id=\"use-bold-tags\">Use <b>bold</b> &amp; &lt;tags&gt;</h2>\n"},
    {"a heading ends the paragraph and the list", "text\n- a\n## H",
     "<p>text</p>\n<ul><li>a</li></ul>\n<h2 id=\"h\">H</h2>\n"},
    {"the separator row is left out", "| a | b |\n|---|:--:|\n| c | d |",
     "<table><tr><th>a</th><th>b</th></tr><tr><td>c</td><td>d</td></tr></table>\n"},
    {"a second row of text is a data row", "| a |\n| b |\n| c |",
     "<table><tr><th>a</th></tr><tr><td>b</td></tr><tr><td>c</td></tr></table>\n"},
    {"only the second row is tested as separator", "| a |\n| b |\n|---|",
     "<table><tr><th>a</th></tr><tr><td>b</td></tr><tr><td>---</td></tr></table>\n"},
    {"a bare bar as the second row is a separator", "| h |\n|", "<table><tr><th>h</th></tr></table>\n"},
    {"cells are trimmed and inline", "|| **a** |`b`||",
     "<table><tr><th><b>a</b></th><th><code>b</code></th></tr></table>\n"},
    {"a table ends at the next other line", "| a |\n\nb\n| c |",
     "<table><tr><th>a</th></tr></table>\n<p>b</p>\n<table><tr><th>c</th></tr></table>\n"},
    {"a table row ends the paragraph", "text\n| a |", "<p>text</p>\n<table><tr><th>a</th></tr></table>\n"},
    {"a table inside an open list", "- a\n| t |",
     "<ul><li>a</li><table><tr><th>t</th></tr></table>\n</ul>\n"},
    {"numbered, indented dash, numbered", "1. one\n  - two\n2. three",
     "<ol><li>one</li></ol>\n<ul><li>two</li></ul>\n<ol><li>three</li></ol>\n"},
    {"both bullets and any number", "- a\n* b\n\n7. c\n12. d",
     "<ul><li>a</li><li>b</li></ul>\n<ol><li>c</li><li>d</li></ol>\n"},
    {"a long item continues on indented lines", "- a long\n  item that goes\n    on and on\n- next",
     "<ul><li>a long item that goes on and on</li><li>next</li></ul>\n"},
    {"an indented star or number inside a list continues the item", "- a\n  * b\n  2. c",
     "<ul><li>a * b 2. c</li></ul>\n"},
    {"an indented line without a list is a paragraph line", "  more\n  text", "<p>more text</p>\n"},
    {"an indented first item opens a list", "  * b\n  more", "<ul><li>b more</li></ul>\n"},
    {"lines that are no list items", "1.5 litres\n-x\na. b\n.  c", "<p>1.5 litres -x a. b .  c</p>\n"},
    {"a paragraph right after a list is written inside it", "- a\ntext\n\nafter",
     "<ul><li>a</li><p>text</p>\n</ul>\n<p>after</p>\n"},
    {"after a note an indented line is paragraph text", "- a\n> n\n  more",
     "<ul><li>a</li><div class=\"mnote\">n</div>\n<p>more</p>\n</ul>\n"},
    {"three note lines give three boxes", "> one\n> two\n> three",
     "<div class=\"mnote\">one</div>\n<div class=\"mnote\">two</div>\n<div class=\"mnote\">three</div>\n"},
    {"a bare > is an empty note, >x is text", ">\n\n>x", "<div class=\"mnote\"></div>\n<p>&gt;x</p>\n"},
    {"a star between spaces stays", "a * b", "<p>a * b</p>\n"},
    {"a word between single stars is italic", "*word* here", "<p><i>word</i> here</p>\n"},
    {"an unclosed double star is bold to the end", "**bold to the end", "<p><b>bold to the end</b></p>\n"},
    {"both left open close italic first", "**a *b", "<p><b>a <i>b</i></b></p>\n"},
    {"code between back-quotes", "use `a*b <c>` now", "<p>use <code>a*b &lt;c&gt;</code> now</p>\n"},
    {"a lone or final back-quote is text", "a ` b\n\nend`", "<p>a ` b</p>\n<p>end`</p>\n"},
    {"https, mailto and # links",
     "[site](https://x.example/a?b=1&c=2) [mail](mailto:a@x.example) [up](#ajustes)",
     "<p><a href=\"https://x.example/a?b=1&amp;c=2\">site</a> <a href=\"mailto:a@x.example\">mail</a> "
     "<a href=\"#ajustes\">up</a></p>\n"},
    {"a plain web address is no link", "[web](http://x.example)", "<p>[web](http://x.example)</p>\n"},
    {"a script address is no link", "[run](javascript:alert(1))", "<p>[run](javascript:alert(1))</p>\n"},
    {"quotes cannot leave the address", "[x](https://a\" onclick=\"b)",
     "<p><a href=\"https://a&quot; onclick=&quot;b\">x</a></p>\n"},
    {"a link's text is not formatted", "[**b** `c`](#x)", "<p><a href=\"#x\">**b** `c`</a></p>\n"},
    {"a link without its closing parenthesis is text", "[a](#x", "<p>[a](#x</p>\n"},
    {"text is escaped, the apostrophe stays", "<script>alert(\"x\") & 'y'</script>",
     "<p>&lt;script&gt;alert(&quot;x&quot;) &amp; 'y'&lt;/script&gt;</p>\n"},
    {"a one-line comment hides only its line", "a\n<!-- hidden -->\nb", "<p>a b</p>\n"},
    {"a comment left open hides the rest", "a\n<!-- open\n## gone\nb", "<p>a</p>\n"},
    {"a comment ends on the line with -->", "<!-- x\ny\n-->z\nw", "<p>w</p>\n"},
};

TEST(Markdown, RendersEachCase) {
  // Both checks are non-fatal, so one run reports every case that differs.
  for (const MarkdownCase& c : CASES) {
    const MarkdownPage page = render_markdown(c.markdown);
    EXPECT_EQ(page.html, c.html) << c.name;
    EXPECT_EQ(check_manual_html(page.html), "") << c.name;
  }
}

// Flattens a contents list into one string, each chapter as "id=title[...]" with its sections as
// "id=title;" between the brackets, so a single comparison covers ids, titles, grouping and order.
// A chapter without sections ends in "[]".
std::string toc_text(const std::vector<ManualTocEntry>& toc) {
  std::string text;
  for (const ManualTocEntry& entry : toc) {
    text += entry.id + "=" + entry.title + "[";
    for (const ManualTocItem& item : entry.sub) text += item.id + "=" + item.title + ";";
    text += "]";
  }
  return text;
}

TEST(Markdown, ContentsListChaptersWithTheirSections) {
  const MarkdownPage page = render_markdown(
      "# Title\n### early\n## One **bold**\n### Sub &amp; <x>\n## Two\n### A\n### A\n# Another\n### B");
  // "early" is missing because no chapter is open yet when it comes. "# Another" neither makes an
  // entry nor ends chapter "Two", so "B" still lands there. Titles lose their "**" but keep
  // "&amp;" and "<x>" as written, since they are not escaped.
  EXPECT_EQ(toc_text(page.toc), "one-bold=One bold[sub-amp-x=Sub &amp; <x>;]two=Two[a=A;a-2=A;b=B;]");
}

TEST(Markdown, NumberedIdsSkipIdsAlreadyTaken) {
  const MarkdownPage page = render_markdown("## x-2\n## x\n## x\n## X\n## x-2");
  // The second "x" would be "x-2", which the first heading already holds, so it becomes "x-3". "X"
  // has the same base id as "x" and gets "x-4", and the repeated "x-2" is numbered from its own
  // base, giving "x-2-2".
  EXPECT_EQ(toc_text(page.toc), "x-2=x-2[]x=x[]x-3=x[]x-4=X[]x-2-2=x-2[]");
}

// Inputs that would make a careless renderer nest, recurse or take quadratic time; each must
// come out as the renderer's own markup, fast enough to finish here at all.
std::string repeat(std::string_view piece, std::size_t bytes) {
  // Whole pieces are added until the size is reached, so the result can run past `bytes` by less
  // than one piece: five-byte pieces for 1048576 bytes give 1048580.
  std::string text;
  while (text.size() < bytes) text += piece;
  return text;
}

constexpr std::size_t MIB = 1 << 20;
// Documents of many short lines cost the sanitizers far more per byte; a quarter of a megabyte
// still takes hours where the time grows with the square of the length.
constexpr std::size_t QUARTER_MIB = MIB / 4;

TEST(Markdown, PathologicalDocumentsRenderAsTheirOwnMarkup) {
  struct Case {
    const char* name;
    std::string markdown;
    std::string html;  // expected whole, or empty when only the checks apply
  };
  // Expected sizes follow from the markup. Four stars open and close one bold, so MIB stars give
  // MIB / 4 times the seven bytes of "<b></b>", or 7 * MIB / 4. Two back-quotes give the 13 bytes
  // of "<code></code>", hence 13 * QUARTER_MIB / 2. For "* " repeated, trimming drops the final
  // space and the bullet takes two more bytes, leaving MIB - 3. With "[a](x" repeated, each
  // bracket finds the one ")" at the end, but an address starting with "x" is not allowed, so
  // everything stays text.
  const Case cases[] = {
      {"a megabyte of stars", std::string(MIB, '*'), "<p>" + repeat("<b></b>", 7 * MIB / 4) + "</p>\n"},
      {"stars between spaces", repeat("* ", MIB), "<ul><li>" + repeat("* ", MIB - 2).substr(0, MIB - 3) + "</li></ul>\n"},
      {"a megabyte of opening brackets", std::string(MIB, '['), "<p>" + std::string(MIB, '[') + "</p>\n"},
      {"links that never close", repeat("[a](", MIB), "<p>" + repeat("[a](", MIB) + "</p>\n"},
      {"links closed once at the very end", repeat("[a](x", MIB) + ")", "<p>" + repeat("[a](x", MIB) + ")</p>\n"},
      {"a megabyte of links", repeat("[a](#b)", MIB), ""},
      {"many back-quotes", std::string(QUARTER_MIB, '`'), "<p>" + repeat("<code></code>", 13 * QUARTER_MIB / 2) + "</p>\n"},
      {"a megabyte of one long line", std::string(MIB, 'a'), "<p>" + std::string(MIB, 'a') + "</p>\n"},
      {"a megabyte of quotes", std::string(MIB, '"'), "<p>" + repeat("&quot;", 6 * MIB) + "</p>\n"},
      {"many table bars", repeat("|\n", QUARTER_MIB), ""},
      {"many cells", "|" + repeat("a|", QUARTER_MIB), ""},
      {"notes in notes", repeat("> ", MIB), ""},
      {"ever deeper indentation", [] {
         std::string doc;
         // The indent runs from 0 to 399 spaces and starts over; every third line is numbered.
         // From two spaces on, a "1. b" line continues the item above while a "- a" line starts a
         // new one, so both paths are mixed without any nesting.
         for (int i = 0; doc.size() < MIB; ++i) doc += std::string(i % 400, ' ') + (i % 3 ? "- a\n" : "1. b\n");
         return doc;
       }(), ""},
      {"list kinds alternating", repeat("1. a\n- b\n", QUARTER_MIB), ""},
      {"equal headings", repeat("## a\n", QUARTER_MIB), ""},
      {"comment openers", repeat("<!--\n", MIB), ""},
      {"a number a megabyte long", std::string(MIB, '7') + ". x", "<ol><li>x</li></ol>\n"},
      {"continuation lines", "- a\n" + repeat("  b\n", QUARTER_MIB), ""},
  };
  for (const Case& c : cases) {
    // Going through render_manual puts the version search and the placeholder filling under the
    // same load as the renderer.
    const RenderedManual manual = render_manual(c.markdown, "1.0");
    // An empty `html` means that no exact output is given, not that none is expected.
    if (!c.html.empty()) {
      EXPECT_EQ(manual.page.html, c.html) << c.name;
    }
    // This check runs for every case and also receives the input's size.
    EXPECT_EQ(check_rendered_manual(manual, c.markdown.size()), "") << c.name;
  }
}

TEST(Markdown, EqualHeadingsGetTheirNumbersInOrder) {
  // The piece is five bytes long, so 5 * 100000 bytes make exactly 100000 headings. The first gets
  // "a" and the second "a-2", which makes the last one "a-100000".
  const MarkdownPage page = render_markdown(repeat("## a\n", 5 * 100000));
  // Stops the test on a wrong count, so back() is not called on an empty list.
  ASSERT_EQ(page.toc.size(), 100000u);
  EXPECT_EQ(page.toc.back().id, "a-100000");
}

}  // namespace
