// Update packages made by Python's zipfile, the zip tool and by hand (make_package_fixtures.py):
// what is written, and the text of every way a package is refused.
#include <gtest/gtest.h>

#include <map>

#include "package/extract_package.h"
#include "package/package_paths.h"
#include "test_data.h"
#include "test_support/folder_link.h"
#include "test_support/temp_folder.h"

namespace {

// Every file below the folder with its contents, paths with "/".
std::map<std::string, std::string> files_under(const fs::path& folder) {
  std::map<std::string, std::string> out;
  if (!fs::exists(folder)) return out;
  for (const auto& item : fs::recursive_directory_iterator(folder)) {
    if (item.is_regular_file()) {
      out[path_to_utf8(item.path().lexically_relative(folder).generic_u8string())] = read_test_file(item.path());
    }
  }
  return out;
}

struct Extracted {
  Result<std::size_t> result;
  std::map<std::string, std::string> files;
};

Extracted extract(const std::string& fixture) {
  TempFolder temp;
  const fs::path out = temp.path() / "nuevo";
  (void)create_folders(out / "old");
  (void)write_file(out / "old" / "stale.txt", "from an earlier run");
  Extracted e{extract_package(fixtures_path("packages/" + fixture), out), {}};
  e.files = files_under(out);
  return e;
}

TEST(ExtractPackage, WritesTheTopFolderWithoutToolsAndData) {
  const Extracted e = extract("ok_zipfile.zip");
  ASSERT_TRUE(e.result) << e.result.error;
  EXPECT_EQ(*e.result.value, 5u);
  std::map<std::string, std::string> names;
  for (const auto& [name, bytes] : e.files) names[name] = "";
  EXPECT_EQ(names, (std::map<std::string, std::string>{{"VantriSupport.exe", ""}, {"web/index.html", ""},
                                                         {"web/empty.txt", ""}, {"stored.bin", ""}, {"ñandú.txt", ""}}));
  EXPECT_EQ(e.files.at("web/empty.txt"), "");
  EXPECT_EQ(e.files.at("ñandú.txt"), "ñ");
  EXPECT_EQ(e.files.at("VantriSupport.exe").size(), 2u + 256 * 40);
}

TEST(ExtractPackage, ArchivesOfTheZipToolAndPrependedData) {
  for (const char* fixture : {"ok_zip_tool_deflated.zip", "ok_zip_tool_stored.zip", "ok_prepended.zip"}) {
    const Extracted e = extract(fixture);
    ASSERT_TRUE(e.result) << fixture << ": " << e.result.error;
    EXPECT_EQ(*e.result.value, 3u) << fixture;
    EXPECT_EQ(e.files.size(), 3u) << fixture;
    EXPECT_EQ(e.files.count("web/img/logo.bin"), 1u) << fixture;
    EXPECT_EQ(e.files.count("tools/sign.py"), 0u) << fixture;
  }
}

TEST(ExtractPackage, Names) {
  const Extracted names = extract("names.zip");
  ASSERT_TRUE(names.result) << names.result.error;
  EXPECT_EQ(names.files.at("Çñß.txt"), "cp437");
  EXPECT_EQ(names.files.at("ünï.txt"), "utf8");
  EXPECT_EQ(names.files.at("bad\xef\xbf\xbdname.txt"), "invalid");
  EXPECT_EQ(names.files.at("cut.txt"), "zero");
  EXPECT_EQ(names.files.at("double/slash.txt"), "slashes");

  const Extracted backslashes = extract("backslashes.zip");
  ASSERT_TRUE(backslashes.result) << backslashes.result.error;
  EXPECT_EQ(backslashes.files, (std::map<std::string, std::string>{{"bin/app.exe", "app"}}));

  const Extracted lookalikes = extract("ok_lookalikes.zip");
  ASSERT_TRUE(lookalikes.result) << lookalikes.result.error;
  EXPECT_EQ(*lookalikes.result.value, 7u);
}

TEST(ExtractPackage, CommentsUpToTheLongestOne) {
  EXPECT_TRUE(extract("ok_comment_65535.zip").result);
  EXPECT_EQ(extract("comment_too_long.zip").result.error, "File is not a zip file");
}

// The failure texts, each from a package that fails for that reason only. Failures found
// before anything is written leave the destination folder as it was.
TEST(ExtractPackage, EveryFailureText) {
  struct Case {
    const char* fixture;
    std::string error;
    std::vector<std::string> files_after;  // what the destination folder then holds
  };
  const std::vector<std::string> untouched = {"old/stale.txt"};
  const std::vector<std::string> emptied = {};
  const Case cases[] = {
      {"not_a_zip.bin", "File is not a zip file", untouched},
      {"tiny.bin", "File is not a zip file", untouched},
      {"directory_before_start.zip", "File is not a zip file", untouched},
      {"name_past_end.zip", "File is not a zip file", untouched},
      {"zip64_total.zip", "zip64 no soportado", untouched},
      {"zip64_offset.zip", "zip64 no soportado", untouched},
      {"zip64_size.zip", "zip64 no soportado", untouched},
      {"zip64_local_offset.zip", "zip64 no soportado", untouched},
      {"bad_central_magic.zip", "Bad magic number for central directory", untouched},
      {"missing_entry.zip", "Bad magic number for central directory", untouched},
      {"empty.zip", "el paquete no trae la carpeta VantriSupport", untouched},
      {"only_wrong_case.zip", "el paquete no trae la carpeta VantriSupport", untouched},
      {"bad_local_magic.zip", "Bad magic number for file header", {"a.txt"}},
      {"local_extra_past_end.zip", "File is not a zip file", {"a.txt"}},
      {"encrypted.zip", "File 'VantriSupport/VantriSupport.exe' is encrypted, password required for extraction", emptied},
      {"encrypted_flag.zip", "File 'VantriSupport/secret.txt' is encrypted, password required for extraction", emptied},
      {"bzip2.zip", "compression type 12", emptied},
      {"bad_crc.zip", "Bad CRC-32 for file 'VantriSupport/b.txt'", {"a.txt"}},
      {"deflate_error.zip", "Error -3 while decompressing data: invalid block type", emptied},
      {"deflate_truncated.zip", "Error -3 while decompressing data: datos incompletos", emptied},
      // More output than the entry declares: refused as damaged, without inflating it all.
      {"bomb.zip", "Bad CRC-32 for file 'VantriSupport/bomb.bin'", {"first.txt"}},
      // Archives that claim more than a package may unpack to, refused before any inflating.
      {"bomb_claimed.zip", "el paquete descomprimido pasaría de 512 MiB", untouched},
      {"bomb_overlapping.zip", "el paquete descomprimido pasaría de 512 MiB", untouched},
  };
  for (const Case& c : cases) {
    const Extracted e = extract(c.fixture);
    ASSERT_FALSE(e.result) << c.fixture;
    EXPECT_EQ(e.result.error, c.error) << c.fixture;
    std::vector<std::string> names;
    for (const auto& [name, bytes] : e.files) names.push_back(name);
    EXPECT_EQ(names, c.files_after) << c.fixture;
  }
  const Extracted missing = extract("no_such_package.zip");
  ASSERT_FALSE(missing.result);
  EXPECT_NE(missing.result.error.find("(os error "), std::string::npos) << missing.result.error;
}

TEST(ExtractPackage, FromMemoryWithTheDigestOfEveryFile) {
  TempFolder temp;
  const std::string archive = read_test_file(fixtures_path("packages/install_new.zip"));
  const auto files = extract_package_bytes(archive, temp.path() / "nuevo");
  ASSERT_TRUE(files) << files.error;
  ASSERT_EQ(files.value->size(), 2u);
  EXPECT_EQ(files.value->at(0).parts, (std::vector<std::string>{"VantriSupport.exe"}));
  EXPECT_EQ(files.value->at(0).sha256, sha256(read_test_file(fixtures_path("packages/install_new.exe"))));
  EXPECT_EQ(files.value->at(1).parts, (std::vector<std::string>{"manual", "es.md"}));
  EXPECT_EQ(files.value->at(1).sha256, sha256("# Manual"));
  EXPECT_EQ(read_test_file(temp.path() / "nuevo" / "manual" / "es.md"), "# Manual");
}

// A link inside the destination could turn the emptying or the writing towards any folder of
// the PC: it is refused, and neither the link nor what it points to is touched.
TEST(ExtractPackage, RefusesAFolderThatHoldsALink) {
  TempFolder temp;
  const fs::path victim = temp.path() / "victim";
  ASSERT_TRUE(create_folders(victim).ok());
  ASSERT_TRUE(write_file(victim / "keep.txt", "precious").ok());
  const fs::path out = temp.path() / "nuevo";
  ASSERT_TRUE(create_folders(out).ok());
  if (!make_folder_link(victim, out / "web")) GTEST_SKIP() << "this system cannot make a folder link";
  const std::string archive = read_test_file(fixtures_path("packages/ok_zipfile.zip"));
  const auto inside = extract_package_bytes(archive, out);
  EXPECT_EQ(inside.error, "no se toca un enlace en la carpeta de actualización: " + path_to_utf8(out / "web"));

  ASSERT_TRUE(fs::remove(out / "web"));
  ASSERT_TRUE(fs::remove(out));
  ASSERT_TRUE(make_folder_link(victim, out));
  const auto itself = extract_package_bytes(archive, out);
  EXPECT_EQ(itself.error, "no se toca un enlace en la carpeta de actualización: " + path_to_utf8(out));
  EXPECT_EQ(read_test_file(victim / "keep.txt"), "precious");
  EXPECT_EQ(files_under(victim).size(), 1u);
}

TEST(ExtractPackage, TheTrueSizeOfALargeEntry) {
  const Extracted e = extract("ok_big.zip");
  ASSERT_TRUE(e.result) << e.result.error;
  EXPECT_EQ(e.files.at("zeros.bin"), std::string(32 << 20, '\0'));
}

// Names that leave the folder, or that Windows would read as another path, refuse the whole
// package before anything is deleted or written.
TEST(ExtractPackage, RefusedNames) {
  const std::map<std::string, std::string> refused = {
      {"dotdot", "VantriSupport/../evil.exe"},
      {"dotdot_tools", "VantriSupport/tools/../../evil.exe"},
      {"dot", "VantriSupport/./a.txt"},
      {"colon", "VantriSupport/C:evil.exe"},
      {"stream", "VantriSupport/a.txt:hidden"},
      {"leading_slash", "VantriSupport//etc/passwd"},
      {"backslash_dotdot", "VantriSupport/../evil.exe"},
      {"trailing_dot", "VantriSupport/web./a.txt"},
      {"trailing_space", "VantriSupport/a.exe "},
      {"device", "VantriSupport/con"},
      {"device_extension", "VantriSupport/web/Com1.tar.gz"},
      {"device_space", "VantriSupport/NUL .txt"},
      {"device_lpt", "VantriSupport/lpt9.log"},
      {"control", "VantriSupport/a\x01" "b.txt"},
      {"question", "VantriSupport/a?b.txt"},
      {"star", "VantriSupport/*.txt"},
      {"pipe", "VantriSupport/a|b"},
      {"quote", "VantriSupport/a\"b"},
      {"angle", "VantriSupport/<a>"},
  };
  for (const auto& [key, name] : refused) {
    const Extracted e = extract("refused_" + key + ".zip");
    ASSERT_FALSE(e.result) << key;
    EXPECT_EQ(e.result.error, "ruta no permitida en el paquete: " + name) << key;
    EXPECT_EQ(e.files.size(), 1u) << key;  // only the stale file of the earlier run
  }
}

TEST(PackagePaths, PartsAndContainment) {
  for (const char* bad : {"", ".", "..", "...", "a.", "a ", "CON", "con.txt", "Aux.", "nul .txt", "COM9", "lpt1.a.b",
                          "a:b", "a\tb", "a<b", "a>b", "a\"b", "a|b", "a?b", "a*b"}) {
    EXPECT_TRUE(is_unsafe_path_part(bad)) << "'" << bad << "'";
  }
  for (const char* good : {"a", ".a", "a..b", "console", "com0", "com10", "lpt", "nul_", "ñ.txt", "a b", "CONx.txt"}) {
    EXPECT_FALSE(is_unsafe_path_part(good)) << "'" << good << "'";
  }
  const fs::path folder = fs::path("base") / "nuevo";
  EXPECT_TRUE(path_inside(folder, folder / "a" / "b.txt"));
  EXPECT_FALSE(path_inside(folder, folder));
  EXPECT_FALSE(path_inside(folder, folder / ".." / "x"));
  EXPECT_FALSE(path_inside(folder, folder / "a" / ".." / ".." / "x"));
  EXPECT_FALSE(path_inside(folder, fs::path("base") / "nuevo2" / "x"));

  EXPECT_EQ(classify_package_name("VantriSupport/a/b.txt").parts, (std::vector<std::string>{"a", "b.txt"}));
  EXPECT_EQ(classify_package_name("VantriSupport/TOOLS/x").verdict, PackageNameVerdict::skip);
  EXPECT_EQ(classify_package_name("VantriSupport/tools/../x").verdict, PackageNameVerdict::refuse);
  EXPECT_EQ(classify_package_name("VantriSupport/dir/").verdict, PackageNameVerdict::skip);
  EXPECT_EQ(classify_package_name("VantriSupportX/a").verdict, PackageNameVerdict::skip);
}

}  // namespace
