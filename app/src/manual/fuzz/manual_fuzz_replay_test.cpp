// Every input the manual's fuzzer kept (corpus/manual/) still passes its check.
#include <gtest/gtest.h>

#include <filesystem>

#include "manual_checks.h"
#include "sys/file_io.h"
#include "test_support/host_path.h"

namespace {

TEST(ManualFuzzCorpus, EveryKeptInputPasses) {
  const std::filesystem::path folder = host_path(VTS_MANUAL_FUZZ_CORPUS);
  // Stops here on a missing folder, since the directory iterator below would throw.
  ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
  int inputs = 0;
  for (const auto& item : std::filesystem::directory_iterator(folder)) {
    if (!item.is_regular_file()) continue;
    // The file name in the message tells which input failed, and the loop goes on to the others.
    EXPECT_EQ(check_manual_markdown(read_file(item.path()).value_or("")), "") << item.path().filename().string();
    ++inputs;
  }
  // Without this, an empty folder would pass.
  EXPECT_GT(inputs, 0);
}

}  // namespace
