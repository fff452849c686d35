// The in-app install against a local server, on a program folder of the test's own: a whole
// install, the steps that fail and what each leaves, and the security table: every way to slip
// in something the maker did not sign is refused with nothing installed.
#include <gtest/gtest.h>

#include <thread>

#include "sys/process_control.h"
#include "test_support/folder_link.h"
#include "test_support/folder_snapshot.h"
#include "test_support/log_tail.h"
#include "test_support/temp_folder.h"
#include "test_support/test_data_dir.h"
#include "update/update_check.h"
#include "update/update_install.h"
#include "update/update_status.h"
#include "update/updater_test_rig.h"

namespace {

using Snapshot = std::map<std::string, std::string>;

// What the program folder holds before an install. The comparison covers names and bytes, so a
// leftover VantriSupport.old.exe fails it as much as a changed executable does.
const Snapshot UNTOUCHED = {{"VantriSupport.exe", UpdaterRig::OLD_EXE}};

// The executable packed in install_new.zip, which an install must leave in place byte for byte.
std::string new_exe() { return UpdaterRig::fixture("install_new.exe"); }

// A state whose last check found `manifest` (signed with the run's key).
std::shared_ptr<UpdateState> offered(UpdaterRig& rig, const Json& manifest) {
  rig.publish(manifest);
  auto state = rig.make_state();
  // A real check fills signed_feed, which the install reads again; setting latest by hand would
  // not be enough.
  update_check(*state);
  EXPECT_EQ(UpdaterRig::progress_of(*state).phase, "available") << UpdaterRig::progress_of(*state).msg;
  return state;
}

// Accepts the install as the action does, and runs its thread to the end; `meanwhile` runs on
// this thread while the install runs on its own.
UpdateProgress install(const std::shared_ptr<UpdateState>& state, const std::function<void()>& meanwhile = {}) {
  {
    std::lock_guard lock(state->progress_mutex);
    // The install thread only ever clears this flag, so it has to be set here for the later checks
    // of waiting to mean anything.
    state->progress.waiting = true;
    state->progress.phase = "downloading";
    state->progress.pct = 0;
    state->progress.msg = "Descargando…";
  }
  std::thread worker(update_install, state);
  // When the install waits for a session, this function has to clear the busy list, or the join
  // below never returns.
  if (meanwhile) meanwhile();
  worker.join();
  return UpdaterRig::progress_of(*state);
}

// Nothing of the new version is in place, nothing was started, the program did not leave.
void expect_nothing_installed(const UpdaterRig& rig, const std::string& what) {
  EXPECT_EQ(snapshot(rig.program), UNTOUCHED) << what;
  EXPECT_TRUE(rig.started().empty()) << what;
  EXPECT_EQ(rig.exits, 0) << what;
  // This file belongs to a completed install, so its presence would make the next start report an
  // update that did not happen.
  EXPECT_FALSE(fs::exists(rig.updates / "resultado.json")) << what;
}

TEST(UpdateInstall, AWholeInstall) {
  test_data_dir();
  UpdaterRig rig;
  auto state = offered(rig, rig.manifest_for(UpdaterRig::fixture("install_new.zip")));
  const LogTail log;
  const UpdateProgress p = install(state);

  // Nothing sets another phase after a successful install. The rig counts the call to on_exit
  // instead of ending the process, which is why the state can still be read here.
  EXPECT_EQ(p.phase, "installing");
  EXPECT_EQ(p.pct, 100u);
  EXPECT_FALSE(p.waiting);
  // The replaced executable stays beside the new one under its other name; it is removed further
  // down, as the next start would do.
  EXPECT_EQ(snapshot(rig.program), (Snapshot{{"VantriSupport.exe", new_exe()}, {"VantriSupport.old.exe", UpdaterRig::OLD_EXE}}));
  // The last argument is the id of the process being replaced, here the test's own, since the
  // install runs inside it.
  EXPECT_EQ(rig.started(), (std::vector<std::vector<std::string>>{
                               {path_to_utf8(rig.exe), "--no-elevate", "--after-update", std::to_string(current_process_id())}}));
  EXPECT_EQ(read_file(rig.updates / "resultado.json"), R"({"ok":true,"version":"0.4.4","from":"0.4.3"})");
  EXPECT_EQ(rig.exits, 1);
  // Nothing was busy, so no one-second waits are recorded; the last pause is the one just before
  // leaving.
  EXPECT_EQ(rig.pauses().back(), std::chrono::milliseconds(1500));
  // Only the verified package stays in the update folder. The unpacked files are cleared away, and
  // the ".part" file became the package by being renamed.
  EXPECT_FALSE(fs::exists(rig.updates / "nuevo"));
  EXPECT_FALSE(fs::exists(rig.updates / "VantriSupport_v0.4.4.zip.part"));
  EXPECT_EQ(read_file(rig.updates / "VantriSupport_v0.4.4.zip"), UpdaterRig::fixture("install_new.zip"));
  const std::string logged = log.text();
  EXPECT_NE(logged.find("[ACTUALIZAR] Instalando v0.4.4 (sobre v0.4.3)\n"), std::string::npos) << logged;
  EXPECT_NE(logged.find("[ACTUALIZAR] .exe reemplazado: v0.4.3 → v0.4.4\n"), std::string::npos) << logged;
  // The line about waiting is written only when something was busy, which was not the case here.
  EXPECT_EQ(logged.find("esperando"), std::string::npos) << logged;

  const std::vector<std::string> requests = rig.raw_requests();
  // The first request is the check's, for the feed; the second is the package.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_TRUE(requests[1].starts_with("GET /VantriSupport_v0.4.4.zip HTTP/1.1\r\n")) << requests[1];
  EXPECT_NE(requests[1].find("User-Agent: VantriControl/0.4.3 (actualizaciones)\r\n"), std::string::npos);
  EXPECT_NE(requests[1].find("Cache-Control: no-cache\r\n"), std::string::npos);

  // The next start reads the result once, and takes the old executable away.
  auto next = rig.make_state("0.4.4");
  EXPECT_EQ(update_status(*next)["result"], *parse_json(R"({"ok":true,"version":"0.4.4","from":"0.4.3"})"));
  old_exe_cleanup(rig.program / "VantriSupport.old.exe");
  EXPECT_EQ(snapshot(rig.program), (Snapshot{{"VantriSupport.exe", new_exe()}}));
}

TEST(UpdateInstall, ThroughTheActionWhileASessionRuns) {
  test_data_dir();
  UpdaterRig rig;
  auto state = offered(rig, rig.manifest_for(UpdaterRig::fixture("install_new.zip")));
  const LogTail log;
  // Unpacked while nothing ran; a session starts before the replacement would.
  rig.on_step = [&](std::string_view step) {
    // The hook runs between unpacking and the first look at the busy list, so the install is
    // certain to find the session and wait.
    if (step == "unpacked") rig.set_busy({"la sesión de soporte"});
  };
  EXPECT_EQ(update_action(state, {{"action", "install"}})["ok"], true);
  ASSERT_TRUE(UpdaterRig::wait_until([&] { return UpdaterRig::progress_of(*state).phase == "waiting"; }));
  const UpdateProgress waiting = UpdaterRig::progress_of(*state);
  EXPECT_EQ(waiting.msg, "Lista para instalar: esperando a que termine «la sesión de soporte»…");
  EXPECT_EQ(waiting.pct, 100u);
  // While the first install waits, a second request is turned away as busy.
  const Json again = update_action(state, {{"action", "install"}});
  EXPECT_EQ(again["busy"], true) << again;
  EXPECT_EQ(again["ok"], false) << again;
  // The list changes without becoming empty, so the wait goes on and only the name in the message
  // follows.
  rig.set_busy({"la llamada"});
  ASSERT_TRUE(UpdaterRig::wait_until([&] { return UpdaterRig::progress_of(*state).msg.find("«la llamada»") != std::string::npos; }));
  // The package is already unpacked by now, yet the program folder must not change until the wait
  // ends.
  EXPECT_EQ(snapshot(rig.program), UNTOUCHED);
  rig.set_busy({});
  ASSERT_TRUE(UpdaterRig::wait_until([&] { return rig.exits == 1; }));
  // on_exit runs before update_install clears the flag, so seeing exits at 1 does not mean the
  // thread is done. Without this second wait the test could read the state and end too early.
  ASSERT_TRUE(UpdaterRig::wait_until([&] { return !UpdaterRig::progress_of(*state).waiting; }));
  EXPECT_EQ(read_file(rig.exe), new_exe());
  const std::string logged = log.text();
  const std::string line = "[ACTUALIZAR] Lista para instalar; esperando a que termine la sesión o la llamada\n";
  ASSERT_NE(logged.find(line), std::string::npos) << logged;
  // Searches again from one character past the first match. Two different names were waited for,
  // and the line must still appear only once.
  EXPECT_EQ(logged.find(line, logged.find(line) + 1), std::string::npos) << "logged once";
}

TEST(UpdateInstall, StepsThatFail) {
  test_data_dir();
  struct Case {
    const char* name;
    std::function<Json(UpdaterRig&)> offer;  // the manifest to sign
    // Runs after the check and right before the install; empty when the offer alone causes the
    // failure.
    std::function<void(UpdaterRig&)> before_install;
    std::string error;  // after "No se pudo actualizar: "; a prefix
  };
  const std::string package = UpdaterRig::fixture("install_new.zip");
  const std::vector<Case> cases = {
      {"url null", [&](UpdaterRig& r) { Json m = r.manifest_for(package); m["url"] = nullptr; return m; }, {}, "URL no válida"},
      {"url a number", [&](UpdaterRig& r) { Json m = r.manifest_for(package); m["url"] = 5; return m; }, {}, "URL no válida"},
      {"404", [&](UpdaterRig& r) { Json m = r.manifest_for(package); m["url"] = r.url("/missing.zip"); return m; }, {}, "HTTP Error 404"},
      {"no server", [&](UpdaterRig& r) { Json m = r.manifest_for(package); m["url"] = "http://127.0.0.1:1/p.zip"; return m; }, {},
       "error de red 12029 ("},
      {"digest with a leading space", [&](UpdaterRig& r) {
         Json m = r.manifest_for(package);
         // The space is signed along with the rest, so the signature holds and the digest
         // comparison is what fails.
         m["sha256"] = " " + m["sha256"].get<std::string>();
         return m;
       }, {}, "el archivo descargado no coincide con el publicado (SHA-256 distinto)"},
      {"no VantriSupport.exe", [&](UpdaterRig& r) { return r.manifest_for(UpdaterRig::fixture("install_no_exe.zip")); }, {},
       "el paquete no trae VantriSupport.exe"},
      {"an old executable that cannot be deleted", [&](UpdaterRig& r) { return r.manifest_for(package); },
       [](UpdaterRig& r) {
         // A folder with something in it takes the name the old executable needs. It cannot be
         // deleted like a file, so the current executable cannot be moved aside.
         ASSERT_TRUE(create_folders(r.program / "VantriSupport.old.exe" / "busy").ok());
       },
       "no se pudo apartar el .exe actual: "},
  };
  for (const Case& c : cases) {
    UpdaterRig rig;
    auto state = offered(rig, c.offer(rig));
    if (c.before_install) c.before_install(rig);
    // Taken after before_install, because one case adds a folder here and UNTOUCHED would no
    // longer match.
    const Snapshot program_before = snapshot(rig.program);
    const LogTail log;
    const UpdateProgress p = install(state);
    EXPECT_EQ(p.phase, "error") << c.name;
    // Only the beginning is compared, since some messages go on with the system's own text.
    EXPECT_TRUE(p.msg.starts_with("No se pudo actualizar: " + c.error)) << c.name << ": " << p.msg;
    EXPECT_EQ(p.pct, 0u) << c.name;
    EXPECT_FALSE(p.waiting) << c.name;
    EXPECT_NE(log.text().find("[ACTUALIZAR] " + p.msg + "\n"), std::string::npos) << c.name;
    EXPECT_EQ(snapshot(rig.program), program_before) << c.name;
    EXPECT_TRUE(rig.started().empty()) << c.name;
    EXPECT_EQ(rig.exits, 0) << c.name;
    // Holds for different reasons: with a null url the file was never made, after the 404 the
    // cleanup deleted it, and in the package without an executable it had already been renamed.
    EXPECT_FALSE(fs::exists(rig.updates / "VantriSupport_v0.4.4.zip.part")) << c.name;
  }
}

TEST(UpdateInstall, TheNewVersionDoesNotStart) {
  UpdaterRig rig;
  auto state = offered(rig, rig.manifest_for(UpdaterRig::fixture("install_new.zip")));
  // Makes the rig answer the start of the new executable with a failure, after the files have
  // already been exchanged.
  rig.start_result = IoStatus::from_code(2);
  const UpdateProgress p = install(state);
  EXPECT_EQ(p.msg, "No se pudo actualizar: no se pudo abrir la versión nueva (se dejó la de antes): " + IoStatus::from_code(2).text());
  EXPECT_EQ(snapshot(rig.program), UNTOUCHED) << "the previous executable is back under its own name";
  EXPECT_EQ(rig.exits, 0);
  // No record of success may remain once the exchange was undone.
  EXPECT_FALSE(fs::exists(rig.updates / "resultado.json"));
}

TEST(UpdateInstall, DownloadProgress) {
  const std::string package = UpdaterRig::fixture("install_new.zip");
  struct Case {
    const char* name;
    Json size;
    std::uint32_t pct;  // when the package has arrived
  };
  // With the true size the download comes to 100 % and with half of it to about 200 %; both are
  // held at 99. The size only drives the display: a wrong one still installs, because the digest
  // decides.
  const Case cases[] = {
      {"the true size", package.size(), 99},   // the download never shows 100 %
      {"half the size", package.size() / 2, 99},
      {"no size", nullptr, 0},
      {"a negative size", -5, 0},
      {"a fractional size", 10.5, 0},
  };
  for (const Case& c : cases) {
    UpdaterRig rig;
    Json m = rig.manifest_for(package);
    m["size"] = c.size;
    // Signed in capitals, while the computed digest is compared in lower case, so every row also
    // covers the change of case.
    m["sha256"] = [&] {
      std::string upper = m["sha256"].get<std::string>();
      for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      return upper;
    }();
    auto state = offered(rig, m);
    // Optional, so that a step that was never reached differs from an arrival at 0 %, which three
    // of the rows expect.
    std::optional<std::uint32_t> at_arrival;
    rig.on_step = [&](std::string_view step) {
      // Read at this step because the install later sets 100 itself. The phase is "verifying" by
      // then, which leaves the percentage alone.
      if (step == "downloaded") at_arrival = UpdaterRig::progress_of(*state).pct;
    };
    const UpdateProgress p = install(state);
    EXPECT_EQ(p.phase, "installing") << c.name << ": " << p.msg;  // an upper-case digest is fine
    EXPECT_EQ(at_arrival, c.pct) << c.name;
  }
}

TEST(UpdateInstall, ADryRunStopsBeforeReplacing) {
  UpdaterRig rig;
  // Set before the state is made, which is when the variable is read.
  const ScopedEnv dry("VANTRI_UPD_DRY_RUN", "1");
  auto state = offered(rig, rig.manifest_for(UpdaterRig::fixture("install_new.zip")));
  EXPECT_TRUE(state->dry_run);
  const UpdateProgress p = install(state);
  // A dry run ends looking like an install in progress; what tells them apart is that nothing was
  // replaced, started or left.
  EXPECT_EQ(p.phase, "installing");
  EXPECT_EQ(p.pct, 100u);
  EXPECT_FALSE(p.waiting);
  expect_nothing_installed(rig, "dry run");
  // Only the exact text "1" turns it on; "1 " with a space after it does not.
  for (const char* value : {"0", "yes", "1 ", ""}) {
    const ScopedEnv other("VANTRI_UPD_DRY_RUN", value);
    EXPECT_FALSE(rig.make_state()->dry_run) << value;
  }
}

// ---- The security table.

// Offers that never become installable: the install is refused before anything is fetched.
TEST(UpdateSecurity, OffersThatAreNeverInstalled) {
  // A valid pair that the program does not expect, so a signature made with it is well formed and
  // still refused.
  const TestKeyPair other = random_test_key_pair();
  const std::string package = UpdaterRig::fixture("install_other.zip");
  struct Case {
    const char* name;
    std::function<void(UpdaterRig&)> arrange;  // what the feed or estado.json says
  };
  const std::vector<Case> cases = {
      {"signed with another key", [&](UpdaterRig& r) { r.publish(r.manifest_for(package), &other); }},
      {"manifest changed after signing", [&](UpdaterRig& r) {
         Json m = r.manifest_for(package);
         // The signature is made over the unchanged manifest and then served beside the changed
         // one, so it no longer covers the url.
         const Json signed_doc = *parse_json(r.feed(m));
         m["url"] = r.url("/evil.zip");
         r.serve("/version.json", dump_json(Json{{"manifest", m}, {"sig", signed_doc["sig"]}}));
       }},
      {"unsigned", [&](UpdaterRig& r) { r.serve("/version.json", dump_json(Json{{"manifest", r.manifest_for(package)}})); }},
      {"an older version", [&](UpdaterRig& r) { r.publish(r.manifest_for(package, "0.4.2")); }},
      {"the same version", [&](UpdaterRig& r) { r.publish(r.manifest_for(package, "0.4.3")); }},
      {"a version that is not a number", [&](UpdaterRig& r) { r.publish(r.manifest_for(package, "9.9/../../x")); }},
      {"another program's manifest", [&](UpdaterRig& r) {
         Json m = r.manifest_for(package);
         // Signed with the right key after the change, so only the program's name speaks against
         // it.
         m["app"] = "otroprograma";
         r.publish(m);
       }},
      {"a forged estado.json", [&](UpdaterRig& r) {
         const Json m = r.manifest_for(package);
         // Claims "signed" for itself and a version far above 0.4.3. The feed stored with it is
         // signed by the other key, and that is what has to decide.
         const Json forged = {{"version", "9.9"}, {"date", nullptr}, {"url", m["url"]}, {"size", m["size"]},
                              {"sha256", m["sha256"]}, {"page", "https://x/"}, {"changes", Json::array()}, {"signed", true}};
         ASSERT_TRUE(create_folders(r.updates).ok());
         ASSERT_TRUE(write_file(r.updates / "estado.json",
                                dump_json(Json{{"last_check", 0}, {"latest", forged}, {"dismissed", nullptr},
                                               {"signed_feed", *parse_json(r.feed(m, &other))}})).ok());
         // The check fails with this answer and so keeps the offer from estado.json, which leaves
         // the forged one to be judged.
         r.serve("/version.json", "gone", 404);
       }},
  };
  for (const Case& c : cases) {
    UpdaterRig rig;
    // Comes before make_state, so that a prepared estado.json is already there when the state is
    // built.
    c.arrange(rig);
    auto state = rig.make_state();
    update_check(*state);
    EXPECT_EQ(update_status(*state)["can_install"], false) << c.name;
    const Json reply = update_action(state, {{"action", "install"}});
    EXPECT_EQ(reply["ok"], false) << c.name;
    EXPECT_EQ(reply["msg"], "Esta versión no se puede instalar desde la app: descárgala de vantrisupport.com/support.") << c.name;
    // A request for any other path would mean that a download had begun.
    for (const std::string& path : rig.requests()) EXPECT_EQ(path, "/version.json") << c.name;
    expect_nothing_installed(rig, c.name);
    // Even started by hand, the install reads the offer again from its signed manifest.
    const UpdateProgress forced = install(state);
    // The text is not compared, as it differs by case: an older version is refused for not being
    // newer, a foreign key for its signature.
    EXPECT_EQ(forced.phase, "error") << c.name;
    expect_nothing_installed(rig, c.name);
    for (const std::string& path : rig.requests()) EXPECT_EQ(path, "/version.json") << c.name;
  }
}

// Signed offers whose package, or what it unpacks to, is not what was signed, or that would
// write through a place it must not: each install ends in an error with nothing installed.
TEST(UpdateSecurity, InstallsThatAreRefused) {
  const std::string good = UpdaterRig::fixture("install_new.zip");
  const std::string other = UpdaterRig::fixture("install_other.zip");
  struct Case {
    const char* name;
    std::function<Json(UpdaterRig&)> offer;
    // Needed only where something must happen while the install waits; the other cases leave it
    // empty.
    std::function<void(UpdaterRig&, UpdateState&)> meanwhile;  // on the test's thread
    std::string error;
  };
  const std::vector<Case> cases = {
      {"a package whose SHA-256 differs", [&](UpdaterRig& r) {
         Json m = r.manifest_for(good);
         // The signed manifest holds the digest of the good package while the server hands out the
         // other one, so the comparison right after the download fails.
         r.serve("/VantriSupport_v0.4.4.zip", other);
         return m;
       }, {}, "el archivo descargado no coincide con el publicado (SHA-256 distinto)"},
      {"a package swapped after its check", [&](UpdaterRig& r) {
         r.on_step = [&r](std::string_view step) {
           // By this step the download has matched and been renamed, so only the second digest,
           // taken from the file read back, can notice the swap.
           if (step == "downloaded") {
             ASSERT_TRUE(write_file(r.updates / "VantriSupport_v0.4.4.zip", UpdaterRig::fixture("install_other.zip")).ok());
           }
         };
         return r.manifest_for(good);
       }, {}, "el archivo descargado no coincide con el publicado (SHA-256 distinto)"},
      {"an executable swapped during the wait", [&](UpdaterRig& r) {
         // Busy before the install begins, so it is sure to stop and wait once it has unpacked.
         r.set_busy({"la sesión de soporte"});
         return r.manifest_for(good);
       }, [](UpdaterRig& r, UpdateState& state) {
         ASSERT_TRUE(UpdaterRig::wait_until([&] { return UpdaterRig::progress_of(state).phase == "waiting"; }));
         // Written while the install is held back and before the list is cleared; the other way
         // round, the genuine file might be installed first.
         ASSERT_TRUE(write_file(r.updates / "nuevo" / "VantriSupport.exe", "MZ planted while waiting").ok());
         r.set_busy({});
       }, "VantriSupport.exe cambió después de desempacarlo; no se instalará nada"},
      {"a zip bomb", [&](UpdaterRig& r) { return r.manifest_for(UpdaterRig::fixture("bomb_claimed.zip")); }, {},
       "el paquete descomprimido pasaría de 512 MiB"},
      {"a zip bomb of overlapping entries", [&](UpdaterRig& r) { return r.manifest_for(UpdaterRig::fixture("bomb_overlapping.zip")); }, {},
       "el paquete descomprimido pasaría de 512 MiB"},
      {"a name that climbs out", [&](UpdaterRig& r) { return r.manifest_for(UpdaterRig::fixture("refused_dotdot.zip")); }, {},
       "ruta no permitida en el paquete: VantriSupport/../evil.exe"},
      {"a drive letter", [&](UpdaterRig& r) { return r.manifest_for(UpdaterRig::fixture("refused_colon.zip")); }, {},
       "ruta no permitida en el paquete: VantriSupport/C:evil.exe"},
      {"an alternate data stream", [&](UpdaterRig& r) { return r.manifest_for(UpdaterRig::fixture("refused_stream.zip")); }, {},
       "ruta no permitida en el paquete: VantriSupport/a.txt:hidden"},
      {"a device name", [&](UpdaterRig& r) { return r.manifest_for(UpdaterRig::fixture("refused_device_extension.zip")); }, {},
       "ruta no permitida en el paquete: VantriSupport/web/Com1.tar.gz"},
      {"a trailing dot", [&](UpdaterRig& r) { return r.manifest_for(UpdaterRig::fixture("refused_trailing_dot.zip")); }, {},
       "ruta no permitida en el paquete: VantriSupport/web./a.txt"},
  };
  for (const Case& c : cases) {
    UpdaterRig rig;
    auto state = offered(rig, c.offer(rig));
    // The function refers to locals of this loop, which is sound because install joins its thread
    // before it returns.
    const UpdateProgress p = install(state, c.meanwhile ? [&] { c.meanwhile(rig, *state); } : std::function<void()>());
    EXPECT_EQ(p.phase, "error") << c.name;
    // The whole message is compared, so a case refused for some other reason than its own fails
    // here.
    EXPECT_EQ(p.msg, "No se pudo actualizar: " + c.error) << c.name;
    expect_nothing_installed(rig, c.name);
  }
}

// Links that another program of the user could put in the update folder, so that the elevated
// install would delete or write elsewhere: refused, and what they point to is left alone (a
// file named like the download's included, which the failed install must not delete through
// the link).
TEST(UpdateSecurity, LinksInTheUpdateFolder) {
  struct Case {
    const char* name;
    const char* link;  // below the update folder ("" is the update folder itself)
  };
  const Case cases[] = {{"the unpack folder", "nuevo"}, {"the update folder", ""}};
  // The second name is exactly that of the download. With the update folder itself linked, the
  // ".part" path leads to this file, so a cleanup that followed the link would delete it.
  const Snapshot precious = {{"keep.txt", "precious"}, {"VantriSupport_v0.4.4.zip.part", "precious too"}};
  for (const Case& c : cases) {
    UpdaterRig rig;
    auto state = offered(rig, rig.manifest_for(UpdaterRig::fixture("install_new.zip")));
    const fs::path victim = rig.temp.path() / "victim";
    ASSERT_TRUE(create_folders(victim).ok());
    for (const auto& [name, bytes] : precious) ASSERT_TRUE(write_file(victim / name, bytes).ok());
    const fs::path link = *c.link ? rig.updates / c.link : rig.updates;
    // The check has already created the folder, and the link needs its name. The offer survives
    // the removal because the install takes it from memory.
    if (!*c.link) fs::remove_all(rig.updates);
    if (!make_folder_link(victim, link)) GTEST_SKIP() << "this system cannot make a folder link";
    const UpdateProgress p = install(state);
    // The two refusals come at different points: a linked update folder stops the install before
    // the download, a linked "nuevo" only after the package was verified.
    EXPECT_EQ(p.msg, "No se pudo actualizar: no se toca un enlace en la carpeta de actualización: " + path_to_utf8(link)) << c.name;
    EXPECT_EQ(snapshot(victim), precious) << c.name;
    expect_nothing_installed(rig, c.name);
  }
#ifndef _WIN32
  // The download's own file: a link at its name is neither written through nor deleted.
  UpdaterRig rig;
  auto state = offered(rig, rig.manifest_for(UpdaterRig::fixture("install_new.zip")));
  const fs::path victim = rig.temp.path() / "victim.txt";
  ASSERT_TRUE(write_file(victim, "precious").ok());
  const fs::path part = rig.updates / "VantriSupport_v0.4.4.zip.part";
  // A link to a file rather than a folder, at the name the download is about to clear and create.
  fs::create_symlink(victim, part);
  const UpdateProgress p = install(state);
  EXPECT_EQ(p.msg, "No se pudo actualizar: no se toca un enlace en la carpeta de actualización: " + path_to_utf8(part));
  EXPECT_EQ(read_file(victim), "precious");
  // The failed install deletes its ".part" file unless a link lies on the way, and here the file's
  // own name is the link.
  EXPECT_TRUE(fs::is_symlink(part));
  expect_nothing_installed(rig, "a link at the download's name");
#endif
}

// The names of everything below a folder (their bytes left out: an executable's are long).
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  // The snapshot is a sorted map, so two lists of the same names compare equal without sorting.
  for (const auto& item : snapshot(folder)) names.push_back(item.first);
  return names;
}

