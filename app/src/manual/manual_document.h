// One manual document rendered: its version, its HTML body and its table of contents.
#pragma once
#include <string>
#include <string_view>

#include "manual/markdown.h"

struct RenderedManual {
  std::string version;  // without the leading "v"
  MarkdownPage page;
};

// The version named on the document's first line ("<!-- manual-version: 0.4.2 -->"): the text
// after the first "manual-version:" up to the next "-->" (or the line's end), trimmed; the
// fallback when the first line names none.
std::string manual_version(std::string_view document, std::string_view fallback);

// The document's version, then the document with every "{{VERSION}}" replaced by the
// program's version, rendered.
RenderedManual render_manual(std::string_view document, std::string_view app_version);
