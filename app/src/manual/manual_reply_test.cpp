/*
 * Follows a manual from its version line to the page that prints it: version reading and
 * placeholder filling on short texts, then the reply for each language, the two built-in
 * documents, and the print page. The reply's HTML is compared with a fresh rendering of the
 * built-in document, and the print page is searched for the reply's HTML, so those expectations
 * move with the text. Titles, chapter names, button words and the version 0.4.2 are written out
 * here and have to change together with the manuals.
 */
#include "manual/manual_reply.h"

#include <gtest/gtest.h>

#include "embedded_files.h"
#include "fuzz/manual_checks.h"
#include "base/app_info.h"
#include "manual/manual_document.h"

namespace {

// Lists the keys in the order the object yields them. The callers compare with lists that are not
// alphabetical ("ok", "lang", "html"), so they would fail with a Json that sorts its keys.
std::vector<std::string> keys_of(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

TEST(ManualVersion, IsReadFromTheFirstLineOnly) {
  const struct {
    std::string document, version;
  } cases[] = {
      {"<!-- manual-version: 0.4.2 -->\n# T", "0.4.2"},
      {"<!-- manual-version: 0.4.2 -->\r\n# T", "0.4.2"},
      {"<!-- manual-version:1.0", "1.0"},
      {"x manual-version: 2 --> manual-version: 3 -->", "2"},
      {"<!-- manual-version:  -->", ""},
      {"# T\n<!-- manual-version: 9 -->", "fallback"},
      {"", "fallback"},
  };
  // The value ends at the first "-->" or, without one, at the end of the text: the fourth case
  // gives "2", not "3". A marker with nothing in it yields an empty version, not the fallback,
  // which stands in when the first line has no marker.
  for (const auto& c : cases) EXPECT_EQ(manual_version(c.document, "fallback"), c.version) << c.document;
}

TEST(ManualVersion, PlaceholdersTakeTheProgramsVersion) {
  // The text has no version marker, so the second argument becomes the version. The id
  // "manual-9-8-7" shows that the placeholder is filled before the heading's id is made.
  const RenderedManual manual = render_manual("# Manual {{VERSION}}\nFor {{VERSION}}.", "9.8.7");
  EXPECT_EQ(manual.version, "9.8.7");
  EXPECT_EQ(manual.page.html, "<h1 id=\"manual-9-8-7\">Manual 9.8.7</h1>\n<p>For 9.8.7.</p>\n");
}

TEST(ManualReply, LanguageIsEnglishOnlyForExactlyEn) {
  const struct {
    const char* asked;
    const char* given;
  } cases[] = {{"en", "en"}, {"es", "es"}, {"", "es"}, {"EN", "es"}, {"en-US", "es"}, {"fr", "es"}, {"en ", "es"}};
  for (const auto& c : cases) {
    EXPECT_EQ(manual_language(c.asked), c.given) << c.asked;
    const Json reply = manual_json(c.asked);
    EXPECT_EQ(reply["lang"], c.given) << c.asked;
    // The document is picked by the expected language, not by reply["lang"], so a reply that names
    // one language and carries the other's HTML fails.
    EXPECT_EQ(reply["html"], render_manual(std::string(c.given) == "en" ? MANUAL_EN : MANUAL_ES, APP_VERSION).page.html)
        << c.asked;
  }
}

TEST(ManualReply, HasItsKeysInOrderWithTheWordsOfItsLanguage) {
  const struct {
    const char* lang;
    const char* title;
    const char* ver;
    const char* toc;
  } cases[] = {{"es", "Manual de usuario", "Manual de la", "Contenido"}, {"en", "User manual", "Manual for", "Contents"}};
  for (const auto& c : cases) {
    const Json reply = manual_json(c.lang);
    EXPECT_EQ(keys_of(reply), (std::vector<std::string>{"ok", "lang", "html", "toc", "version", "txt"}));
    EXPECT_EQ(reply["ok"], true);
    // The marker inside the manuals holds "0.4.2"; the reply puts the "v" in front.
    EXPECT_EQ(reply["version"], "v0.4.2");
    EXPECT_EQ(keys_of(reply["toc"][0]), (std::vector<std::string>{"id", "title", "sub"}));
    EXPECT_EQ(reply["txt"], (Json{{"title", c.title}, {"ver", c.ver}, {"toc", c.toc}})) << c.lang;
    EXPECT_EQ(keys_of(reply["txt"]), (std::vector<std::string>{"title", "ver", "toc"}));
  }
}

// The chapters and the sections that the help tab's contents list and the manuals' readers
// rely on, in both languages.
TEST(BuiltInManuals, HaveTheirChaptersInOrder) {
  const std::vector<std::string> spanish = {
      "Primeros pasos (no se instala nada)", "Las dos formas de usarlo", "Recibir soporte (Esta PC)",
      "Dar soporte (Conectar a otra PC)", "Acceso desatendido (con contraseña)", "Varios monitores",
      "Varias sesiones a la vez", "Llamar a un ID (como teléfono)", "Varias llamadas: espera, cambiar y unir",
      "Panel de la llamada", "Llamada de soporte (pestaña Llamada)", "Ajustes", "Cómo funciona y tu privacidad",
      "Problemas comunes", "Qué hacer si quiero desinstalar Vantri Support", "Actualizaciones"};
  const std::vector<std::string> english = {
      "Getting started (nothing to install)", "The two ways to use it", "Getting support (This PC)",
      "Giving support (Connect to another PC)", "Unattended access (with password)", "Several monitors",
      "Several sessions at once", "Calling an ID (like a phone)", "Several calls: hold, switch and merge",
      "The call panel", "Support call (Call tab)", "Settings", "How it works and your privacy", "Common problems",
      "What to do if I want to uninstall Vantri Support", "Updates"};
  // `chapters` refers to one of the two lists above, which outlive the array; the section lists
  // are built in the initializer and so are held by value.
  const struct {
    std::string_view document;
    const std::vector<std::string>& chapters;
    std::vector<std::string> support_sections, viewer_sections;
  } cases[] = {
      {MANUAL_ES, spanish, {"Cuando alguien pide entrar", "Durante la sesión (barra de arriba)"}, {"El visor"}},
      {MANUAL_EN, english, {"When someone asks to connect", "During the session (bar at the top)"}, {"The viewer"}},
  };
  for (const auto& c : cases) {
    // The marker has to be the very first bytes, since a version is looked for on the first line
    // alone, and the level-1 title follows directly.
    EXPECT_TRUE(c.document.starts_with("<!-- manual-version: 0.4.2 -->\n# ")) << c.chapters[0];
    const RenderedManual manual = render_manual(c.document, APP_VERSION);
    EXPECT_EQ(check_manual_html(manual.page.html), "");
    std::vector<std::string> titles;
    // The level-1 title makes no contents entry, so the first title collected is the first
    // chapter.
    for (const ManualTocEntry& entry : manual.page.toc) titles.push_back(entry.title);
    EXPECT_EQ(titles, c.chapters);
    // ASSERT ends the test when the count differs, so toc[2] and toc[3] below are not read out of
    // range.
    ASSERT_EQ(manual.page.toc.size(), 16u);
    std::vector<std::string> support, viewer;
    for (const ManualTocItem& item : manual.page.toc[2].sub) support.push_back(item.title);
    for (const ManualTocItem& item : manual.page.toc[3].sub) viewer.push_back(item.title);
    EXPECT_EQ(support, c.support_sections);
    EXPECT_EQ(viewer, c.viewer_sections);
  }
}

TEST(PrintPage, ShowsTheManualOfItsLanguage) {
  const struct {
    const char* asked;
    const char* lang;
    const char* title;
    const char* button;
  } cases[] = {{"en", "en", "User manual", "Print / Save as PDF"},
               {"", "es", "Manual de usuario", "Imprimir / Guardar como PDF"},
               {"EN", "es", "Manual de usuario", "Imprimir / Guardar como PDF"}};
  for (const auto& c : cases) {
    const std::string page = manual_print_page(c.asked);
    EXPECT_TRUE(page.starts_with("<!doctype html>\n<html lang=\"" + std::string(c.lang) + "\">")) << c.asked;
    EXPECT_NE(page.find("<title>Vantri Support · " + std::string(c.title) + "</title>"), std::string::npos) << c.asked;
    EXPECT_NE(page.find("<h1 style=\"margin:0\">Vantri Support · " + std::string(c.title) + "</h1><div>v0.4.2</div>"),
              std::string::npos)
        << c.asked;
    EXPECT_NE(page.find(std::string("🖨 ") + c.button + "</button>"), std::string::npos) << c.asked;
    // The body has to appear unescaped and unchanged, in the language given rather than the one
    // asked for: "EN" must lead to the same HTML as "es".
    EXPECT_NE(page.find(manual_json(c.lang)["html"].get<std::string>()), std::string::npos) << c.asked;
    EXPECT_NE(page.find("<img src=\"/img/emblema-512.png\""), std::string::npos);
    EXPECT_NE(page.find("setTimeout(function () { window.print(); }, 600)"), std::string::npos);
    // No placeholder may be left over. The search covers the manual's text too, so a manual that
    // showed a literal "{{" would fail here.
    EXPECT_EQ(page.find("{{"), std::string::npos) << c.asked;
  }
}

TEST(PrintPage, FillsEachPlaceholderOnceAndEscapesAllButTheBody) {
  const Json reply = {{"ok", true},
                      {"lang", "en"},
                      {"html", "<p>{{title}} {{body}}</p>"},
                      {"toc", Json::array()},
                      {"version", "v<b>\"1\"</b>"},
                      {"txt", {{"title", "A&B {{print}}"}}}};
  // The title brings in "{{print}}" and the body "{{title}}" and "{{body}}"; all three survive
  // because filled-in text is not scanned again. An unknown name and an unclosed "{{" are copied
  // as they stand. The reply has no words for the button, so fill_print_page supplies them itself.
  EXPECT_EQ(fill_print_page("{{lang}}|{{title}}|{{version}}|{{print}}|{{body}}|{{other}}|{{", reply),
            "en|A&amp;B {{print}}|v&lt;b&gt;&quot;1&quot;&lt;/b&gt;|Print / Save as PDF|<p>{{title}} {{body}}</p>|"
            "{{other}}|{{");
}

}  // namespace
