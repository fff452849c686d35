// The user's settings: vantrisupport.ini in the data folder, a commented INI file that people
// may also edit by hand. Nothing is kept in memory between uses: every reader parses the
// built-in template and the file afresh, and every change edits the file line by line, so the
// user's comments, blank lines and order survive.
#pragma once
#include <array>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "sys/file_io.h"

// (section, key) to value; section and key in lower case. A snapshot for one operation.
using Settings = std::map<std::pair<std::string, std::string>, std::string>;

struct SettingsKey {
  std::string_view section;
  std::string_view key;
};

// The pairs the page reads and writes, in the order the settings endpoint builds its document
// and applies changes (not the template's order).
inline constexpr std::array<SettingsKey, 19> SETTINGS_KEYS = {{
    {"general", "nombre"},
    {"general", "idioma"},
    {"general", "buscar_actualizaciones"},
    {"general", "servidor"},
    {"general", "conexion"},
    {"recibir", "disponible"},
    {"recibir", "permitir_control"},
    {"recibir", "compartir_audio"},
    {"recibir", "calidad"},
    {"recibir", "fps"},
    {"recibir", "sonido"},
    {"recibir", "llamadas"},
    {"llamada", "microfono"},
    {"llamada", "bocina"},
    {"llamada", "procesar_voz"},
    {"llamada", "microfono_nombre"},
    {"llamada", "bocina_nombre"},
    {"recibir", "desatendido"},
    {"recibir", "monitores"},
}};

// The signalling server used when neither VTS_SERVER nor the setting servidor names one.
inline constexpr std::string_view DEFAULT_SERVER_URL = "https://signal.vantrisupport.net";

// Longest name shown to peers, in characters.
constexpr std::size_t DISPLAY_NAME_MAX = 32;

// The built-in default file (LF line ends): every key with its comment lines and default.
extern const std::string_view SETTINGS_TEMPLATE;

// vantrisupport.ini in the data folder.
fs::path settings_path();

// Reads INI text: sections and keys in lower case, values without inline comments or
// surrounding quotes; a later line for the same pair wins. Never fails.
Settings parse_ini(std::string_view text);

// The settings file's bytes as text: UTF-8 as it stands; anything else was saved by an older
// editor as ANSI and is read as Windows-1252, so no line is lost.
std::string settings_file_text(std::string_view bytes);

// The text of a settings file with (section, key) set to value: the key's first line in the
// section is replaced, or a line is added at the end of the section, or the section is appended.
// Every other line stays as it stands; lines end in CR LF, the last one too.
std::string settings_text_with(std::string_view text, std::string_view section,
                               std::string_view key, std::string_view value);

// The template's defaults overlaid with the file's values. Creates the file from the template
// (CR LF line ends) when it is missing; an unreadable file gives the defaults.
Settings settings_load();

// The value, or empty text when the pair is absent. Section and key match exactly as given.
std::string settings_get(const Settings& settings, std::string_view section, std::string_view key);

// Sets one key in the file, keeping every other line. Returns the error of reading an existing
// file, of writing vantrisupport.ini.tmp or of renaming it over the file; the file is unchanged
// on any error.
IoStatus settings_set(std::string_view section, std::string_view key, std::string_view value);

// An https address with no space, quote, "@" or backslash, or plain http to this PC only
// (127.0.0.1 or localhost, with an optional port).
bool valid_server_url(std::string_view text);

// The signalling server's base address without a trailing slash: VTS_SERVER when it begins
// with "http", else a valid setting servidor, else DEFAULT_SERVER_URL.
std::string server_url();

// The name this PC shows to peers: the setting nombre, else COMPUTERNAME, else HOSTNAME, else
// "PC"; at most DISPLAY_NAME_MAX characters.
std::string display_name();