// Links put in place after the unpacked executable was checked, just before the package folder
// is removed (when the install asks for the running executable): the folder goes, a link in it
// as itself, and nothing is deleted through a link on the way to it.
TEST(UpdateSecurity, LinksPlantedBeforeThePackageFolderIsRemoved) {
  {
    // Tried before the cases, because the links are planted from inside the install, where the
    // test can no longer be skipped.
    TempFolder probe;
    if (!make_folder_link(probe.path() / "target", probe.path() / "link")) GTEST_SKIP() << "no folder links here";
  }
  struct Case {
    const char* name;
    // Plants the link; gives the folder whose contents must survive.
    std::function<fs::path(UpdaterRig&)> plant;
    bool package_folder_removed;
  };
  const std::vector<Case> cases = {
      {"a link to a folder of the user's inside the package folder",
       [](UpdaterRig& r) {
         const fs::path victim = r.temp.path() / "fotos";
         EXPECT_TRUE(make_folder_link(victim, r.updates / "nuevo" / "enlace"));
         EXPECT_TRUE(write_file(victim / "a.jpg", "a photo").ok());
         return victim;
       },
       true},
      {"the update folder turned into a link to a folder that holds a nuevo of its own",
       [](UpdaterRig& r) {
         const fs::path elsewhere = r.temp.path() / "elsewhere";
         // The whole folder moves and its old name becomes a link to it, so "nuevo" below the
         // update folder now leads to the moved copy. That copy must keep its contents.
         EXPECT_TRUE(move_entry(r.updates, elsewhere).ok());
         EXPECT_TRUE(make_folder_link(elsewhere, r.updates));
         return elsewhere / "nuevo";
       },
       false},
  };
  for (const Case& c : cases) {
    UpdaterRig rig;
    auto state = offered(rig, rig.manifest_for(UpdaterRig::fixture("install_new.zip")));
    fs::path victim;
    std::vector<std::string> victim_before;
    // Stands in for the question of where the running executable is, which gives the test a moment
    // inside the install, on its thread. The locals it fills are read only after install has
    // joined that thread.
    state->hooks.running_exe = [&] {
      victim = c.plant(rig);
      // Listed after planting, so the list includes whatever the case has just added.
      victim_before = names_in(victim);
      return rig.exe;
    };
    const UpdateProgress p = install(state);
    // A package folder that could not be removed does not fail the install, so both cases end as a
    // success.
    EXPECT_EQ(p.phase, "installing") << c.name << ": " << p.msg;
    EXPECT_EQ(read_file(rig.exe), new_exe()) << c.name;
    // Had the hook never run, both lists would be empty and the comparison below would pass
    // without testing anything.
    ASSERT_FALSE(victim_before.empty()) << c.name;
    EXPECT_EQ(names_in(victim), victim_before) << c.name;
    if (c.package_folder_removed) {
      EXPECT_FALSE(entry_kind(rig.updates / "nuevo")) << c.name;
    }
  }
}

// The package is hashed again and unpacked from the bytes read at once: a file put in its
// place after that read is never used.
TEST(UpdateSecurity, APackageSwappedAfterItWasReadIsNeverUsed) {
  UpdaterRig rig;
  auto state = offered(rig, rig.manifest_for(UpdaterRig::fixture("install_new.zip")));
  rig.on_step = [&](std::string_view step) {
    // One step later than the swap that is refused above: the bytes have been read and hashed by
    // now, so the install goes on with them and ignores the file.
    if (step == "verified") {
      ASSERT_TRUE(write_file(rig.updates / "VantriSupport_v0.4.4.zip", UpdaterRig::fixture("install_other.zip")).ok());
    }
  };
  const UpdateProgress p = install(state);
  EXPECT_EQ(p.phase, "installing") << p.msg;
  // Must be the executable of the signed package and not the one from the package written over it.
  EXPECT_EQ(read_file(rig.exe), new_exe());
}

}  // namespace
