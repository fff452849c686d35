// File work that follows no link: writes, reads and new files refuse a link at their name.
#include <gtest/gtest.h>

#include "sys/file_io.h"
#include "test_support/temp_folder.h"

namespace {

TEST(NoFollow, WritesReadsAndNewFiles) {
  TempFolder temp;
  const fs::path file = temp.path() / "estado.json";
  ASSERT_TRUE(write_file_no_follow(file, "first, longer text").ok());
  ASSERT_TRUE(write_file_no_follow(file, "second").ok());
  EXPECT_EQ(read_file_held(file), "second");

  IoStatus status;
  EXPECT_EQ(read_file_held(temp.path() / "missing", &status), std::nullopt);
  EXPECT_FALSE(status.ok());

  Result<NewFile> created = NewFile::create(temp.path() / "a.part");
  ASSERT_TRUE(created) << created.error;
  EXPECT_TRUE(created.value->write("ab").ok());
  EXPECT_TRUE(created.value->write("").ok());
  EXPECT_TRUE(created.value->write("cd").ok());
  EXPECT_TRUE(created.value->close().ok());
  EXPECT_FALSE(created.value->write("late").ok());
  EXPECT_EQ(read_file(temp.path() / "a.part"), "abcd");
  EXPECT_FALSE(NewFile::create(temp.path() / "a.part")) << "an entry already there is never reused";
}

#ifndef _WIN32
// A link at the name of a file: nothing is written or read through it, and it stays a link.
TEST(NoFollow, RefuseALinkAtTheFilesName) {
  TempFolder temp;
  const fs::path victim = temp.path() / "victim.txt";
  ASSERT_TRUE(write_file(victim, "precious").ok());
  const fs::path link = temp.path() / "estado.json";
  fs::create_symlink(victim, link);
  EXPECT_FALSE(write_file_no_follow(link, "overwritten").ok());
  EXPECT_EQ(read_file_held(link), std::nullopt);
  EXPECT_FALSE(NewFile::create(link));
  EXPECT_EQ(read_file(victim), "precious");
  EXPECT_TRUE(fs::is_symlink(link));
}
#endif

}  // namespace
