/*
 * Checks the menu contents, the class name, the fitting of fixed fields and the closing balloon
 * without opening a window. Menus are compared as text, through a helper that writes one line per
 * entry with its marks. The watcher step runs against a lambda that counts its calls, so the test
 * also shows when no lookup happens.
 */
#include "tray/tray_menu.h"

#include <gtest/gtest.h>

#include "tray/window_watch.h"

namespace {

std::string describe(const std::vector<TrayMenuEntry>& menu) {
  std::string out;
  for (const auto& e : menu) {
    out += e.separator() ? "---" : std::to_string(e.id) + " " + e.text;
    if (e.greyed) out += " [grey]";
    if (e.checked) out += " [check]";
    out += "\n";
  }
  return out;
}

}  // namespace

TEST(TrayMenu, OffersShowOrHideAndMarksStartWithWindows) {
  EXPECT_EQ(describe(tray_menu_entries("Vantri Support", "Vantri Support v0.4.3 · ID 123 456 789", false, true)),
            "1 Vantri Support v0.4.3 · ID 123 456 789 [grey]\n"
            "---\n"
            "2 Mostrar Vantri Support\n"
            "5 Abrir al iniciar Windows [check]\n"
            "---\n"
            "9 Salir de Vantri Support\n");
  EXPECT_EQ(describe(tray_menu_entries("Vantri Support", "tip", true, false)),
            "1 tip [grey]\n---\n3 Ocultar la ventana\n5 Abrir al iniciar Windows\n---\n9 Salir de Vantri Support\n");
}

TEST(TrayClassName, DropsSpacesAndAddsTray) {
  EXPECT_EQ(tray_class_name("Vantri Support"), "VantriSupportTray");
  EXPECT_EQ(tray_class_name(" a b "), "abTray");
}

TEST(FitWideField, KeepsRoomForTheNulAndNeverSplitsAPair) {
  EXPECT_EQ(fit_wide_field("", 64), u"");
  EXPECT_EQ(fit_wide_field("título", 64), u"título");
  EXPECT_EQ(fit_wide_field(std::string(63, 'a'), 64).size(), 63u);
  // A field of 256 units keeps one for the NUL.
  EXPECT_EQ(fit_wide_field(std::string(300, 'a'), 256).size(), 255u);
  // 62 letters and an emoji (two units) do not fit 63 units: the emoji goes whole.
  EXPECT_EQ(fit_wide_field(std::string(62, 'a') + "\xF0\x9F\x98\x80", 64), std::u16string(62, u'a'));
  // 61 letters and a surrogate pair make exactly 63 units, so the emoji stays.
  EXPECT_EQ(fit_wide_field(std::string(61, 'a') + "\xF0\x9F\x98\x80", 64).size(), 63u);
}

TEST(WindowWatch, TheClosingBalloonComesOnceAfterTheWindowWasSeen) {
  int lookups = 0;
  bool exists = true;
  const auto window_exists = [&] {
    ++lookups;
    return exists;
  };
  // Carried through all the steps below, since the outcome of each depends on what earlier ones
  // saw.
  WindowWatch w;
  exists = false;
  EXPECT_FALSE(window_watch_step(w, false, window_exists));  // never seen: nothing, no lookup
  EXPECT_EQ(lookups, 0);
  EXPECT_FALSE(window_watch_step(w, true, window_exists));
  exists = true;
  EXPECT_FALSE(window_watch_step(w, false, window_exists));  // hidden or minimised: still there
  exists = false;
  EXPECT_TRUE(window_watch_step(w, false, window_exists));  // closed
  EXPECT_FALSE(window_watch_step(w, false, window_exists));
  EXPECT_FALSE(window_watch_step(w, true, window_exists));
  EXPECT_FALSE(window_watch_step(w, false, window_exists));  // once in the life of the process
  // One lookup while the window was hidden and one when it was gone; the steps after the balloon
  // add none.
  EXPECT_EQ(lookups, 2);
}
