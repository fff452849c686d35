// The updater on folders of a test's own: a data folder and a program folder with a running
// "VantriSupport.exe", a local server for the feed and the packages, a key pair made for the
// run, and recorders in place of what runs, process starts, pauses and the exit.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ed25519/test_signer.h"
#include "feed/canonical_json.h"
#include "feed/feed_hex.h"
#include "sha/sha256.h"
#include "test_data.h"
#include "test_support/env_var.h"
#include "test_support/http_standin.h"
#include "test_support/temp_folder.h"
#include "update/update_state.h"

inline std::string hex_of(const Sha256Digest& digest) { return to_hex(std::span<const std::uint8_t>(digest)); }

class UpdaterRig {
 public:
  static constexpr const char* OLD_EXE = "MZ the running build";

  // The members are already built when this body runs, so the paths are ready. The checks are
  // EXPECT because a fatal ASSERT returns from its function and cannot be used in a constructor.
  // Only the program folder is made here, not the data folder.
  UpdaterRig() {
    EXPECT_TRUE(create_folders(program).ok());
    EXPECT_TRUE(write_file(exe, OLD_EXE).ok());
  }

  // Stays first: the paths below are derived from it, and members are built in the order they are
  // declared.
  const TempFolder temp;
  const fs::path data = temp.path() / "data";
  const fs::path updates = data / "actualizacion";
  const fs::path program = temp.path() / "programa";
  const fs::path exe = program / "VantriSupport.exe";
  const TestKeyPair keys = random_test_key_pair();

  // ---- The server: the feed at /version.json, packages at their names.
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(server_.port()) + path; }

  // A second call for the same path replaces the reply, so a test can change the feed between two
  // checks. The length counts bytes, as HTTP requires. The lock keeps answer() from reading the
  // map during the change.
  void serve(const std::string& path, const std::string& body, int status = 200) {
    std::lock_guard lock(mutex_);
    replies_[path] = "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) +
                     "\r\nConnection: close\r\n\r\n" + body;
  }
  std::vector<std::string> requests() const { return server_.paths(); }
  std::vector<std::string> raw_requests() const { return server_.requests(); }

  // A manifest offering `package` (served under its own name), signed below.
  Json manifest_for(const std::string& package, const std::string& version = "0.4.4") {
    // With the default version the package is served at /VantriSupport_v0.4.4.zip. Its size and
    // hash are taken from the same bytes, so the manifest matches until a test alters a field.
    // Nothing is offered before publish().
    const std::string name = "/VantriSupport_v" + version + ".zip";
    serve(name, package);
    return Json{{"version", version}, {"date", "2025-02-01"}, {"url", url(name)}, {"size", package.size()},
                {"sha256", hex_of(sha256(package))}, {"app", "vantrisupport"}, {"changes", Json::array()}};
  }
  std::string feed(const Json& manifest, const TestKeyPair* signer = nullptr) const {
    // The signature covers the canonical form of the manifest, not the text sent. Passing another
    // signer gives a signature that does not belong to the public key set in make_state.
    const std::string sig = to_hex(test_sign(signer ? *signer : keys, canonical_json(manifest)));
    return dump_json(Json{{"manifest", manifest}, {"sig", sig}});
  }
  void publish(const Json& manifest, const TestKeyPair* signer = nullptr) { serve("/version.json", feed(manifest, signer)); }
  static std::string fixture(const std::string& name) { return read_test_file(fixtures_path("packages/" + name)); }

  // ---- The state, wired to the recorders below.
  std::shared_ptr<UpdateState> make_state(const std::string& version = "0.4.3") {
    // The hooks capture this rig by pointer, so the rig must outlive the state and any thread
    // still using it.
    UpdateSetup setup;
    setup.data_folder = data;
    setup.exe_dir = program;
    setup.current_version = version;
    setup.public_key_hex = to_hex(std::span<const std::uint8_t>(keys.public_key));
    setup.on_exit = [this] { ++exits; };
    // Read afresh on each call, so set_busy takes effect on a state that is already running.
    setup.hooks.busy = [this] {
      std::lock_guard lock(mutex_);
      return busy_;
    };
    setup.hooks.running_exe = [this] { return exe; };
    // Records the path followed by its arguments, also when start_result is a failure; no process
    // is started.
    setup.hooks.start_program = [this](const fs::path& program_path, const std::vector<std::string>& args) {
      std::lock_guard lock(mutex_);
      std::vector<std::string> line = {path_to_utf8(program_path)};
      line.insert(line.end(), args.begin(), args.end());
      started_.push_back(line);
      return start_result;
    };
    setup.hooks.sleep = [this](std::chrono::milliseconds pause) {
      {
        // The lock ends before the real wait, so other threads can use the rig meanwhile. A pause
        // of 500 ms is recorded as 500 and takes about 2.
        std::lock_guard lock(mutex_);
        pauses_.push_back(pause);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
    // Calling an empty std::function throws, hence the test. The mutex is not held here, so
    // on_step may itself call serve or set_busy, which lock it.
    setup.hooks.reached = [this](std::string_view step) {
      if (on_step) on_step(step);
    };
    return make_update_state(std::move(setup));
  }

  void set_busy(std::vector<std::string> busy) {
    std::lock_guard lock(mutex_);
    busy_ = std::move(busy);
  }
  std::vector<std::vector<std::string>> started() const {
    std::lock_guard lock(mutex_);
    return started_;
  }
  std::vector<std::chrono::milliseconds> pauses() const {
    std::lock_guard lock(mutex_);
    return pauses_;
  }
  // Copies the progress under the state's own mutex, so a test never sees a half-written one.
  static UpdateProgress progress_of(UpdateState& state) {
    std::lock_guard lock(state.progress_mutex);
    return state.progress;
  }
  // Polls until the condition holds; false after 20 s.
  static bool wait_until(const std::function<bool()>& condition) {
    // The condition is tested before the clock, so it runs at least once. It runs without the
    // rig's mutex and may call started() or pauses().
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  IoStatus start_result = IoStatus::success();
  // Atomic because on_exit may run on another thread than the test that reads it.
  std::atomic<int> exits{0};
  std::function<void(std::string_view)> on_step;

 private:
  HttpStandin::Reply answer(const std::string& path) {
    std::lock_guard lock(mutex_);
    const auto it = replies_.find(path);
    if (it != replies_.end()) return {it->second};
    return {"HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found"};
  }

  mutable std::mutex mutex_;
  std::map<std::string, std::string> replies_;
  std::vector<std::string> busy_;
  std::vector<std::vector<std::string>> started_;
  std::vector<std::chrono::milliseconds> pauses_;
  // Declared after the mutex and the replies, which its callback uses: they exist before the
  // server starts and outlast it.
  HttpStandin server_{[this](const std::string& path) { return answer(path); }};

 public:
  // Must come after server_, since url() needs the server's port.
  const ScopedEnv feed_address{"VANTRI_UPDATE_URL", url("/version.json")};
};
