// The inline part of the manual's Markdown: one line, or a paragraph joined from its lines, as
// HTML. All text is escaped; the only elements made are b, i, code and a.
#pragma once
#include <string>
#include <string_view>

// "&", "<", ">" and '"' as character references; the apostrophe stays, since every attribute
// this renderer writes is in double quotes.
std::string escape_html(std::string_view text);
void append_escaped(std::string& out, std::string_view text);

// The text escaped, with "**" as bold, a single "*" before a non-space as italic (closed by the
// next single "*"), text between two back-quotes as code, and [text](address) as a link when the
// address begins with "https://", "mailto:" or "#" (anything else stays text). Bold and italic
// still open at the end are closed there. Time and memory stay linear in the text's length.
std::string md_inline(std::string_view text);

// The same, appended to `out`.
void append_md_inline(std::string& out, std::string_view text);
