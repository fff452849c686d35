#include "base/settings.h"

#include <gtest/gtest.h>

#include <optional>

#include "test_support/env_var.h"
#include "test_support/test_data_dir.h"

namespace {

void fresh_settings() {
  test_data_dir();
  std::error_code ec;
  fs::remove_all(settings_path(), ec);
  remove_data_files({"vantrisupport.ini.tmp"});
}

std::string crlf(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace

TEST(SettingsTemplate, HoldsEveryKeyWithItsDefault) {
  EXPECT_EQ(std::count(SETTINGS_TEMPLATE.begin(), SETTINGS_TEMPLATE.end(), '\n'), 49);
  EXPECT_EQ(SETTINGS_TEMPLATE.back(), '\n');
  EXPECT_EQ(SETTINGS_TEMPLATE.find('\r'), std::string_view::npos);
  const Settings defaults = parse_ini(SETTINGS_TEMPLATE);
  const Settings expected = {
      {{"general", "nombre"}, ""},           {{"general", "idioma"}, "es"},
      {{"general", "buscar_actualizaciones"}, "si"}, {{"general", "servidor"}, ""},
      {{"general", "conexion"}, "auto"},     {{"recibir", "disponible"}, "si"},
      {{"recibir", "permitir_control"}, "si"}, {{"recibir", "compartir_audio"}, "si"},
      {{"recibir", "calidad"}, "auto"},      {{"recibir", "fps"}, "30"},
      {{"recibir", "sonido"}, "si"},         {{"recibir", "llamadas"}, "si"},
      {{"recibir", "desatendido"}, "si"},    {{"recibir", "monitores"}, "todos"},
      {{"llamada", "microfono"}, ""},        {{"llamada", "microfono_nombre"}, ""},
      {{"llamada", "bocina"}, ""},           {{"llamada", "bocina_nombre"}, ""},
      {{"llamada", "procesar_voz"}, "si"},
  };
  EXPECT_EQ(defaults, expected);
  for (const SettingsKey& k : SETTINGS_KEYS) {
    EXPECT_TRUE(defaults.count({std::string(k.section), std::string(k.key)})) << k.key;
  }
  // Key lines: "key = default", or "key =" when the default is empty.
  EXPECT_NE(SETTINGS_TEMPLATE.find("\nidioma = es\n"), std::string_view::npos);
  EXPECT_NE(SETTINGS_TEMPLATE.find("\nnombre =\n"), std::string_view::npos);
}

TEST(SettingsLoad, FirstReadWritesTheTemplateWithCrLf) {
  fresh_settings();
  const Settings s = settings_load();
  EXPECT_EQ(read_file(settings_path()).value_or(""), crlf(SETTINGS_TEMPLATE));
  EXPECT_EQ(s, parse_ini(SETTINGS_TEMPLATE));
  EXPECT_EQ(settings_get(s, "recibir", "fps"), "30");
  EXPECT_EQ(settings_get(s, "recibir", "nada"), "");
  EXPECT_EQ(settings_get(s, "Recibir", "fps"), "");  // matched exactly as given
}

TEST(SettingsLoad, FileValuesOverDefaultsAndEmptyIsNotDefault) {
  fresh_settings();
  ASSERT_TRUE(write_file(settings_path(), "[recibir]\nfps = 60\n[general]\nidioma =\n[otra]\nx = 1\n").ok());
  const Settings s = settings_load();
  EXPECT_EQ(settings_get(s, "recibir", "fps"), "60");
  EXPECT_EQ(settings_get(s, "recibir", "sonido"), "si");  // missing: the template's default
  EXPECT_EQ(settings_get(s, "general", "idioma"), "");    // written empty: empty
  EXPECT_EQ(settings_get(s, "otra", "x"), "1");           // pairs the template lacks are kept
}

TEST(ParseIni, ReadsTheWaysPeopleWriteTheFile) {
  struct Case {
    const char* text;
    const char* section;
    const char* key;
    std::optional<std::string> value;  // nothing: the pair is absent
  } cases[] = {
      {"[Recibir]\nFPS = 60", "recibir", "fps", "60"},
      {"[ \xC3\x91" "ame ]\r\nK = Valor\r\n", "\xC3\xB1" "ame", "k", "Valor"},  // values keep case
      {"[a]\r\nk = v\r\n", "a", "k", "v"},                  // no CR left in the value
      {"[a]\nk = \"entre comillas\" ; nota", "a", "k", "entre comillas"},
      {"[a]\nk = uno;dos", "a", "k", "uno;dos"},            // no space before ";": part of it
      {"[a]\nk = uno\t;dos", "a", "k", "uno\t;dos"},
      {"[a]\nk = \"\"x\"\"", "a", "k", "x"},                // every quote at both ends goes
      {"[a]\nk =", "a", "k", ""},
      {"[a]\n  k  =  a = b  ", "a", "k", "a = b"},          // the first "=" splits
      {"[a]\nk = 1\nk = 2", "a", "k", "2"},                 // a later line wins
      {"[a]\n; k = 1", "a", "k", std::nullopt},
      {"[a]\n# k = 1", "a", "k", std::nullopt},
      {"[a]\nk sin igual", "a", "k sin igual", std::nullopt},
      {"k = 1", "", "k", "1"},                              // before any header: empty section
      {"[]\nk = 1", "", "k", "1"},
      {"[a]b]\nk = 1", "a]b", "k", "1"},
      {"[a\nk = 1", "", "k", "1"},                          // not a header: no "=", skipped
      {"\xEF\xBB\xBF[general]\nnombre = Ana", "general", "nombre", "Ana"},
      {"\xC2\xA0[a]\xC2\xA0\n\tk = 1", "a", "k", "1"},      // Unicode white space trimmed
      {"[a]\n=solo", "a", "", "solo"},
  };
  for (const auto& c : cases) {
    const Settings s = parse_ini(c.text);
    const auto it = s.find({c.section, c.key});
    if (c.value) {
      ASSERT_NE(it, s.end()) << c.text;
      EXPECT_EQ(it->second, *c.value) << c.text;
    } else {
      EXPECT_EQ(it, s.end()) << c.text;
    }
  }
}

TEST(SettingsSet, EditsOneLineAndKeepsTheRest) {
  struct Case {
    const char* before;  // the file before (LF here; either line end is read)
    const char* section;
    const char* key;
    const char* value;
    const char* after;      // the file after, with LF standing for CR LF
    const char* reads;      // what the reader then gives for (section, key)
  } cases[] = {
      // A key written in capitals under a header in capitals: replaced, as the key was given.
      {"[Recibir]\nFPS = 60\n", "recibir", "fps", "15", "[Recibir]\nfps = 15\n", "15"},
      // Indentation and an inline comment go with the old line; comments elsewhere stay.
      {"; mio\n[general]\n  idioma = es ; antes\nnombre =\n", "general", "idioma", "en",
       "; mio\n[general]\nidioma = en\nnombre =\n", "en"},
      // A missing key goes after the section's last non-blank line, before the next header.
      {"[general]\nidioma = es\n\n[recibir]\nfps = 30\n", "general", "nombre", "Ana",
       "[general]\nidioma = es\nnombre = Ana\n\n[recibir]\nfps = 30\n", "Ana"},
      {"[general]\nidioma = es\n; fin\n\n\n[recibir]\n", "general", "nombre", "x",
       "[general]\nidioma = es\n; fin\nnombre = x\n\n\n[recibir]\n", "x"},
      {"[recibir]\nfps = 30\n\n\n", "recibir", "sonido", "no",
       "[recibir]\nfps = 30\nsonido = no\n\n\n", "no"},
      // A missing section is appended after an empty line.
      {"[general]\nidioma = es", "llamada", "bocina", "Altavoz",
       "[general]\nidioma = es\n\n[llamada]\nbocina = Altavoz\n", "Altavoz"},
      {"", "general", "nombre", "Ana", "\n[general]\nnombre = Ana\n", "Ana"},
      // Two lines for one key: the first is replaced, the reader still sees the later one.
      {"[general]\nidioma = es\nidioma = en\n", "general", "idioma", "fr",
       "[general]\nidioma = fr\nidioma = en\n", "en"},
      // Line breaks leave the value; an empty value keeps the space after "=".
      {"[general]\nnombre = x\n", "general", "nombre", " Ana\r\nMaría \n",
       "[general]\nnombre = AnaMaría\n", "AnaMaría"},
      {"[general]\nnombre = x\n", "general", "nombre", "", "[general]\nnombre = \n", ""},
      // " ;" is written as given but read as the start of a comment.
      {"[general]\nnombre = x\n", "general", "nombre", "a ; b", "[general]\nnombre = a ; b\n", "a"},
      // The same key in another section and commented-out lines are left alone.
      {"[general]\nfps = 1\n[ Recibir ]\n; fps = 60\nfps = 2\n", "recibir", "fps", "3",
       "[general]\nfps = 1\n[ Recibir ]\n; fps = 60\nfps = 3\n", "3"},
      // Malformed lines stay as they are.
      {"[general]\nlinea suelta\n[x\nidioma = es\n", "general", "idioma", "en",
       "[general]\nlinea suelta\n[x\nidioma = en\n", "en"},
      // A header behind a byte-order mark is not one for the writer: the section is appended.
      {"\xEF\xBB\xBF[general]\nidioma = es\n", "general", "idioma", "en",
       "\xEF\xBB\xBF[general]\nidioma = es\n\n[general]\nidioma = en\n", "en"},
  };
  for (const auto& c : cases) {
    fresh_settings();
    ASSERT_TRUE(write_file(settings_path(), c.before).ok());
    ASSERT_TRUE(settings_set(c.section, c.key, c.value).ok()) << c.before;
    EXPECT_EQ(read_file(settings_path()).value_or(""), crlf(c.after)) << c.before;
    EXPECT_EQ(settings_get(settings_load(), c.section, c.key), c.reads) << c.before;
    EXPECT_EQ(settings_text_with(c.before, c.section, c.key, c.value), crlf(c.after));
  }
}

TEST(SettingsSet, CreatesTheFileFromTheTemplateFirst) {
  fresh_settings();
  ASSERT_TRUE(settings_set("recibir", "fps", "60").ok());
  std::string expected = crlf(SETTINGS_TEMPLATE);
  const size_t at = expected.find("fps = 30");
  expected.replace(at, 8, "fps = 60");
  EXPECT_EQ(read_file(settings_path()).value_or(""), expected);
  EXPECT_FALSE(fs::exists(data_file("vantrisupport.ini.tmp")));
}

TEST(SettingsSet, AnsiFileKeepsEveryLineAndIsSavedAsUtf8) {
  fresh_settings();
  // As an old editor saves it: Windows-1252, "José" and a comment with "ñ".
  ASSERT_TRUE(write_file(settings_path(), "; ma\xF1" "ana\r\n[general]\r\nnombre = Jos\xE9\r\n").ok());
  EXPECT_EQ(settings_get(settings_load(), "general", "nombre"), "Jos\xC3\xA9");
  ASSERT_TRUE(settings_set("general", "idioma", "en").ok());
  EXPECT_EQ(read_file(settings_path()).value_or(""),
            "; ma\xC3\xB1" "ana\r\n[general]\r\nnombre = Jos\xC3\xA9\r\nidioma = en\r\n");
}

TEST(SettingsSet, NeverReplacesAFileItCannotRead) {
  fresh_settings();
  // A folder in the file's place stands for a file that exists but cannot be read.
  ASSERT_TRUE(create_folders(settings_path()).ok());
  EXPECT_EQ(settings_get(settings_load(), "recibir", "fps"), "30");  // readers get the defaults
  const IoStatus s = settings_set("recibir", "fps", "60");
  EXPECT_FALSE(s.ok());
  EXPECT_NE(s.text().find("(os error "), std::string::npos);
  EXPECT_TRUE(fs::is_directory(settings_path()));
  fresh_settings();
}

TEST(SettingsSet, ReportsAFailedWriteAndLeavesTheFile) {
  fresh_settings();
  ASSERT_TRUE(write_file(settings_path(), "[recibir]\r\nfps = 30\r\n").ok());
  ASSERT_TRUE(create_folders(data_file("vantrisupport.ini.tmp")).ok());
  const IoStatus s = settings_set("recibir", "fps", "60");
  EXPECT_FALSE(s.ok());
  EXPECT_NE(s.text().find("(os error "), std::string::npos);
  EXPECT_EQ(read_file(settings_path()).value_or(""), "[recibir]\r\nfps = 30\r\n");
  std::error_code ec;
  fs::remove_all(data_file("vantrisupport.ini.tmp"), ec);
}

TEST(ValidServerUrl, HttpsAnywhereHttpOnlyToThisPc) {
  struct Case {
    const char* url;
    bool valid;
  } cases[] = {
      {"https://a", true},
      {"  https://senal.example.net/ruta  ", true},
      {"https://", false},
      {"https://a b", false},
      {"https://user@host", false},
      {"https://a\"b", false},
      {"https://a\\b", false},
      {"HTTPS://a", false},
      {"http://localhost:8080/x", true},
      {"http://127.0.0.1", true},
      {"http://localhost/", true},
      {"http://localhost:", false},
      {"http://localhost:80a", false},
      {"http://localhost.example.com", false},
      {"http://user@localhost", false},
      {"http://10.0.0.1", false},
      {"ws://localhost", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(valid_server_url(c.url), c.valid) << c.url;
}

TEST(ServerUrl, EnvironmentThenSettingThenBuiltIn) {
  fresh_settings();
  {
    ScopedEnv env("VTS_SERVER", "http://cualquier.cosa//");
    EXPECT_EQ(server_url(), "http://cualquier.cosa");
  }
  {
    ScopedEnv env("VTS_SERVER", "httpx");
    EXPECT_EQ(server_url(), "httpx");
  }
  ScopedEnv env("VTS_SERVER", "wss://ignorado");
  EXPECT_EQ(server_url(), DEFAULT_SERVER_URL);
  ASSERT_TRUE(settings_set("general", "servidor", " https://senal.example.net/ ").ok());
  EXPECT_EQ(server_url(), "https://senal.example.net");
  ASSERT_TRUE(settings_set("general", "servidor", "http://senal.example.net").ok());
  EXPECT_EQ(server_url(), DEFAULT_SERVER_URL);
  EXPECT_EQ(DEFAULT_SERVER_URL.substr(0, 8), "https://");
  EXPECT_NE(DEFAULT_SERVER_URL.back(), '/');
}

TEST(DisplayName, SettingThenComputerNameThenHostName) {
  fresh_settings();
  ScopedEnv computer("COMPUTERNAME", "OFICINA-1");
  ScopedEnv host("HOSTNAME", "linux-host");
  EXPECT_EQ(display_name(), "OFICINA-1");
  ASSERT_TRUE(settings_set("general", "nombre", "  \xC3\x91" "and\xC3\xBA  ").ok());
  EXPECT_EQ(display_name(), "\xC3\x91" "and\xC3\xBA");
  // At most 32 characters, counted as characters.
  std::string long_name;
  for (int i = 0; i < 40; ++i) long_name += "\xC3\xB1";
  ASSERT_TRUE(settings_set("general", "nombre", long_name).ok());
  EXPECT_EQ(display_name(), long_name.substr(0, 64));
  ASSERT_TRUE(settings_set("general", "nombre", "").ok());
  {
    ScopedEnv empty("COMPUTERNAME", " ");
    EXPECT_EQ(display_name(), " ");  // untrimmed
  }
  {
    ScopedEnv empty("COMPUTERNAME", "");
    EXPECT_EQ(display_name(), "");
  }
  ScopedEnv no_computer("COMPUTERNAME", std::nullopt);
  EXPECT_EQ(display_name(), "linux-host");
  ScopedEnv no_host("HOSTNAME", std::nullopt);
  EXPECT_EQ(display_name(), "PC");
}
