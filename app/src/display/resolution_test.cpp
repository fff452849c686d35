/*
 * Exercises temporary resolution changes and their undoing against a fake desktop with two
 * monitors, while the saved document is a real file in the test data folder. Tests set the fake's
 * result codes or current and stored modes, call the resolution functions, then compare the JSON
 * answer, the recorded mode calls, the file and the log. The file is the state that links one call
 * to the next, so the fixture removes it before each test, and several tests write it directly to
 * stand for an earlier run.
 */
#include "display/resolution.h"

#include <gtest/gtest.h>

#include <regex>

#include "display/resolution_file.h"
#include "test_support/fake_desktop.h"
#include "test_support/log_tail.h"
#include "test_support/test_data_dir.h"

namespace {

// DISPLAY1 starts at 1920x1080@60 and DISPLAY2 at 1280x1024@60; the expected starting modes in the
// tests rest on these two.
class Resolution : public ::testing::Test {
 protected:
  void SetUp() override {
    remove_data_files({"resolucion.json"});
    log_.emplace();
    // 1600x900@60 is listed twice on purpose, so the info test can show that it is offered once.
    // The 144 Hz mode gives one size two rates to choose between.
    desktop.add_monitor({"DISPLAY1", 0, 0, 1920, 1080, true},
                        {{1920, 1080, 60}, {1920, 1080, 144}, {1600, 900, 60}, {1600, 900, 60},
                         {1280, 720, 60}, {800, 600, 60}});
    // Modes of fewer than 32 bits per pixel are never offered.
    desktop.screens["DISPLAY1"].modes.push_back({{1024, 768, 60}, 16});
    desktop.add_monitor({"DISPLAY2", 1920, 0, 1280, 1024, false},
                        {{1280, 1024, 60}, {1024, 768, 60}, {800, 600, 60}});
  }

  // A missing file also reads as empty text, so tests that care about its absence check the path
  // itself.
  std::string saved_file() const { return read_file(resolution_file_path()).value_or(""); }
  std::string log() const { return log_->text(); }
  // Throws when a test has cleared the current mode, so it is for monitors whose mode is readable.
  DisplayMode mode_of(const std::string& monitor) { return desktop.screens[monitor].current.value(); }

  Json set(std::size_t mon, std::uint32_t w, std::uint32_t h) { return set_resolution(mon, w, h, std::nullopt, desktop); }

  FakeDesktop desktop;
  std::optional<LogTail> log_;
};

// Dereferences the parse result unchecked: pass only text that is valid JSON.
Json parsed(const char* text) { return *parse_json(text); }

}  // namespace

