// The checks that find a link on the way to a path or anywhere in a folder.
#include <gtest/gtest.h>

#include "package/safe_files.h"
#include "test_support/folder_link.h"
#include "test_support/temp_folder.h"

namespace {

// The cases without a link come before one is made, so they are still checked on a system where
// the skip further down ends the test.
TEST(SafeFiles, LinksOnTheWayAndInATree) {
  TempFolder temp;
  const fs::path top = temp.path() / "top";
  const fs::path victim = temp.path() / "victim";
  ASSERT_TRUE(create_folders(top / "a" / "b").ok());
  ASSERT_TRUE(write_file(top / "a" / "b" / "f.txt", "x").ok());
  EXPECT_EQ(link_on_the_way(top, top / "a" / "b" / "f.txt"), std::nullopt);
  EXPECT_EQ(link_on_the_way(top, top / "a" / "missing" / "f.txt"), std::nullopt);
  EXPECT_EQ(link_in_tree(top), std::nullopt);
  EXPECT_EQ(link_in_tree(temp.path() / "missing"), std::nullopt);
  if (!make_folder_link(victim, top / "a" / "l")) GTEST_SKIP() << "this system cannot make a folder link";
  // The answer is the link itself, not the path asked about; this test writes no f.txt behind it.
  EXPECT_EQ(link_on_the_way(top, top / "a" / "l" / "f.txt"), top / "a" / "l");
  // A link beside the path does not count: l is a sibling of b.
  EXPECT_EQ(link_on_the_way(top, top / "a" / "b"), std::nullopt);
  EXPECT_EQ(link_on_the_way(top / "a" / "b", top / "a" / "l" / "x"), std::nullopt) << "outside the top";
  EXPECT_EQ(link_in_tree(top), top / "a" / "l");
  // The starting folder is itself the link here, so it is the first one found.
  EXPECT_EQ(link_in_tree(top / "a" / "l"), top / "a" / "l");
  EXPECT_TRUE(is_reparse_point(top / "a" / "l"));
  EXPECT_FALSE(is_reparse_point(top / "a" / "b"));
  EXPECT_EQ(link_refused_text(top / "a" / "l"),
            "no se toca un enlace en la carpeta de actualización: " + path_to_utf8(top / "a" / "l"));
}


}  // namespace
