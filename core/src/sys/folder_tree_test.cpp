// Folder operations on real folders: moves that never replace, removal that never follows a
// link, and the path relation the installer's checks stand on.
#include <gtest/gtest.h>

#include "sys/folder_tree.h"
#include "test_support/folder_link.h"
#include "test_support/folder_snapshot.h"
#include "test_support/temp_folder.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// A failed ASSERT returns only from this helper; the calling test goes on.
void put(const fs::path& file, std::string_view bytes) {
  ASSERT_TRUE(create_folders(file.parent_path()).ok());
  ASSERT_TRUE(write_file(file, bytes).ok());
}

TEST(FolderTree, ListsMovesAndRemoves) {
  TempFolder temp;
  const fs::path a = temp.path() / "a";
  put(a / "file.txt", "1");
  put(a / "sub" / "deep.txt", "2");
  put(temp.path() / "taken.txt", "taken");

  const Result<std::vector<FolderEntry>> listed = list_folder(a);
  ASSERT_TRUE(listed) << listed.error;
  std::map<std::string, EntryKind> kinds;
  // The map sorts by name, so the check doesn't depend on the order in which the system lists
  // entries.
  for (const FolderEntry& e : *listed.value) kinds[path_to_utf8(e.name)] = e.kind;
  EXPECT_EQ(kinds, (std::map<std::string, EntryKind>{{"file.txt", EntryKind::file}, {"sub", EntryKind::folder}}));
  const Result<std::vector<FolderEntry>> missing = list_folder(temp.path() / "none");
  ASSERT_FALSE(missing);
  // The failure must carry the text built by IoStatus::text, code included.
  EXPECT_NE(missing.error.find("(os error "), std::string::npos) << missing.error;

  // A move never replaces what is there, a file or a folder.
  EXPECT_FALSE(move_entry(a / "file.txt", temp.path() / "taken.txt").ok());
  EXPECT_EQ(read_file(temp.path() / "taken.txt"), "taken");
  // The target here is the moved folder's own parent, a folder that already exists.
  EXPECT_FALSE(move_entry(a / "sub", temp.path() / "a").ok());
  EXPECT_TRUE(move_entry(a / "sub", temp.path() / "moved").ok());
  EXPECT_EQ(read_file(temp.path() / "moved" / "deep.txt"), "2");

  // A read-only file goes too; a missing path is a failure.
#ifdef _WIN32
  SetFileAttributesW((a / "file.txt").wstring().c_str(), FILE_ATTRIBUTE_READONLY);
#endif
  // Only file.txt is left in the folder after the moves, and on Windows it is now read-only, so
  // remove_one has to clear that attribute first.
  EXPECT_TRUE(remove_tree(a).ok());
  EXPECT_FALSE(entry_kind(a));
  // The folder is gone by now, so the same call must report a missing path.
  EXPECT_FALSE(remove_tree(a).ok());
}

// The link sits inside the removed tree and points to a folder beside it. If remove_tree followed
// the link, photo.jpg would be lost.
TEST(FolderTree, RemovesALinkNeverWhatItPointsTo) {
  TempFolder temp;
  put(temp.path() / "user" / "photo.jpg", "keep me");
  put(temp.path() / "tree" / "own.txt", "mine");
  // Where a folder link cannot be made, the test is skipped instead of failing.
  if (!make_folder_link(temp.path() / "user", temp.path() / "tree" / "link")) GTEST_SKIP() << "no folder links here";
  EXPECT_EQ(entry_kind(temp.path() / "tree" / "link"), EntryKind::link);
  EXPECT_TRUE(remove_tree(temp.path() / "tree").ok());
  EXPECT_FALSE(entry_kind(temp.path() / "tree"));
  // Compares names and contents, so a file deleted, added or changed through the link would show.
  EXPECT_EQ(snapshot(temp.path() / "user"), (std::map<std::string, std::string>{{"photo.jpg", "keep me"}}));
}

TEST(FolderTree, PathRelations) {
#ifdef _WIN32
  const fs::path base = L"C:\\Programs\\VantriSupport";
  const bool ignores_case = true;
#else
  const fs::path base = "/opt/VantriSupport";
  const bool ignores_case = false;
#endif
  struct Case {
    fs::path outer, inner;
    bool expected;
  };
  // Each row gives outer, inner and the expected answer. The siblings with a "2" added or letters
  // missing share leading text with the base, so a plain prefix comparison would get one of them
  // wrong. The rows with ".." show that paths are normalized first: base/../other lies outside,
  // while base/x/../y is base/y. The lower-case row depends on the platform, a trailing separator
  // changes nothing, and an empty outer path contains nothing.
  const Case cases[] = {
      {base, base, true},
      {base, base / "data" / "nuevo", true},
      {base / "data", base, false},
      {base, base.parent_path() / "VantriSupport2", false},
      {base, base.parent_path() / "VantriSupp", false},
      {base, base / ".." / "other", false},
      {base, base / "x" / ".." / "y", true},
      {base, base.parent_path() / "vantrisupport" / "a", ignores_case},
      {base / "", base / "a", true},
      {fs::path(), base, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(path_is_or_inside(c.outer, c.inner), c.expected) << path_to_utf8(c.outer) << " | " << path_to_utf8(c.inner);
  }

  TempFolder temp;
  // Neither folder exists yet, so "a/../b/" must become "b" from the text alone, without its
  // trailing separator.
  const std::optional<fs::path> full = full_path(temp.path() / "a" / ".." / "b" / "");
  ASSERT_TRUE(full);
  EXPECT_EQ(*full, temp.path() / "b");
  put(temp.path() / "real" / "x.txt", "x");
  const std::optional<fs::path> final_file = final_path(temp.path() / "real" / "x.txt");
  ASSERT_TRUE(final_file);
  EXPECT_EQ(final_file->filename(), "x.txt");
  // The temporary folder may itself be reached through a link, so its final path is compared, not
  // the path as given. If that is missing, the empty path makes the check fail.
  EXPECT_TRUE(path_is_or_inside(final_path(temp.path()).value_or(""), *final_file));
  if (make_folder_link(temp.path() / "real", temp.path() / "alias")) {
    // Opening the file through the alias must give its name under the real folder.
    const std::optional<fs::path> resolved = final_path(temp.path() / "alias" / "x.txt");
    ASSERT_TRUE(resolved);
    EXPECT_TRUE(path_is_or_inside(*final_path(temp.path() / "real"), *resolved));
  }
  // A path that does not exist has no final name.
  EXPECT_FALSE(final_path(temp.path() / "none"));
}

}  // namespace