TEST(ResolutionParam, ClampsWholeNumbersAndRefusesEverythingElse) {
  // The 18446744073709551615 case is the largest 64-bit value: the clamp runs at 64 bits, so the
  // later cast to 32 bits cannot wrap. 1920.0 and 2e3 equal whole numbers but are refused for
  // being written with a fraction or an exponent.
  const struct {
    const char* body;
    std::optional<std::uint32_t> expected;
  } cases[] = {
      {R"({"w": 1920})", 1920},      {R"({"w": 100})", 320},      {R"({"w": 20000})", 16384},
      {R"({"w": 320})", 320},        {R"({"w": 16384})", 16384},  {R"({"w": 18446744073709551615})", 16384},
      {R"({"w": -1})", std::nullopt}, {R"({"w": 1920.5})", std::nullopt}, {R"({"w": 1920.0})", std::nullopt},
      {R"({"w": 2e3})", std::nullopt}, {R"({"w": "1920"})", std::nullopt}, {R"({"h": 1920})", std::nullopt},
      {R"({"w": null})", std::nullopt}, {R"([1920])", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(resolution_param(parsed(c.body), "w"), c.expected) << c.body;
}

TEST_F(Resolution, FileReadingRules) {
  // The two expectations are independent: with a text monitor the document is valid even when its
  // mode is missing or malformed, which is why many rows pair true with no starting mode.
  const struct {
    const char* file;
    bool valid;
    std::optional<DisplayMode> starting;
  } cases[] = {
      {R"({"monitor":"DISPLAY1","orig":{"w":1920,"h":1080,"hz":75},"fecha":"x"})", true, DisplayMode{1920, 1080, 75}},
      {R"({"monitor":"DISPLAY1","orig":{"w":1920,"h":1080}})", true, DisplayMode{1920, 1080, 60}},
      {R"({"monitor":"DISPLAY1","orig":{"w":1920,"h":1080,"hz":59.94}})", true, DisplayMode{1920, 1080, 60}},
      {R"({"monitor":"DISPLAY1","orig":{"w":1920.0,"h":1080}})", true, std::nullopt},
      {R"({"monitor":"DISPLAY1","orig":{"w":-1920,"h":1080}})", true, std::nullopt},
      {R"({"monitor":"DISPLAY1","orig":{"w":"1920","h":1080}})", true, std::nullopt},
      {R"({"monitor":"DISPLAY1","orig":{"w":1920}})", true, std::nullopt},
      {R"({"monitor":"DISPLAY1","orig":[1920,1080]})", true, std::nullopt},
      {R"({"monitor":"DISPLAY1"})", true, std::nullopt},
      {R"({"monitor":1,"orig":{"w":1920,"h":1080}})", false, std::nullopt},
      {R"({"orig":{"w":1920,"h":1080}})", false, std::nullopt},
      {R"(["DISPLAY1"])", false, std::nullopt},
      {R"({"monitor":"DISPLAY1",)", false, std::nullopt},
      {"", false, std::nullopt},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(write_file(resolution_file_path(), c.file).ok());
    const auto document = read_resolution_file();
    EXPECT_EQ(document.has_value(), c.valid) << c.file;
    if (document) {
      EXPECT_EQ(saved_starting_mode(*document), c.starting) << c.file;
    }
  }
  // The last case needs no file at all, which the table cannot express; the empty text above is a
  // file that exists but does not parse.
  remove_file(resolution_file_path());
  EXPECT_EQ(read_resolution_file(), std::nullopt);
}

TEST_F(Resolution, FirstChangeSavesTheStartingModeAndLaterChangesKeepIt) {
  EXPECT_EQ(dump_json(set(0, 1600, 900)), R"({"ok":true,"actual":{"w":1600,"h":900,"hz":60}})");
  // regex_match must cover the whole text, so this also pins the key order, the two-space indent
  // and the absence of a final newline. Only the date may vary.
  EXPECT_TRUE(std::regex_match(saved_file(),
                               std::regex("\\{\n  \"monitor\": \"DISPLAY1\",\n"
                                          "  \"orig\": \\{\n    \"w\": 1920,\n    \"h\": 1080,\n    \"hz\": 60\n  \\},\n"
                                          "  \"fecha\": \"\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\"\n\\}")))
      << saved_file();
  const std::string first_file = saved_file();
  EXPECT_EQ(dump_json(set(0, 1280, 720)), R"({"ok":true,"actual":{"w":1280,"h":720,"hz":60}})");
  // Compared as whole text, date included: the second change finds a saved document and skips the
  // write. Rewriting it would record 1600x900, the mode current by then, as the starting one.
  EXPECT_EQ(saved_file(), first_file);
  EXPECT_EQ(desktop.mode_calls, (std::vector<std::string>{"change DISPLAY1 1600x900@60", "change DISPLAY1 1280x720@60"}));
  EXPECT_NE(log().find("[RESOLUCION] DISPLAY1: 1600x900@60 (original 1920x1080@60)\n"), std::string::npos) << log();
  EXPECT_NE(log().find("[RESOLUCION] DISPLAY1: 1280x720@60 (original 1920x1080@60)\n"), std::string::npos) << log();
}

TEST_F(Resolution, AskingForTheStartingSizeRestores) {
  set(0, 1600, 900);
  // Drops the call made by the setup change, so the next comparison sees only what the restore
  // did.
  desktop.mode_calls.clear();
  EXPECT_EQ(dump_json(set(0, 1920, 1080)),
            R"({"ok":true,"actual":{"w":1920,"h":1080,"hz":60},"original":true})");
  // One call is enough here: the reset already brings back the saved size, so the restore does not
  // apply the mode by hand.
  EXPECT_EQ(desktop.mode_calls, (std::vector<std::string>{"reset DISPLAY1"}));
  EXPECT_FALSE(fs::exists(resolution_file_path()));
  EXPECT_EQ(mode_of("DISPLAY1"), (DisplayMode{1920, 1080, 60}));
  EXPECT_NE(log().find("[RESOLUCION] DISPLAY1: se regresó la original (ok)\n"), std::string::npos) << log();
}

TEST_F(Resolution, AskingForTheCurrentModeChangesNothing) {
  // Unchanged: the current mode is the starting one.
  EXPECT_EQ(dump_json(set(1, 1280, 1024)), R"({"ok":true,"actual":{"w":1280,"h":1024,"hz":60},"original":true})");
  // The target has the starting size, so the request goes down the restore path; with no file
  // there is nothing to restore, which is not a failure, and the answer still says "original".
  EXPECT_TRUE(desktop.mode_calls.empty());
  EXPECT_FALSE(fs::exists(resolution_file_path()));

  set(1, 1024, 768);
  const std::string file = saved_file();
  desktop.mode_calls.clear();
  // Here the target equals the current mode but not the starting size, so the function returns
  // before any write or change, and without "original".
  EXPECT_EQ(dump_json(set(1, 1024, 768)), R"({"ok":true,"actual":{"w":1024,"h":768,"hz":60}})");
  EXPECT_TRUE(desktop.mode_calls.empty());
  EXPECT_EQ(saved_file(), file);
}

TEST_F(Resolution, ErrorAnswers) {
  EXPECT_EQ(dump_json(set(2, 800, 600)), R"({"ok":false,"msg":"monitor no encontrado"})");
  // With neither a size nor a fit, no target is chosen, and the answer is the same as for a size
  // that is not offered.
  EXPECT_EQ(dump_json(set_resolution(0, std::nullopt, std::nullopt, std::nullopt, desktop)),
            R"({"ok":false,"msg":"esa resolución no está disponible en este monitor"})");
  // DISPLAY1 does list 1024x768, but only at 16 bits per pixel, and such modes are dropped before
  // the choice.
  EXPECT_EQ(dump_json(set(0, 1024, 768)), R"({"ok":false,"msg":"esa resolución no está disponible en este monitor"})");
  // An unreadable current mode ends the request before the saved file is read or a target is
  // chosen, so even an offered size gets this error.
  desktop.screens["DISPLAY1"].current.reset();
  EXPECT_EQ(dump_json(set(0, 800, 600)), R"({"ok":false,"msg":"no se pudo leer la resolución"})");
  EXPECT_TRUE(desktop.mode_calls.empty());
  EXPECT_FALSE(fs::exists(resolution_file_path()));
}

TEST_F(Resolution, RefusedChangeKeepsTheFileOnlyWhileTheMonitorIsChanged) {
  // The file is written before the change is tried. After the refusal the monitor is still at its
  // starting mode, so the file is removed again.
  desktop.screens["DISPLAY1"].change_result = -2;
  EXPECT_EQ(dump_json(set(0, 800, 600)), R"j({"ok":false,"msg":"Windows no aceptó 800×600 (-2)"})j");
  EXPECT_FALSE(fs::exists(resolution_file_path()));  // still at its starting mode

  desktop.screens["DISPLAY1"].change_result = 0;
  set(0, 1600, 900);
  // The earlier success moved the monitor to 1600x900. This refusal leaves it there, different
  // from the starting mode, so the file must stay.
  desktop.screens["DISPLAY1"].change_result = -1;
  EXPECT_EQ(dump_json(set(0, 800, 600)), R"j({"ok":false,"msg":"Windows no aceptó 800×600 (-1)"})j");
  EXPECT_TRUE(fs::exists(resolution_file_path()));  // 1600x900 still has to be undone
}

TEST_F(Resolution, AnotherMonitorsChangeIsRestoredFirst) {
  set(0, 1600, 900);
  EXPECT_EQ(dump_json(set(1, 800, 600)), R"({"ok":true,"actual":{"w":800,"h":600,"hz":60}})");
  // The order matters: there is one file for all monitors, so DISPLAY1 must be back before
  // DISPLAY2's starting mode takes its place.
  EXPECT_EQ(desktop.mode_calls, (std::vector<std::string>{"change DISPLAY1 1600x900@60", "reset DISPLAY1",
                                                          "change DISPLAY2 800x600@60"}));
  EXPECT_EQ(mode_of("DISPLAY1"), (DisplayMode{1920, 1080, 60}));
  const auto document = read_resolution_file();
  ASSERT_TRUE(document);
  EXPECT_EQ((*document)["monitor"], "DISPLAY2");
  // With DISPLAY1's file gone, the starting mode is taken from DISPLAY2's own current mode, not
  // from the old document.
  EXPECT_EQ(saved_starting_mode(*document), (DisplayMode{1280, 1024, 60}));
}

TEST_F(Resolution, RestoreResetsThenPutsTheSavedSizeBackByHand) {
  EXPECT_FALSE(restore_resolution(desktop));  // nothing to restore
  EXPECT_TRUE(desktop.mode_calls.empty());

  set(0, 1600, 900);
  desktop.screens["DISPLAY1"].reset_result = -1;  // the stored settings cannot be reached
  desktop.mode_calls.clear();
  EXPECT_TRUE(restore_resolution(desktop));
  // After the failed reset the monitor is still at 1600x900, which differs from the saved
  // 1920x1080, so the saved mode is applied directly. That success makes the restore count as done
  // despite the reset code.
  EXPECT_EQ(desktop.mode_calls, (std::vector<std::string>{"reset DISPLAY1", "change DISPLAY1 1920x1080@60"}));
  EXPECT_EQ(mode_of("DISPLAY1"), (DisplayMode{1920, 1080, 60}));
  EXPECT_FALSE(fs::exists(resolution_file_path()));
  EXPECT_NE(log().find("[RESOLUCION] DISPLAY1: se regresó la original (a mano)\n"), std::string::npos) << log();
}

TEST_F(Resolution, FailedRestoreKeepsTheFileAndSaysSo) {
  set(0, 1600, 900);
  const std::string file = saved_file();
  desktop.screens["DISPLAY1"].reset_result = -1;
  // Both ways back must fail, and the monitor must still be attached, for a restore to count as
  // failed; with only the reset failing, the saved mode would be applied by hand.
  desktop.screens["DISPLAY1"].change_result = -1;
  EXPECT_FALSE(restore_resolution(desktop));
  EXPECT_EQ(saved_file(), file);
  EXPECT_NE(log().find("[RESOLUCION] DISPLAY1: no se pudo regresar la original (-1)\n"), std::string::npos) << log();

  // Neither the starting size nor another monitor may be set meanwhile: DISPLAY1's starting
  // mode would be lost.
  EXPECT_EQ(dump_json(set(0, 1920, 1080)),
            R"({"ok":false,"msg":"no se pudo regresar la resolución original de DISPLAY1"})");
  // The request is for DISPLAY2 but the error names DISPLAY1, the monitor that blocks it. The
  // function returns before touching DISPLAY2.
  EXPECT_EQ(dump_json(set(1, 800, 600)),
            R"({"ok":false,"msg":"no se pudo regresar la resolución original de DISPLAY1"})");
  EXPECT_EQ(mode_of("DISPLAY2"), (DisplayMode{1280, 1024, 60}));

  // Once the system accepts again, a later restore does the job.
  desktop.screens["DISPLAY1"].change_result = 0;
  // The reset still returns -1 here; applying the saved mode by hand is enough on its own.
  EXPECT_TRUE(restore_resolution(desktop));
  EXPECT_EQ(mode_of("DISPLAY1"), (DisplayMode{1920, 1080, 60}));
  EXPECT_FALSE(fs::exists(resolution_file_path()));
}

TEST_F(Resolution, RestoreOfAFileFromAnEarlierRun) {
  // Left by a run that ended without restoring; "orig" without a rate means 60.
  ASSERT_TRUE(write_file(resolution_file_path(), R"({"monitor":"DISPLAY2","orig":{"w":1280,"h":1024}})").ok());
  desktop.screens["DISPLAY2"].current = DisplayMode{800, 600, 60};
  // The reset succeeds but lands on 1024x768. The restore compares that with the saved 1280x1024,
  // so a second call has to apply the saved mode.
  desktop.screens["DISPLAY2"].stored = DisplayMode{1024, 768, 60};  // stored settings differ
  EXPECT_TRUE(restore_resolution(desktop));
  EXPECT_EQ(desktop.mode_calls, (std::vector<std::string>{"reset DISPLAY2", "change DISPLAY2 1280x1024@60"}));
  EXPECT_FALSE(fs::exists(resolution_file_path()));
}

TEST_F(Resolution, AMonitorNoLongerAttachedHasNothingLeftToRestore) {
  ASSERT_TRUE(write_file(resolution_file_path(), R"({"monitor":"DISPLAY9","orig":{"w":1280,"h":1024}})").ok());
  EXPECT_TRUE(restore_resolution(desktop));
  EXPECT_FALSE(fs::exists(resolution_file_path()));
  // The log wording depends only on the reset code: any code other than 0 gives "a mano", even
  // though no mode was applied to the absent monitor.
  EXPECT_NE(log().find("[RESOLUCION] DISPLAY9: se regresó la original (a mano)\n"), std::string::npos) << log();
  // So it never stands in the way of a change on another monitor.
  ASSERT_TRUE(write_file(resolution_file_path(), R"({"monitor":"DISPLAY9","orig":{"w":1280,"h":1024}})").ok());
  // The leftover DISPLAY9 file is cleared first, as for any other monitor; the change then writes
  // a new one for DISPLAY1, which the next line checks.
  EXPECT_EQ(dump_json(set(0, 1600, 900)), R"({"ok":true,"actual":{"w":1600,"h":900,"hz":60}})");
  EXPECT_EQ(read_resolution_file().value()["monitor"], "DISPLAY1");
}

TEST_F(Resolution, InfoListsEachSizeOnceWithinTheStartingSize) {
  // Five 32-bit entries shrink to four sizes: 1920x1080 keeps the current rate of 60 over 144, and
  // the repeated 1600x900 is merged. The 16-bit 1024x768 does not appear.
  EXPECT_EQ(dump_json(resolution_info(0, desktop)),
            R"({"ok":true,"monitor":"DISPLAY1","actual":{"w":1920,"h":1080,"hz":60},)"
            R"("original":{"w":1920,"h":1080,"hz":60},"cambiada":false,"modos":[)"
            R"({"w":1920,"h":1080,"hz":60},{"w":1600,"h":900,"hz":60},{"w":1280,"h":720,"hz":60},)"
            R"({"w":800,"h":600,"hz":60}]})");
  EXPECT_EQ(dump_json(resolution_info(5, desktop)), R"({"ok":false,"msg":"monitor no encontrado"})");

  set(0, 1280, 720);
  const Json changed = resolution_info(0, desktop);
  EXPECT_EQ(dump_json(changed["actual"]), R"({"w":1280,"h":720,"hz":60})");
  EXPECT_EQ(dump_json(changed["original"]), R"({"w":1920,"h":1080,"hz":60})");
  EXPECT_EQ(changed["cambiada"], true);
  // With the current 1280x720 as the bound, only 1280x720 and 800x600 would remain, and the menu
  // could not lead back to the starting size.
  EXPECT_EQ(changed["modos"].size(), 4u);  // bounded by the starting size, not the current one

  // Another monitor sees the change ("cambiada") but its own modes as they are.
  const Json other = resolution_info(1, desktop);
  // The saved document names DISPLAY1, so DISPLAY2's original is its own current mode. "cambiada"
  // only asks whether a file exists, for whichever monitor.
  EXPECT_EQ(dump_json(other["original"]), R"({"w":1280,"h":1024,"hz":60})");
  EXPECT_EQ(other["cambiada"], true);
}

TEST_F(Resolution, InfoShowsTheSavedOriginalAsStored) {
  // The stored object goes into the answer unparsed, so the extra member survives and no rate is
  // added. It is parsed only for the bound: 1024x768 keeps 1280x1024 out of the list.
  ASSERT_TRUE(write_file(resolution_file_path(), R"({"monitor":"DISPLAY2","orig":{"w":1024,"h":768,"extra":[1]}})").ok());
  // Without a current mode, "actual" is null and the preferred rate falls back to 60.
  desktop.screens["DISPLAY2"].current.reset();
  EXPECT_EQ(dump_json(resolution_info(1, desktop)),
            R"({"ok":true,"monitor":"DISPLAY2","actual":null,"original":{"w":1024,"h":768,"extra":[1]},)"
            R"("cambiada":true,"modos":[{"w":1024,"h":768,"hz":60},{"w":800,"h":600,"hz":60}]})");
  // No readable current mode and no saved one: no original, and no bound on the offer.
  remove_file(resolution_file_path());
  const Json unknown = resolution_info(1, desktop);
  EXPECT_EQ(unknown["original"], nullptr);
  // All three DISPLAY2 sizes appear because neither a current nor a saved mode sets a limit; the
  // 800x600 minimum still applies.
  EXPECT_EQ(unknown["modos"].size(), 3u);
}
