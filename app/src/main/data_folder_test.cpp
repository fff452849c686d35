/*
 * Runs the folder choice against real temporary folders, one standing for the executable's folder
 * and one for LOCALAPPDATA. The tests cover the choice itself, then the copying: all files, some
 * files, an identity already in place, and a folder posing as one. Each test builds its own
 * folders, so their order does not matter.
 */
#include "main/data_folder.h"

#include <gtest/gtest.h>

#include "test_support/temp_folder.h"

namespace {

const char* const MIGRATED[] = {"identidad.json", "vantrisupport.ini", "recientes.json", "sesiones.jsonl"};

// Creates the parent folders first, so a test can name a nested file directly. It returns void
// because the ASSERT macros need that; a failure here leaves this helper, not the calling test.
void put(const fs::path& file, const std::string& text) {
  ASSERT_TRUE(create_folders(file.parent_path()).ok());
  ASSERT_TRUE(write_file(file, text).ok());
}

}  // namespace

TEST(DataFolder, BlankLocalAppDataKeepsTheFolderBesideTheExecutable) {
  TempFolder exe;
  // Absent, empty and whitespace-only values must all behave alike.
  for (const std::optional<std::string>& v : {std::optional<std::string>(), std::optional<std::string>(""),
                                              std::optional<std::string>("   \t ")}) {
    const DataFolderChoice c = choose_data_folder(v, exe.path());
    EXPECT_FALSE(c.data_dir.has_value());
    EXPECT_FALSE(c.portable);
  }
}

TEST(DataFolder, LocalAppDataGivesTheFolderUnderIt) {
  TempFolder exe, local;
  const DataFolderChoice c = choose_data_folder(path_to_utf8(local.path()), exe.path());
  ASSERT_TRUE(c.data_dir.has_value());
  EXPECT_EQ(*c.data_dir, local.path() / "VantriSupport" / "data");
  EXPECT_TRUE(c.portable);
  EXPECT_FALSE(fs::exists(*c.data_dir));  // created later by the start-up, not here
}

TEST(DataFolder, MigratesOnceWhenOnlyTheOldFolderHoldsAnIdentity) {
  TempFolder exe, local;
  const fs::path old_dir = exe.path() / "data";
  // Each file holds its own name, so a copy that landed under another name would show.
  for (const char* name : MIGRATED) put(old_dir / name, std::string("old ") + name);
  const fs::path new_dir = *choose_data_folder(path_to_utf8(local.path()), exe.path()).data_dir;
  for (const char* name : MIGRATED) {
    EXPECT_EQ(read_file(new_dir / name).value_or("missing"), std::string("old ") + name);
    EXPECT_TRUE(fs::exists(old_dir / name));  // the old files stay
  }
}

// A missing file must not stop the others from being copied.
TEST(DataFolder, CopiesWhatExistsWhenAFileIsMissing) {
  TempFolder exe, local;
  const fs::path old_dir = exe.path() / "data";
  put(old_dir / "identidad.json", "id");
  put(old_dir / "recientes.json", "[]");
  const fs::path new_dir = *choose_data_folder(path_to_utf8(local.path()), exe.path()).data_dir;
  EXPECT_EQ(read_file(new_dir / "identidad.json").value_or(""), "id");
  EXPECT_EQ(read_file(new_dir / "recientes.json").value_or(""), "[]");
  EXPECT_FALSE(fs::exists(new_dir / "sesiones.jsonl"));
}

TEST(DataFolder, NeverOverwritesAnExistingNewIdentity) {
  TempFolder exe, local;
  const fs::path old_dir = exe.path() / "data";
  const fs::path new_dir = local.path() / "VantriSupport" / "data";
  put(old_dir / "identidad.json", "old");
  // Present only in the old folder, so its absence from the new one at the end shows that the
  // whole copy was skipped, not just the identity.
  put(old_dir / "vantrisupport.ini", "old ini");
  put(new_dir / "identidad.json", "new");
  choose_data_folder(path_to_utf8(local.path()), exe.path());
  EXPECT_EQ(read_file(new_dir / "identidad.json").value_or(""), "new");
  EXPECT_FALSE(fs::exists(new_dir / "vantrisupport.ini"));
}

// The identity check asks for a plain file. A directory of that name must not start the copy, and
// the settings file beside it reveals whether it did.
TEST(DataFolder, AFolderNamedLikeTheIdentityIsNotAnIdentity) {
  TempFolder exe, local;
  ASSERT_TRUE(create_folders(exe.path() / "data" / "identidad.json").ok());
  put(exe.path() / "data" / "vantrisupport.ini", "ini");
  const fs::path new_dir = *choose_data_folder(path_to_utf8(local.path()), exe.path()).data_dir;
  EXPECT_FALSE(fs::exists(new_dir / "vantrisupport.ini"));
}
