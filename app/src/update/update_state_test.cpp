// The update state: what a start reads from estado.json and resultado.json, the status the page
// polls, and the actions of POST /api/update.
#include <gtest/gtest.h>

#include "base/settings.h"
#include "test_support/log_tail.h"
#include "test_support/test_data_dir.h"
#include "update/update_status.h"
#include "update/updater_test_rig.h"

namespace {

std::string saved_state(const UpdaterRig& rig) { return read_file(rig.updates / "estado.json").value_or("<none>"); }

TEST(UpdateState, AFirstStart) {
  test_data_dir();
  // Without the settings file buscar_actualizaciones has no stored "no", which is why the status
  // below reports "auto" as true.
  remove_data_files({"vantrisupport.ini"});
  UpdaterRig rig;
  auto state = rig.make_state();
  EXPECT_TRUE(fs::is_directory(rig.updates));
  // Compared as text, so the order of the keys is checked along with their values.
  EXPECT_EQ(dump_json(update_status(*state)),
            R"({"current":"0.4.3","phase":"idle","pct":0,"msg":"","auto":true,"last_check":0,"available":false,)"
            R"("latest":null,"dismissed":null,"can_install":false,"portable":false,"busy":[],"waiting":false,)"
            R"("result":null,"page":"https://vantrisupport.com/support/"})");
}

// estado.json is a cache: the offer in it counts only when the signed feed it keeps still reads
// with the built-in key.
TEST(UpdateState, WhatAStartTakesFromEstadoJson) {
  UpdaterRig rig;
  // A second key pair signs the same manifest, to show that a well-formed feed is refused when the
  // signature is not from the rig's own key.
  const TestKeyPair other = random_test_key_pair();
  const Json offered = rig.manifest_for("package bytes");
  const Json signed_feed = *parse_json(rig.feed(offered));
  Json changed = signed_feed;
  // The url is altered after signing and the old signature is kept, so the manifest no longer
  // matches it.
  changed["manifest"]["url"] = "http://127.0.0.1:1/evil.zip";
  // This offer claims to be signed and is far newer than the running version. If a start believed
  // the stored "latest", the cases that use it would show an offer.
  const Json forged_latest = *parse_json(R"({"version":"9.9","date":null,"url":"http://127.0.0.1:1/evil.zip","size":1,)"
                                         R"("sha256":"00","page":"x","changes":[],"signed":true})");
  struct Case {
    const char* name;
    std::string file;
    const char* last_check;  // as the status shows them
    const char* dismissed;
    bool offer;
  };
  // Each row gives the file's text, then what the status must show. Only the row whose signed feed
  // still verifies expects an offer, and it stores no "latest" at all, so the offer can come only
  // from the feed.
  const std::vector<Case> cases = {
      {"missing", "", "0", "null", false},
      {"not JSON", "{", "0", "null", false},
      {"an array", "[1,2]", "0", "null", false},
      {"values kept as they are", R"({"last_check":1700000000.25,"dismissed":"0.4.4","latest":null})", "1700000000.25", "\"0.4.4\"", false},
      {"a last_check of another type", R"({"last_check":"ayer"})", "\"ayer\"", "null", false},
      {"a signed offer", dump_json(Json{{"last_check", 5}, {"signed_feed", signed_feed}}), "5", "null", true},
      {"an offer without its signed feed", dump_json(Json{{"latest", forged_latest}}), "0", "null", false},
      {"an offer signed by another key", dump_json(Json{{"latest", forged_latest}, {"signed_feed", *parse_json(rig.feed(offered, &other))}}), "0", "null", false},
      {"a signed feed changed after signing", dump_json(Json{{"latest", forged_latest}, {"signed_feed", changed}}), "0", "null", false},
      {"a signed feed of another kind", R"({"signed_feed":[1]})", "0", "null", false},
  };
  for (const Case& c : cases) {
    std::error_code ignored;
    // Each case starts without the folder, so nothing saved by the case before is read; make_state
    // creates it again when the case writes no file.
    fs::remove_all(rig.updates, ignored);
    if (!c.file.empty()) {
      ASSERT_TRUE(create_folders(rig.updates).ok());
      ASSERT_TRUE(write_file(rig.updates / "estado.json", c.file).ok());
    }
    auto state = rig.make_state();
    const Json status = update_status(*state);
    // Compared as dumped text, so the number 5 and the string "ayer" can both be expected from one
    // column.
    EXPECT_EQ(dump_json(status["last_check"]), c.last_check) << c.name;
    EXPECT_EQ(dump_json(status["dismissed"]), c.dismissed) << c.name;
    EXPECT_EQ(status["available"], c.offer) << c.name;
    EXPECT_EQ(status["can_install"], c.offer) << c.name;
    EXPECT_EQ(status["latest"].is_null(), !c.offer) << c.name;
    if (c.offer) {
      // The url must be the one in the signed manifest, which shows that the offer was read from
      // it.
      EXPECT_EQ(status["latest"]["url"], offered["url"]) << c.name;
    }
  }
}

TEST(UpdateState, TheResultOfThePreviousInstall) {
  test_data_dir();
  UpdaterRig rig;
  struct Case {
    const char* file;
    const char* logged;  // nothing logged and the file kept when empty
  };
  // The second row holds 1 instead of true and must count as a failure. Missing values are logged
  // as None, and the number 5 as plain text. The last row is cut off and can't be parsed, so it
  // must leave both the log and the file alone.
  const Case cases[] = {
      {R"({"ok":true,"version":"0.4.4","from":"0.4.3"})", "[ACTUALIZAR] Instalada la v0.4.4 (antes v0.4.3)"},
      {R"({"ok":1})", "[ACTUALIZAR] La instalación falló y se regresó todo: None"},
      {R"({"ok":false,"version":"0.4.4","error":"disco lleno"})", "[ACTUALIZAR] La instalación falló y se regresó todo: disco lleno"},
      {R"({"ok":true,"version":5})", "[ACTUALIZAR] Instalada la v5 (antes vNone)"},
      {R"({"ok":)", ""},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(create_folders(rig.updates).ok());
    ASSERT_TRUE(write_file(rig.updates / "resultado.json", c.file).ok());
    // Created before the state, because the result is logged while make_state runs.
    const LogTail log;
    auto state = rig.make_state();
    const bool read = *c.logged != '\0';
    EXPECT_EQ(fs::exists(rig.updates / "resultado.json"), !read) << c.file;
    if (read) {
      EXPECT_NE(log.text().find(c.logged), std::string::npos) << c.file << "\n" << log.text();
    } else {
      EXPECT_EQ(log.text().find("[ACTUALIZAR]"), std::string::npos) << c.file << "\n" << log.text();
    }
    const Json status = update_status(*state);
    // The whole object is passed on, not just the fields that were logged.
    EXPECT_EQ(status["result"], read ? *parse_json(c.file) : Json(nullptr)) << c.file;
    // "seen" clears the result held in memory; for a readable result the file was already deleted
    // at start.
    update_action(state, {{"action", "seen"}});
    EXPECT_EQ(update_status(*state)["result"], nullptr) << c.file;
    std::error_code ignored;
    fs::remove(rig.updates / "resultado.json", ignored);
  }
}

TEST(UpdateState, SavedCompactWithTheSignedFeed) {
  UpdaterRig rig;
  auto state = rig.make_state();
  {
    // The inner block releases the lock before update_save_state, which takes the same mutex and
    // would otherwise block on it.
    std::lock_guard lock(state->progress_mutex);
    // The fraction .125 is exact in binary, so the saved text can be compared digit for digit.
    state->progress.last_check = 1700000000.125;
  }
  update_save_state(*state);
  EXPECT_EQ(saved_state(rig), R"({"last_check":1700000000.125,"latest":null,"dismissed":null,"signed_feed":null})");
}

TEST(UpdateStatus, AnOfferOfTheRunningVersionIsNotShown) {
  UpdaterRig rig;
  auto state = rig.make_state();
  {
    std::lock_guard lock(state->progress_mutex);
    state->progress.phase = "available";
    // Same version as the one running: the stored phase stays "available", but the status must
    // answer "uptodate" and hide the offer.
    state->progress.latest = {{"version", "0.4.3"}, {"signed", true}};
  }
  const Json status = update_status(*state);
  EXPECT_EQ(status["phase"], "uptodate");
  EXPECT_EQ(status["latest"], nullptr);
  EXPECT_EQ(status["available"], false);
  {
    std::lock_guard lock(state->progress_mutex);
    // The 1 shows that "signed" is judged by truthiness here, unlike "ok" in resultado.json, which
    // must be true itself.
    state->progress.latest = {{"version", "0.4.4"}, {"signed", 1}};
  }
  EXPECT_EQ(update_status(*state)["phase"], "available");
  EXPECT_EQ(update_status(*state)["can_install"], true);
  ASSERT_TRUE(fs::remove(rig.exe));
  EXPECT_EQ(update_status(*state)["can_install"], false) << "no running executable to replace";
}

TEST(UpdateActions, PlainAnswersAndSettings) {
  test_data_dir();
  remove_data_files({"vantrisupport.ini"});
  UpdaterRig rig;
  auto state = rig.make_state();
  // A number as action, a name in the wrong case, no action and a request that is not an object:
  // each must answer the plain status and change nothing.
  for (const Json& request : {Json{{"action", 5}}, Json{{"action", "Check"}}, Json::object(), Json::array()}) {
    EXPECT_EQ(update_action(state, request), update_status(*state)) << request;
  }
  EXPECT_FALSE(fs::exists(rig.updates / "estado.json")) << "nothing was saved";
  EXPECT_TRUE(rig.requests().empty()) << "nothing was checked";

  struct Auto {
    Json request;
    const char* written;
  };
  // "on" is read by truthiness, not by meaning: the string "0" is not empty and the array [0] has
  // an element, so both switch checking on, while 0, false, null and a missing "on" switch it off.
  const Auto cases[] = {
      {{{"action", "auto"}, {"on", "0"}}, "si"},   {{{"action", "auto"}, {"on", 0}}, "no"},
      {{{"action", "auto"}, {"on", true}}, "si"},  {{{"action", "auto"}, {"on", false}}, "no"},
      {{{"action", "auto"}, {"on", nullptr}}, "no"}, {{{"action", "auto"}, {"on", Json::array({0})}}, "si"},
      {{{"action", "auto"}}, "no"},
  };
  for (const Auto& c : cases) {
    const Json reply = update_action(state, c.request);
    // Read back through settings_load, so this checks what was stored as well as the reply.
    EXPECT_EQ(settings_get(settings_load(), "general", "buscar_actualizaciones"), c.written) << c.request;
    EXPECT_EQ(reply["auto"], std::string(c.written) == "si") << c.request;
  }
}

TEST(UpdateActions, Dismiss) {
  UpdaterRig rig;
  auto state = rig.make_state();
  // With no offer there is no version to skip, so dismissed stays null, yet the file is still
  // written.
  update_action(state, {{"action", "dismiss"}});
  EXPECT_EQ(saved_state(rig), R"({"last_check":0,"latest":null,"dismissed":null,"signed_feed":null})");
  {
    std::lock_guard lock(state->progress_mutex);
    state->progress.latest = {{"version", "0.4.4"}};
  }
  // The request names no version; the one skipped is taken from the current offer.
  EXPECT_EQ(update_action(state, {{"action", "dismiss"}})["dismissed"], "0.4.4");
  EXPECT_NE(saved_state(rig).find(R"("dismissed":"0.4.4")"), std::string::npos);
}

TEST(UpdateActions, InstallRefusals) {
  UpdaterRig rig;
  auto state = rig.make_state();
  // No offer has been found yet, so there is nothing to install, and the unknown "modo" makes no
  // difference.
  Json refused = update_action(state, {{"action", "install"}, {"modo", "x"}});
  EXPECT_EQ(refused["ok"], false);
  EXPECT_EQ(refused["msg"], "Esta versión no se puede instalar desde la app: descárgala de vantrisupport.com/support.");
  std::vector<std::string> keys;
  for (auto it = refused.begin(); it != refused.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys.back(), "ok");
  // The 15 keys of the status plus "ok". The refusal's msg replaces the status's own, so it adds
  // no key and stays fourth.
  EXPECT_EQ(keys.size(), 16u);
  EXPECT_EQ(keys[3], "msg") << "msg keeps its place";

  // An offer that can be installed, with sessions and a call running.
  {
    std::lock_guard lock(state->progress_mutex);
    state->progress.latest = {{"version", "0.4.4"}, {"signed", true}};
  }
  rig.set_busy({"2 sesiones de soporte", "la llamada"});
  const Json busy = update_action(state, {{"action", "install"}});
  EXPECT_EQ(busy["ok"], false);
  // In a refusal "busy" turns from the list of activities into true, which is why the count below
  // is still 16.
  EXPECT_EQ(busy["busy"], true);
  EXPECT_EQ(busy["msg"], "Primero termina 2 sesiones de soporte y la llamada (una actualización la cortaría).");
  EXPECT_EQ(busy.size(), 16u);
  // The refusal lives only in the reply: the shared phase is untouched, so the next poll shows no
  // error.
  EXPECT_EQ(UpdaterRig::progress_of(*state).phase, "idle");

  // An install under way answers what it does, and starts nothing more.
  rig.set_busy({});
  {
    std::lock_guard lock(state->progress_mutex);
    state->progress.phase = "downloading";
    state->progress.pct = 40;
    // With waiting set, a second install request must get the short progress answer with "ok"
    // true, not a refusal and not the full status.
    state->progress.waiting = true;
  }
  EXPECT_EQ(dump_json(update_action(state, {{"action", "install"}})),
            R"({"phase":"downloading","pct":40,"msg":"","waiting":true,"ok":true})");
  EXPECT_TRUE(rig.requests().empty());
}

}  // namespace

namespace {

TEST(UpdateRoutes, AnswerFromTheStateOnceStartUpMadeIt) {
  UpdaterRig rig;
  // Needs UPDATE_STATE to be still empty: before start-up sets it, the status is null and an
  // action answers only "ok" false.
  EXPECT_EQ(get_update_status(), nullptr);
  EXPECT_EQ(post_update_action({{"action", "seen"}}), Json({{"ok", false}}));
  auto state = rig.make_state();
  UPDATE_STATE.store(state);
  EXPECT_EQ(get_update_status(), update_status(*state));
  EXPECT_EQ(post_update_action({{"action", "dismiss"}})["current"], "0.4.3");
  EXPECT_TRUE(fs::exists(rig.updates / "estado.json")) << "the action reached the state";
  // The global outlives this test, so it is emptied again; otherwise later tests would find this
  // rig's state.
  UPDATE_STATE.store(nullptr);
}

}  // namespace
