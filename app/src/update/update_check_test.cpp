// Checks of the feed against a local server: what each outcome leaves in the state, in
// estado.json and in the log, and what the request carries.
#include <gtest/gtest.h>

#include "test_support/log_tail.h"
#include "test_support/test_data_dir.h"
#include "update/update_check.h"
#include "update/update_status.h"
#include "update/updater_test_rig.h"

namespace {

// A past time with a fraction: a check that sets last_check to the present gives a different
// value, and one that leaves it alone keeps exactly this one.
const Json OLD_CHECK = 1600000000.5;

// A state that checked once before (last_check OLD_CHECK) and kept an offer of 0.4.4.
std::shared_ptr<UpdateState> checked_before(UpdaterRig& rig) {
  // The package itself is never fetched in these tests, so its content only feeds the manifest.
  rig.publish(rig.manifest_for("earlier package"));
  auto state = rig.make_state();
  update_check(*state);
  std::lock_guard lock(state->progress_mutex);
  // Changes memory only. estado.json still holds the time of the first check, so the file can
  // match again only if the next check saves it.
  state->progress.last_check = OLD_CHECK;
  return state;
}

TEST(UpdateCheck, Outcomes) {
  test_data_dir();
  struct Case {
    const char* name;
    std::function<void(UpdaterRig&)> publish;
    const char* phase;
    std::string msg;
    bool counts;        // last_check moves
    bool keeps_offer;   // the earlier offer stays (else the new one replaces it)
  };
  const std::string sig_refused = "No se pudo buscar actualizaciones: la firma de la actualización no es válida; no se instalará nada";
  const std::vector<Case> cases = {
      {"newer", [](UpdaterRig& r) { r.publish(r.manifest_for("new", "0.4.5")); }, "available", "Hay una versión nueva: v0.4.5", true, false},
      {"the same version", [](UpdaterRig& r) { r.publish(r.manifest_for("same", "0.4.3")); }, "uptodate", "Ya tienes la versión más reciente.", true, false},
      {"older", [](UpdaterRig& r) { r.publish(r.manifest_for("old", "0.4.2")); }, "uptodate", "Ya tienes la versión más reciente.", true, false},
      {"404", [](UpdaterRig& r) { r.serve("/version.json", "gone", 404); }, "error", "No se pudo buscar actualizaciones: HTTP Error 404", false, true},
      {"a list", [](UpdaterRig& r) { r.serve("/version.json", "[]"); }, "error", "No se pudo buscar actualizaciones: 'list' object has no attribute 'get'", false, true},
      {"null", [](UpdaterRig& r) { r.serve("/version.json", "null"); }, "error", "No se pudo buscar actualizaciones: 'NoneType' object has no attribute 'get'", false, true},
      {"unsigned", [](UpdaterRig& r) { r.serve("/version.json", R"({"manifest":{"version":"9.9"}})"); }, "error", sig_refused, true, true},
      {"no version", [](UpdaterRig& r) { r.serve("/version.json", R"({"manifest":{},"sig":""})"); }, "error", "No se pudo buscar actualizaciones: respuesta sin versión", true, true},
      {"another program", [](UpdaterRig& r) {
         Json m = r.manifest_for("x");
         // Changed before publish signs the manifest, so the signature holds and the refusal comes
         // from the app name alone.
         m["app"] = "otra";
         r.publish(m);
       }, "error", "No se pudo buscar actualizaciones: el archivo de versión es de otra app de la suite; no se instalará nada", true, true},
  };
  for (const Case& c : cases) {
    UpdaterRig rig;
    auto state = checked_before(rig);
    // Copied before the second check, because a successful one replaces latest.
    const Json earlier_offer = UpdaterRig::progress_of(*state).latest;
    // From here the server gives the case's answer; the first check has already been served the
    // 0.4.4 manifest.
    c.publish(rig);
    const LogTail log;
    update_check(*state);
    const UpdateProgress p = UpdaterRig::progress_of(*state);
    EXPECT_EQ(p.phase, c.phase) << c.name;
    EXPECT_EQ(p.msg, c.msg) << c.name;
    EXPECT_NE(log.text().find("[ACTUALIZAR] " + c.msg + "\n"), std::string::npos) << c.name << log.text();
    // An answer that yields no manifest (404, a list, null) must leave the time at 1600000000.5;
    // the other rows move it, errors included.
    EXPECT_EQ(p.last_check != OLD_CHECK, c.counts) << c.name;
    if (c.counts) {
      // The time of a counted check has to be a JSON float, not an integer.
      EXPECT_TRUE(p.last_check.is_number_float()) << c.name;
    }
    // The "uptodate" rows replace the offer too: after a feed with 0.4.2, latest describes 0.4.2
    // and no longer 0.4.4.
    EXPECT_EQ(p.latest == earlier_offer, c.keeps_offer) << c.name;
    // estado.json holds what the state holds after every check, failed or not.
    const Json saved = *parse_json(read_file(rig.updates / "estado.json").value_or("null"));
    // This is where a missing save after a failure shows: for the 404 row the file must now hold
    // OLD_CHECK, which was never written to it before the second check.
    EXPECT_EQ(saved["last_check"], p.last_check) << c.name;
    EXPECT_EQ(saved["latest"], p.latest) << c.name;
    EXPECT_EQ(saved["signed_feed"], p.signed_feed) << c.name;
  }
}

TEST(UpdateCheck, TheRequest) {
  UpdaterRig rig;
  rig.publish(rig.manifest_for("p"));
  auto state = rig.make_state();
  update_check(*state);
  EXPECT_EQ(UpdaterRig::progress_of(*state).phase, "available");
  const std::vector<std::string> requests = rig.raw_requests();
  // One request in all: a check that finds a newer version reads the feed and does not start the
  // download.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(requests[0].starts_with("GET /version.json HTTP/1.1\r\n")) << requests[0];
  EXPECT_NE(requests[0].find("User-Agent: VantriSupport/0.4.3 (actualizaciones)\r\n"), std::string::npos) << requests[0];
  EXPECT_NE(requests[0].find("Cache-Control: no-cache\r\n"), std::string::npos) << requests[0];
}

TEST(UpdateCheck, NoServerThere) {
  UpdaterRig rig;
  // update_feed_url reads the variable at each call, so setting it before the check is enough.
  // Nothing is expected to listen on port 1 of the local machine, so the connection fails without
  // any outside host.
  const ScopedEnv nowhere("VANTRI_UPDATE_URL", "http://127.0.0.1:1/version.json");
  auto state = rig.make_state();
  update_check(*state);
  const UpdateProgress p = UpdaterRig::progress_of(*state);
  EXPECT_EQ(p.phase, "error");
  // Only the beginning is compared; the rest of the message is left open.
  EXPECT_TRUE(p.msg.starts_with("No se pudo buscar actualizaciones: error de red 12029 (no se pudo conectar")) << p.msg;
  // No answer arrived, so a fresh state keeps its starting value of 0.
  EXPECT_EQ(p.last_check, 0);
}

TEST(UpdateCheck, OneAtATime) {
  UpdaterRig rig;
  rig.publish(rig.manifest_for("p"));
  auto state = rig.make_state();
  // None of these five is among the phases begin_check accepts, so update_check returns before it
  // fetches anything and the phase stays as it was set.
  for (const char* busy_phase : {"checking", "downloading", "verifying", "waiting", "installing"}) {
    {
      std::lock_guard lock(state->progress_mutex);
      state->progress.phase = busy_phase;
    }
    update_check(*state);
    EXPECT_EQ(UpdaterRig::progress_of(*state).phase, busy_phase);
  }
  // Counted before the second loop, whose checks do reach the server.
  EXPECT_TRUE(rig.requests().empty());
  // The four phases a check may start from. Each run ends in "available", because the published
  // version is newer than the state's 0.4.3.
  for (const char* free_phase : {"idle", "error", "uptodate", "available"}) {
    {
      std::lock_guard lock(state->progress_mutex);
      state->progress.phase = free_phase;
    }
    update_check(*state);
    EXPECT_EQ(UpdaterRig::progress_of(*state).phase, "available") << free_phase;
  }
  // One request for each of the four accepted phases and none for the five refused ones.
  EXPECT_EQ(rig.requests().size(), 4u);
}

TEST(UpdateCheck, TheActionStartsACheckAndTheDelayedOneWaits) {
  UpdaterRig rig;
  rig.publish(rig.manifest_for("p"));
  auto state = rig.make_state();
  EXPECT_EQ(update_action(state, {{"action", "check"}})["current"], "0.4.3");
  // The check may still be running when the action answers, so its outcome is polled for.
  EXPECT_TRUE(UpdaterRig::wait_until([&] { return UpdaterRig::progress_of(*state).phase == "available"; }));
  EXPECT_EQ(rig.pauses().at(0), std::chrono::milliseconds(150));

  auto later = rig.make_state();
  delayed_update_check_thread(later);
  // The rig keeps one list of pauses for both states, so the delayed check's 8 seconds are the
  // last entry and not the first.
  EXPECT_EQ(rig.pauses().back(), std::chrono::seconds(8));
  // Read without polling: the thread body was called directly, so the check is over once it
  // returns.
  EXPECT_EQ(UpdaterRig::progress_of(*later).phase, "available");
}

TEST(UpdateCheck, TheFeedAddress) {
  {
    // Each setting has a block of its own, so it ends before the next one is tried.
    const ScopedEnv empty("VANTRI_UPDATE_URL", "");
    EXPECT_EQ(update_feed_url(), "https://vantrisupport.com/support/version.json");
  }
  {
    const ScopedEnv unset("VANTRI_UPDATE_URL", std::nullopt);
    EXPECT_EQ(update_feed_url(), "https://vantrisupport.com/support/version.json");
  }
  const ScopedEnv local("VANTRI_UPDATE_URL", "http://127.0.0.1:9/v.json");
  EXPECT_EQ(update_feed_url(), "http://127.0.0.1:9/v.json");
}

}  // namespace
