/*
 * Builds the menu as plain data and shapes texts for the window class and the fixed-size shell
 * fields, without touching a window.
 */
#include "tray_menu.h"

#include "sys/text.h"

std::vector<TrayMenuEntry> tray_menu_entries(std::string_view name, std::string_view tooltip,
                                             bool window_shown, bool autostart_on) {
  std::vector<TrayMenuEntry> menu;
  menu.push_back({TRAY_CMD_TITLE, std::string(tooltip), true, false});
  // A default entry has id 0, which makes it a separator.
  menu.push_back({});
  if (window_shown) {
    menu.push_back({TRAY_CMD_HIDE, "Ocultar la ventana"});
  } else {
    menu.push_back({TRAY_CMD_SHOW, "Mostrar " + std::string(name)});
  }
  menu.push_back({TRAY_CMD_AUTOSTART, "Abrir al iniciar Windows", false, autostart_on});
  menu.push_back({});
  menu.push_back({TRAY_CMD_QUIT, "Salir de " + std::string(name)});
  return menu;
}

std::string tray_class_name(std::string_view name) {
  std::string out;
  for (const char c : name) {
    if (c != ' ') out += c;
  }
  return out + "Tray";
}

std::u16string fit_wide_field(std::string_view text, std::size_t units) {
  std::u16string wide = utf8_to_utf16(text);
  if (units == 0) return {};
  if (wide.size() > units - 1) {
    wide.resize(units - 1);
    // A high surrogate at the cut has lost its partner. With 64 units, 62 letters and an emoji
    // make 64; cutting to 63 leaves such a half, and 62 remain.
    if (!wide.empty() && wide.back() >= 0xD800 && wide.back() <= 0xDBFF) wide.pop_back();
  }
  return wide;
}
