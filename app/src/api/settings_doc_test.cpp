/*
 * Checks the settings document against a real settings file in the test data directory. Each test
 * starts without that file, so the values it reads come from the template or from its own save.
 * Answers are compared as exact JSON text, which pins the order of sections and keys as well.
 */
#include "api/settings_doc.h"

#include <gtest/gtest.h>

#include "base/settings.h"
#include "test_support/log_tail.h"
#include "test_support/test_data_dir.h"

namespace {

void fresh_settings() {
  test_data_dir();
  // Both the file and its .tmp sibling go, so nothing from an earlier test or case is read.
  remove_data_files({"vantrisupport.ini", "vantrisupport.ini.tmp"});
}

std::string setting(const char* section, const char* key) {
  return settings_get(settings_load(), section, key);
}

}  // namespace

TEST(SettingsDoc, WithoutAFileMakesItAndAnswersTheTemplateInKeyOrder) {
  fresh_settings();
  EXPECT_EQ(dump_json(settings_json()),
            R"({"general":{"nombre":"","idioma":"es","buscar_actualizaciones":"si","servidor":"",)"
            R"("conexion":"auto"},"recibir":{"disponible":"si","permitir_control":"si",)"
            R"("compartir_audio":"si","calidad":"auto","fps":"30","sonido":"si","llamadas":"si",)"
            R"("desatendido":"si","monitores":"todos"},"llamada":{"microfono":"","bocina":"",)"
            R"("procesar_voz":"si","microfono_nombre":"","bocina_nombre":""}})");
  EXPECT_TRUE(fs::exists(data_file("vantrisupport.ini")));
}

TEST(SettingsDoc, SavesThePairsItHoldsAndLogsHowMany) {
  // The cases cover each kind of value: 60 is saved as "60", false as "no", a list as compact
  // JSON. Null, wrong shapes and unknown names save nothing, and "Nombre" is not "nombre", as case
  // counts.
  struct Case {
    const char* request;
    const char* logged;  // "" when nothing may be logged
    std::vector<std::pair<std::string, std::string>> after;  // "section.key", value
  } cases[] = {
      {R"({"recibir":{"fps":60,"sonido":false}})", "[AJUSTES] 2 valores guardados",
       {{"recibir.fps", "60"}, {"recibir.sonido", "no"}, {"recibir.calidad", "auto"}}},
      {R"({"recibir":{"sonido":true,"fps":1.5,"monitores":["DISPLAY1",2]}})",
       "[AJUSTES] 3 valores guardados",
       {{"recibir.sonido", "si"}, {"recibir.fps", "1.5"}, {"recibir.monitores", R"(["DISPLAY1",2])"}}},
      {R"({"general":{"nombre":null}})", "[AJUSTES] 0 valores guardados", {{"general.nombre", ""}}},
      {R"({"general":"nombre","llamada":[1]})", "[AJUSTES] 0 valores guardados", {}},
      {R"([{"general":{"nombre":"x"}}])", "[AJUSTES] 0 valores guardados", {{"general.nombre", ""}}},
      {R"({"otra":{"nombre":"x"},"general":{"otro":"x","Nombre":"x"}})",
       "[AJUSTES] 0 valores guardados", {{"general.nombre", ""}}},
      {R"({"general":{"servidor":"https://senal.example/","nombre":"Ana"}})",
       "[AJUSTES] 2 valores guardados",
       {{"general.servidor", "https://senal.example/"}, {"general.nombre", "Ana"}}},
      {R"({"general":{"servidor":""}})", "[AJUSTES] 1 valores guardados", {{"general.servidor", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    fresh_settings();
    LogTail tail;
    const Json answer = settings_update(parse_json(c.request).value());
    EXPECT_EQ(dump_json(answer),
              R"({"ok":true,"msg":"Ajustes guardados","ajustes":)" + dump_json(settings_json()) + "}");
    // Drops the first 20 characters, which stand before the message and are not compared; min
    // keeps substr from throwing when the text is shorter. The rest must be exactly the one
    // expected line.
    EXPECT_EQ(tail.text().substr(std::min<std::size_t>(20, tail.text().size())),
              std::string(c.logged) + "\n");
    for (const auto& [name, value] : c.after) {
      // Splits at the first dot: "recibir.fps" gives section "recibir" and key "fps".
      const auto dot = name.find('.');
      EXPECT_EQ(setting(name.substr(0, dot).c_str(), name.substr(dot + 1).c_str()), value) << name;
    }
  }
}

TEST(SettingsDoc, ABadServerStopsTheSaveWithEarlierPairsKept) {
  fresh_settings();
  LogTail tail;
  // SETTINGS_KEYS has idioma, then servidor, then conexion: the first is saved, the bad address
  // ends the save, and conexion is not reached and keeps its template value.
  const Json answer = settings_update(
      parse_json(R"({"general":{"idioma":"en","servidor":"ftp://x","conexion":"relevo"}})").value());
  EXPECT_EQ(dump_json(answer), R"({"ok":false,"msg":"El servidor debe empezar con https://"})");
  EXPECT_EQ(setting("general", "idioma"), "en");
  EXPECT_EQ(setting("general", "servidor"), "");
  EXPECT_EQ(setting("general", "conexion"), "auto");
  // The refusal returns before the count is logged, even though one pair was saved.
  EXPECT_EQ(tail.text(), "");
}
