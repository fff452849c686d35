/*
 * Compares the results of the start-up helpers with literal texts and fixed times. No server,
 * window or clock is involved: the current time is passed in as a number, and the program's own
 * version is taken from APP_VERSION so that a new release does not break the expected texts.
 */
#include "main/start_steps.h"

#include <gtest/gtest.h>

#include <regex>

#include "base/app_info.h"

namespace {

const std::string VERSION(APP_VERSION);

}  // namespace

TEST(IndexPage, GetsTheTokenAndTheVersionEverywhere) {
  // The token mark occurs twice, which shows that every occurrence is replaced and not just the
  // first.
  EXPECT_EQ(fill_index_page("a__TOKEN__b__VERSION__c__TOKEN__", "t0k", "0.4.3"), "at0kb0.4.3ct0k");
  // A version text that looks like the token mark is not filled again.
  EXPECT_EQ(fill_index_page("__VERSION__", "x", "__TOKEN__"), "__TOKEN__");
}

TEST(InstanceFile, IsCompactWithPortPidVersionInThatOrder) {
  // The record is written without spaces, and its keys keep the order in which they were given.
  EXPECT_EQ(dump_json(instance_file(8905, 4242, "0.4.3")),
            R"({"port":8905,"pid":4242,"version":"0.4.3"})");
}

TEST(StartupLine, NamesUrlIdServerAdminAndMode) {
  StartupFacts facts{"http://127.0.0.1:8800/", "123 456 789", "https://s.example", true, false, ""};
  EXPECT_EQ(startup_log_text(facts),
            "Vantri Support v" + VERSION + " en marcha · http://127.0.0.1:8800/ · ID 123 456 789 · servidor "
            "https://s.example · admin true · instalado");
  // The same facts are reused with only the last two parts changed: admin becomes false, and the
  // portable form adds its folder.
  facts.admin = false;
  facts.portable = true;
  facts.data_folder = "C:\\Users\\Ana\\AppData\\Local\\VantriSupport\\data";
  EXPECT_EQ(startup_log_text(facts),
            "Vantri Support v" + VERSION + " en marcha · http://127.0.0.1:8800/ · ID 123 456 789 · servidor "
            "https://s.example · admin false · PORTÁTIL (datos en "
            "C:\\Users\\Ana\\AppData\\Local\\VantriSupport\\data)");
}

TEST(TrayTooltip, ShowsNameVersionAndId) {
  EXPECT_EQ(tray_tooltip("123 456 789"), "Vantri Support v" + VERSION + " · ID 123 456 789");
}

TEST(UpdateCheck, IsDueAfterADayUnlessSwitchedOffWithExactlyNo) {
  const double now = 1'700'000'000;
  EXPECT_TRUE(update_check_due(Json(0), now, "si"));
  // Half a second past the day is enough; the next line shows that the exact day is not.
  EXPECT_TRUE(update_check_due(Json(now - 86400.5), now, ""));
  EXPECT_FALSE(update_check_due(Json(now - 86400), now, "si"));
  EXPECT_FALSE(update_check_due(Json(now - 10), now, "si"));
  EXPECT_FALSE(update_check_due(Json(0), now, "no"));
  // The setting is compared with its case, so "No" does not switch the checks off.
  EXPECT_TRUE(update_check_due(Json(0), now, "No"));
  EXPECT_TRUE(update_check_due(Json("1700000000"), now, "si"));  // not a number: never checked
  EXPECT_TRUE(update_check_due(Json(nullptr), now, "si"));
}
