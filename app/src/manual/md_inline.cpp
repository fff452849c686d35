// The walk goes over the text as written and escapes what it copies. Escaping neither makes nor
// removes a "*", "`", "[", "]", "(" or ")", nor changes whether the character after a star is
// white space or how an address begins, so this reads the same as walking the escaped text.
#include "manual/md_inline.h"

#include <algorithm>

#include "manual/text_view.h"
#include "sys/unicode.h"

namespace {

// The first place at or after `from` where `needle` occurs, for calls whose `from` never goes
// back. A result that still lies at or after the new `from` is the answer again, so the text is
// scanned about once in all, however many "[" ask: a line of a million brackets stays linear.
class ForwardFinder {
 public:
  ForwardFinder(std::string_view text, std::string_view needle) : text_(text), needle_(needle) {}

  std::size_t next(std::size_t from) {
    if (searched_ && (found_ == std::string_view::npos || found_ >= from)) return found_;
    searched_ = true;
    found_ = text_.find(needle_, from);
    return found_;
  }

 private:
  std::string_view text_, needle_;
  bool searched_ = false;
  std::size_t found_ = 0;
};

// Link addresses that may be followed from the manual: secure web pages, mail and places in
// the manual itself. Plain web addresses and script addresses stay text.
bool is_allowed_address(std::string_view address) {
  return address.starts_with("https://") || address.starts_with("mailto:") || address.starts_with("#");
}

constexpr std::string_view ESCAPED = "&<>\"";
// The characters at which the walk stops: the escaped ones are copied in runs between them.
constexpr std::string_view MARKUP = "*`[";

}  // namespace

void append_escaped(std::string& out, std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t special = std::min(text.find_first_of(ESCAPED, at), text.size());
    out += text.substr(at, special - at);
    if (special == text.size()) break;
    switch (text[special]) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += "&quot;"; break;
    }
    at = special + 1;
  }
}

std::string escape_html(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  append_escaped(out, text);
  return out;
}

void append_md_inline(std::string& out, std::string_view s) {
  bool bold = false, italic = false;
  ForwardFinder link_middle(s, "](");
  ForwardFinder link_end(s, ")");

  std::size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '*' && i + 1 < s.size() && s[i + 1] == '*') {
      out += bold ? "</b>" : "<b>";
      bold = !bold;
      i += 2;
      continue;
    }
    if (c == '*') {
      if (italic) {
        out += "</i>";
        italic = false;
      } else if (i + 1 < s.size() && !is_unicode_space(char_at(s, i + 1))) {
        out += "<i>";
        italic = true;
      } else {
        out += '*';
      }
      ++i;
      continue;
    }
    if (c == '`' && i + 1 < s.size()) {
      // Without a closing back-quote there is none after this one either.
      const std::size_t close = s.find('`', i + 1);
      if (close != std::string_view::npos) {
        out += "<code>";
        append_escaped(out, s.substr(i + 1, close - i - 1));
        out += "</code>";
        i = close + 1;
        continue;
      }
    }
    if (c == '[') {
      const std::size_t middle = link_middle.next(i);
      const std::size_t end = middle == std::string_view::npos ? middle : link_end.next(middle + 2);
      if (end != std::string_view::npos) {
        const std::string_view address = s.substr(middle + 2, end - middle - 2);
        if (is_allowed_address(address)) {
          out += "<a href=\"";
          append_escaped(out, address);
          out += "\">";
          append_escaped(out, s.substr(i + 1, middle - i - 1));
          out += "</a>";
          i = end + 1;
          continue;
        }
      }
    }
    // Plain text up to the next character that may begin markup.
    const std::size_t next = std::min(s.find_first_of(MARKUP, i + 1), s.size());
    append_escaped(out, s.substr(i, next - i));
    i = next;
  }
  if (italic) out += "</i>";
  if (bold) out += "</b>";
}

std::string md_inline(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  append_md_inline(out, text);
  return out;
}
