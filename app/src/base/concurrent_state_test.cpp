// Request threads change the same files at once: no update may be lost.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <thread>

#include "base/identity.h"
#include "base/recent.h"
#include "base/settings.h"
#include "test_support/env_var.h"
#include "test_support/log_tail.h"
#include "test_support/test_data_dir.h"

namespace {

// Runs each job on its own thread, all started together.
void run_together(const std::vector<std::function<void()>>& jobs) {
  std::vector<std::thread> threads;
  for (const auto& job : jobs) threads.emplace_back(job);
  // Joining every thread before returning lets callers read the files and the captured results
  // without a lock.
  for (auto& t : threads) t.join();
}

}  // namespace

// Each thread writes its own 15 keys, a0 to a14 and b0 to b14, so a change saved over the other
// thread's shows up as a missing key.
TEST(ConcurrentState, TwoThreadsSettingKeysLoseNone) {
  test_data_dir();
  remove_data_files({"vantrisupport.ini", "vantrisupport.ini.tmp"});
  constexpr int PER_THREAD = 15;
  const auto setter = [](const char* prefix) {
    // The prefix is captured by value because the setter call has returned by the time the job
    // runs.
    return [prefix] {
      for (int i = 0; i < PER_THREAD; ++i) {
        // New keys of one section: each change inserts a line where the other inserts too.
        EXPECT_TRUE(settings_set("recibir", prefix + std::to_string(i), std::to_string(i)).ok());
      }
    };
  };
  run_together({setter("a"), setter("b")});
  const Settings s = settings_load();
  for (const char* prefix : {"a", "b"}) {
    for (int i = 0; i < PER_THREAD; ++i) {
      EXPECT_EQ(settings_get(s, "recibir", prefix + std::to_string(i)), std::to_string(i));
    }
  }
  // Neither thread sets this key, so it must still read 30 after all the inserts into its section.
  EXPECT_EQ(settings_get(s, "recibir", "fps"), "30");
}

TEST(ConcurrentState, TwoThreadsAddingPeersLoseNone) {
  test_data_dir();
  remove_data_files({"recientes.json", "recientes.tmp"});
  // The two ranges, 100000000 to 100000005 and 100000100 to 100000105, do not overlap, so 12
  // entries must remain.
  const auto adder = [](int first) {
    return [first] {
      for (int i = first; i < first + 6; ++i) recent_add(std::to_string(100000000 + i), "pc");
    };
  };
  run_together({adder(0), adder(100)});
  const Json list = recent_load();
  ASSERT_EQ(list.size(), 12u);
  std::set<std::string> ids;
  for (const Json& e : list) ids.insert(e.value("id", ""));
  for (int i = 0; i < 6; ++i) {
    EXPECT_TRUE(ids.count(std::to_string(100000000 + i)));
    EXPECT_TRUE(ids.count(std::to_string(100000100 + i)));
  }
}

TEST(ConcurrentState, ThreadsFindingNoIdentityAgreeOnOne) {
  test_data_dir();
  remove_data_files({"identidad.json", "identidad.tmp"});
  // A forced ID would make the threads agree even if each made its own identity, so the variable
  // is cleared.
  ScopedEnv no_id("VTS_ID", std::nullopt);
  const LogTail log;
  Identity seen[4];
  std::vector<std::function<void()>> jobs;
  // Each job fills only its own slot, so the array needs no lock.
  for (Identity& slot : seen) jobs.push_back([&slot] { slot = load_or_create_identity(); });
  run_together(jobs);
  const Identity on_disk = load_or_create_identity();
  for (const Identity& s : seen) {
    EXPECT_EQ(s.id, on_disk.id);
    EXPECT_EQ(s.llave, on_disk.llave);
  }
  const std::string text = log.text();
  // The second search starts just past the first match, so a hit means two identities were made.
  EXPECT_EQ(text.find("ID nuevo", text.find("ID nuevo") + 1), std::string::npos) << text;
}
