// What the manual renderer promises for any input, checked by its fuzz target and by the tests
// that replay the inputs the fuzzer kept (corpus/manual/). Each check gives an empty text when
// the promise holds, else what broke. Crashes, leaks and undefined behaviour are the
// sanitizers' to catch, running away the fuzzer's time-out.
#pragma once
#include <string>
#include <string_view>

#include "manual/manual_document.h"

// The HTML holds only the renderer's own elements, with ids of a-z, 0-9 and "-" and links to
// https, mailto and "#" addresses only; every other "<", ">", '"' and "&" of the text came out
// escaped; it is valid UTF-8.
std::string check_manual_html(std::string_view html);

// A document of `document_size` bytes rendered to such HTML no more than a fixed factor larger
// than itself, every heading id is unique and every table-of-contents entry points at one.
std::string check_rendered_manual(const RenderedManual& manual, std::size_t document_size);

// The data rendered as a document passes check_rendered_manual, and md_inline of the whole
// data keeps the promises of check_manual_html.
std::string check_manual_markdown(std::string_view data);
