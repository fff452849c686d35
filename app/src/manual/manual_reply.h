// What the help tab and the print page get: a built-in manual rendered in the asked language.
#pragma once
#include <string>
#include <string_view>

#include "sys/json.h"

// "en" for exactly "en"; "es" for anything else (empty, "EN", "en-US", ...).
std::string_view manual_language(std::string_view lang);

// {ok, lang, html, toc, version, txt}: the manual of that language as HTML, its chapters with
// their sections, "v" and its version, and the words the help tab shows around it. Never fails.
Json manual_json(std::string_view lang);

// The stand-alone page that prints the manual of that language.
std::string manual_print_page(std::string_view lang);

// The print page made from a template and a manual_json reply: "{{lang}}", "{{title}}",
// "{{version}}", "{{print}}" (the print button's words) and "{{body}}" (the HTML) are filled in
// one pass, so nothing a value holds is taken for a placeholder. Every value but the body,
// which the renderer made, is escaped.
std::string fill_print_page(std::string_view page_template, const Json& reply);
