/*
 * Checks which data folder is in force before and after set_data_dir, from a second thread too,
 * and that the executable lies in exe_dir.
 */
#include "sys/folders.h"

#include <gtest/gtest.h>

#include <thread>

TEST(Folders, DataDirFollowsTheExecutableUntilSetAndThenNeverChanges) {
  EXPECT_FALSE(exe_dir().empty());
  // This has to come before any set_data_dir call in the process, because a setting cannot be
  // undone.
  EXPECT_EQ(data_dir(), exe_dir() / "data");
  set_data_dir(fs::path("first") / "data");
  EXPECT_EQ(data_dir(), fs::path("first") / "data");
  set_data_dir("second");  // only the first setting counts
  fs::path seen_by_thread;
  std::thread([&] { seen_by_thread = data_dir(); }).join();
  EXPECT_EQ(seen_by_thread, fs::path("first") / "data");
}

TEST(Folders, ExePathIsInsideExeDir) {
  EXPECT_EQ(exe_path().parent_path(), exe_dir());
}
