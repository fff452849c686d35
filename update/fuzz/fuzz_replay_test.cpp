// Every input the fuzzers kept (update/fuzz/corpus/<target>/) still passes its target's check.
#include <gtest/gtest.h>

#include "fuzz_checks.h"
#include "test_data.h"

namespace {

TEST(FuzzCorpus, EveryKeptInputPasses) {
  int inputs = 0;
  for (const char* target : {"inflate", "zip_reader", "canonical_json", "text_parsers"}) {
    const std::filesystem::path folder = fuzz_corpus_path(target);
    // A missing folder ends the test at once, while a failing input is reported and the others
    // still run.
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
    const FuzzCheck check = fuzz_check_named(target);
    for (const auto& item : std::filesystem::directory_iterator(folder)) {
      if (!item.is_regular_file()) continue;
      EXPECT_EQ(check(read_test_file(item.path())), "") << target << "/" << item.path().filename().string();
      ++inputs;
    }
  }
  // Without this, empty folders would pass with nothing checked. One input across all the targets
  // is enough.
  EXPECT_GT(inputs, 0);
}

}  // namespace
