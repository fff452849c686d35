// The installer mode on real folders: an installed copy with its data, tools and notes, a new
// version as a folder or a package, and every way a run ends. Each case looks at the install
// folder, the package, the result file and the log afterwards.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <regex>
#include <thread>

#include "install/install.h"
#include "install/install_files.h"
#include "sys/folder_tree.h"
#include "test_data.h"
#include "test_support/folder_link.h"
#include "test_support/folder_snapshot.h"
#include "test_support/temp_folder.h"
#include "test_support/wait.h"

#ifdef _WIN32
#include <windows.h>

#include "sys/command.h"
#include "test_support/standin.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

using Tree = std::map<std::string, std::string>;
using std::chrono::milliseconds;

// The parent folders are made first, so callers can name a file in a folder that does not exist
// yet. A failed ASSERT returns from this helper only: the test is marked failed, but its caller
// carries on.
void put(const fs::path& file, std::string_view bytes) {
  (void)create_folders(file.parent_path());
  ASSERT_TRUE(write_file(file, bytes).ok()) << path_to_utf8(file);
}

// An installed copy of v0.4.3 with what the user keeps beside it.
const Tree OLD_VERSION = {
    {"VantriSupport.exe", "program 0.4.3"},
    {"version.txt", "0.4.3"},
    {"manual/", ""},
    {"manual/manual_es.md", "manual 0.4.3"},
};
// None of these names occurs in OLD_VERSION or NEW_VERSION, so the trees can be merged in either
// order. The bytes differ from the package's own tools and settings, which shows whose copy is
// there after a run.
const Tree KEPT = {
    {"data/", ""},
    {"data/vantrisupport.ini", "[general]"},
    {"data/identidad.json", "{\"id\":\"123456789\"}"},
    {"tools/", ""},
    {"tools/sign.txt", "the user's tool"},
    {"notas_para_orvel.md", "the user's notes"},
};
// v0.4.4 as a folder, with parts that are never installed.
const Tree NEW_VERSION = {
    {"VantriSupport.exe", "program 0.4.4"},
    {"version.txt", "0.4.4"},
    {"web/", ""},
    {"web/index.html", "<!doctype html>"},
};
// These share the names tools/ and data/vantrisupport.ini with KEPT but hold other bytes, so
// installing them by mistake would show up as changed content or as an extra tools/helper.txt.
const Tree NEW_VERSION_EXTRAS = {
    {"tools/", ""},
    {"tools/helper.txt", "the package's tool"},
    {"data/", ""},
    {"data/vantrisupport.ini", "the package's settings"},
};

Tree merged(std::initializer_list<Tree> trees) {
  Tree out;
  // Inserting into a map never replaces a key, so when two trees hold the same name the bytes of
  // the earlier one win.
  for (const Tree& t : trees) out.insert(t.begin(), t.end());
  return out;
}

// Builds on disk what a Tree describes: a name ending in "/" is a folder, anything else is a file
// with those bytes. Names must not be empty, because back() is read from each.
void make_tree(const fs::path& folder, const Tree& tree) {
  (void)create_folders(folder);
  for (const auto& [name, bytes] : tree) {
    if (name.back() == '/') {
      (void)create_folders(folder / path_from_utf8(name));
    } else {
      put(folder / path_from_utf8(name), bytes);
    }
  }
}

// The install folder as the user sees it: its own work folder left out.
Tree install_tree(const fs::path& install) {
  Tree t = snapshot(install);
  // The test is on the start of the name, so it drops the work folder's own entry,
  // "data/actualizacion/", and everything below it. The entry "data/" stays and has to be in the
  // expected tree.
  std::erase_if(t, [](const auto& item) { return item.first.rfind("data/actualizacion", 0) == 0; });
  return t;
}

// The log's texts without their time stamps, each stamp checked.
std::vector<std::string> log_texts(const fs::path& log) {
  // The stamp is exactly 20 characters: 10 for the date, a space, 8 for the time and the space
  // before the text. The substr(20) below relies on that length.
  static const std::regex stamp(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d )");
  std::vector<std::string> texts;
  // A log that is missing gives an empty list rather than a failure here, so callers check for
  // that where it matters.
  const std::string all = read_file(log).value_or("");
  std::size_t start = 0;
  // The newline that ends the last line leaves start equal to the size, so no empty text is added
  // after it.
  while (start < all.size()) {
    const std::size_t end = all.find('\n', start);
    const std::string line = all.substr(start, end - start);
    EXPECT_TRUE(std::regex_search(line, stamp)) << line;
    texts.push_back(line.size() > 20 ? line.substr(20) : line);
    // A last line without a newline has to stop here: npos + 1 wraps round to 0, and the loop
    // would read the log from the start again without end.
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return texts;
}

// Gives the keys in the object's own order, so comparing the list checks the order in
// resultado.json as well as which keys are there.
std::vector<std::string> keys_of(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& item : object.items()) keys.push_back(item.key());
  return keys;
}

// One test's folders: the install folder, a package folder beside it, and the recorded pauses.
struct Folders {
  // Members are initialised in the order they are declared, and each path below is built from the
  // one before it. Moving temp, root or install down would build paths from members not yet set.
  TempFolder temp;
  fs::path root = temp.path();
  fs::path install = root / "VantriSupport";
  fs::path package = root / "paquete";
  fs::path work = install / "data" / "actualizacion";
  ApplyUpdateArgs args;
  std::vector<milliseconds> pauses;
  InstallPacing pacing;

  Folders() {
    make_tree(install, merged({OLD_VERSION, KEPT}));
    make_tree(package, merged({NEW_VERSION, NEW_VERSION_EXTRAS}));
    args.package = path_to_utf8(package);
    args.install_dir = path_to_utf8(install);
    args.version = "0.4.4";
    args.from_version = "0.4.3";
    // Relaunching is off by default so that the cases do not start a program; the tests about
    // relaunching turn it on themselves.
    args.no_relaunch = true;
    // Recording instead of sleeping lets a run with many retries finish at once and lets tests
    // compare the exact waits. The lambda holds this object's address, so a copy of Folders would
    // still record into the original.
    pacing.pause = [this](milliseconds d) { pauses.push_back(d); };
  }
  std::string text(const fs::path& p) const { return path_to_utf8(p); }
};

// The defaults describe a failed run after which the package and the earlier backup are both gone;
// the helpers below change only what differs.
struct Expected {
  bool ok = false;
  std::string error;           // failures: the exact text
  Tree install;                // the install folder afterwards (its work folder left out)
  bool package_left = false;   // the folder or file given as the package is still there
  bool backup_untouched = false;  // an earlier run's backup was not even removed
  std::vector<std::string> log;  // the log's texts after "Instalando ...", in order
};

// arrange changes the prepared folders before the run. expect is called after it but still before
// the run, so it can name paths that arrange made, but sees nothing that the installer did.
struct Case {
  const char* name;
  std::function<void(Folders&)> arrange;
  std::function<Expected(const Folders&)> expect;
};

std::string package_fixture(const std::string& name) { return path_to_utf8(fixtures_path("packages/" + name)); }

std::string missing_folder_error(const fs::path& p) {
  return "no existe la carpeta de la versión nueva: " + path_to_utf8(p);
}

// files counts the whole package, even parts that are not installed: the standard folder gives 3
// from NEW_VERSION and 2 from NEW_VERSION_EXTRAS, so 5. aside counts top-level entries, not files:
// the program, version.txt and manual make 3.
Expected installed(std::size_t files, std::size_t aside, Tree install = merged({NEW_VERSION, KEPT})) {
  Expected e;
  e.ok = true;
  e.install = std::move(install);
  e.log = {"Listo: instalación limpia, " + std::to_string(files) + " archivo(s); se quitaron " +
           std::to_string(aside) + " elemento(s) de la versión anterior."};
  return e;
}

// log holds the lines expected before the final ERROR line, such as the one about an entry that
// would not move. package_left stays false, so a package folder must be gone once entries were
// being moved, even though the run failed.
Expected rolled_back(const std::string& error, std::vector<std::string> log = {}) {
  Expected e;
  e.error = error;
  e.install = merged({OLD_VERSION, KEPT});
  e.log = std::move(log);
  e.log.push_back("ERROR: " + error + ". Restaurando la versión anterior…");
  return e;
}

// A failure before anything was moved, the package left where it was.
Expected kept_package(const std::string& error) {
  Expected e = rolled_back(error);
  e.package_left = true;
  return e;
}

// Unlike rolled_back, this expects the earlier run's backup to survive, since a refusal comes
// before any clearing up. The log and the result file are still written, and run_case checks both.
Expected refused(const std::string& error, Tree install = merged({OLD_VERSION, KEPT})) {
  Expected e;
  e.error = error;
  e.install = std::move(install);
  e.package_left = true;
  e.backup_untouched = true;
  e.log = {"ERROR: " + error + ". No se tocó nada."};
  return e;
}

// Runs one case in folders of its own, then checks the same things for every outcome: the returned
// result, the install folder, its surroundings, the result file, the work folder and the log.
void run_case(const Case& c) {
  SCOPED_TRACE(c.name);
  Folders s;
  // Planted before each run, this file tells whether the backup folder was cleared: a refused run
  // must leave it, any other must not mix it into its own backup.
  put(s.work / "respaldo" / "stale.txt", "left by an earlier run");
  c.arrange(s);
  const Expected want = c.expect(s);
  // Everything beside the install folder, and the package folder unless the run may remove it.
  const auto outside = [&] {
    Tree t = snapshot(s.root);
    std::erase_if(t, [&](const auto& item) {
      // Folder names end in "/" in a snapshot, so these prefixes match the folder's own entry and
      // all below it. When the package must be left, its entries stay in the comparison and have
      // to be unchanged byte for byte.
      return item.first.rfind("VantriSupport/", 0) == 0 || (!want.package_left && item.first.rfind("paquete/", 0) == 0);
    });
    return t;
  };
  // Taken after arrange, so that links and folders made by the case count as already there.
  const Tree outside_before = outside();

  const InstallResult result = apply_update(s.args, s.pacing);

  EXPECT_EQ(result.ok, want.ok);
  EXPECT_EQ(result.error.value_or(""), want.error);
  EXPECT_EQ(install_tree(s.install), want.install);
  // Looks at the path exactly as the case gave it, which may be a file, a folder or a link rather
  // than the standard package folder.
  EXPECT_EQ(entry_kind(path_from_utf8(s.args.package)).has_value(), want.package_left);
  EXPECT_EQ(outside(), outside_before) << "nothing beside the install folder changed";

  const std::optional<Json> file = parse_json(read_file(s.work / "resultado.json").value_or(""));
  ASSERT_TRUE(file);
  // The file must agree with the returned value field by field; the checks after it pin down the
  // values themselves, so both being wrong in the same way is noticed too.
  EXPECT_EQ(*file, install_result_json(result));
  EXPECT_EQ((*file)["ok"], want.ok);
  EXPECT_EQ((*file)["version"], "0.4.4");
  EXPECT_EQ((*file)["from"], "0.4.3");
  // 1.6e9 seconds after 1970 falls in September 2020, so a time left at its default of 0 fails.
  EXPECT_GT((*file)["time"].get<double>(), 1.6e9);
  if (want.ok) {
    EXPECT_EQ(keys_of(*file), (std::vector<std::string>{"ok", "version", "from", "time", "files", "clean"}));
    EXPECT_EQ((*file)["clean"], true);
    EXPECT_FALSE(entry_kind(s.work / "respaldo")) << "the backup is removed after a success";
  } else {
    EXPECT_EQ(keys_of(*file), (std::vector<std::string>{"ok", "version", "from", "time", "error"}));
  }
  EXPECT_FALSE(entry_kind(s.work / "nuevo")) << "the extraction folder is removed";
  // After a rollback only the stale file has to be gone; whether an empty backup folder remains is
  // not checked.
  EXPECT_EQ(entry_kind(s.work / "respaldo" / "stale.txt").has_value(), want.backup_untouched);

  std::vector<std::string> log = log_texts(s.work / "actualizacion.log");
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "Instalando v0.4.4 sobre v0.4.3 en " + s.text(s.install));
  // The first line is the same for every outcome and is checked above, so want.log starts after
  // it. The ASSERT before keeps erase from running on an empty list.
  log.erase(log.begin());
  EXPECT_EQ(log, want.log);
}

TEST(ApplyUpdate, Runs) {
  const std::string package_zip = path_to_utf8(fixtures_path("packages/ok_zipfile.zip"));
  // What the package must unpack to, byte for byte. It covers repeated binary data, an empty file
  // and a name outside ASCII.
  const Tree zip_files = {
      {"VantriSupport.exe", "MZ" + [] {
         std::string b;
         // 40 rounds of all 256 byte values give 10240 bytes after "MZ", including zeros and line
         // ends, so reading or writing as text, or stopping at a zero, would change the result.
         for (int r = 0; r < 40; ++r)
           for (int i = 0; i < 256; ++i) b += static_cast<char>(i);
         return b;
       }()},
      {"web/", ""},
      {"web/index.html", [] {
         std::string p;
         for (int i = 0; i < 50; ++i) p += "<!doctype html><title>Vantri</title>";
         return p;
       }()},
      {"web/empty.txt", ""},
      {"stored.bin", [] {
         std::string p;
         for (int i = 0; i < 100; ++i) p += "stored ";
         return p;
       }()},
      {"ñandú.txt", "ñ"},
  };
  const Case cases[] = {
      {"a folder: every file counted, the kept entries stay, the backup goes",
       [](Folders&) {},
       [](const Folders&) { return installed(5, 3); }},
      {"a package file: unpacked, its tools and data left out",
       [&](Folders& s) { s.args.package = package_zip; },
       [&](const Folders&) {
         // The 5 files are the five in zip_files; its "web/" entry is a folder and is not counted.
         Expected e = installed(5, 3, merged({zip_files, KEPT}));
         e.package_left = true;  // only the extraction folder is the run's to remove
         return e;
       }},
      {"a package folder that does not exist",
       [](Folders& s) { s.args.package = s.text(s.root / "no-such-folder"); },
       [](const Folders& s) { return rolled_back(missing_folder_error(s.root / "no-such-folder")); }},
      {"a package that is not an archive",
       [](Folders& s) { s.args.package = package_fixture("not_a_zip.bin"); },
       [](const Folders&) { return kept_package("File is not a zip file"); }},
      {"a package damaged half-way: what was unpacked goes too",
       [](Folders& s) { s.args.package = package_fixture("bad_crc.zip"); },
       [](const Folders&) { return kept_package("Bad CRC-32 for file 'VantriSupport/b.txt'"); }},
      {"tools, data and notes in other letter cases stay; the package's notes do not replace them",
       [](Folders& s) {
         (void)remove_tree(s.install / "tools");
         (void)remove_tree(s.install / "notas_para_orvel.md");
         // The lower-case entries were removed first because on a file system that ignores letter
         // case "TOOLS" would open the existing "tools" and keep its old spelling.
         put(s.install / "TOOLS" / "sign.txt", "the user's tool");
         put(s.install / "Notas_Para_Orvel.MD", "the user's notes");
         (void)remove_tree(s.package / "tools");
         (void)remove_tree(s.package / "data");
         put(s.package / "Tools" / "helper.txt", "the package's tool");
         put(s.package / "DATA" / "settings.ini", "the package's settings");
         // This differs in letter case from both the usual name and the user's file, so only a
         // comparison that ignores case can tell that the user already has notes.
         put(s.package / "NOTAS_PARA_ORVEL.md", "the package's notes");
       },
       [](const Folders&) {
         Tree kept = KEPT;
         // Tree keys are compared by exact bytes, so the usual spellings must go before the user's
         // spellings are merged in.
         kept.erase("tools/");
         kept.erase("tools/sign.txt");
         kept.erase("notas_para_orvel.md");
         // 6 files: 3 from NEW_VERSION plus the helper, the settings and the notes, all counted
         // though none of those three is installed.
         return installed(6, 3, merged({NEW_VERSION, kept, {{"TOOLS/", ""}, {"TOOLS/sign.txt", "the user's tool"},
                                                               {"Notas_Para_Orvel.MD", "the user's notes"}}}));
       }},
      {"a package with notes for a copy that has none installs them",
       [](Folders& s) {
         (void)remove_tree(s.install / "notas_para_orvel.md");
         put(s.package / "notas_para_orvel.md", "the package's notes");
       },
       [](const Folders&) {
         Tree kept = KEPT;
         kept["notas_para_orvel.md"] = "the package's notes";
         // 6 files again: 3 from NEW_VERSION, 2 extras and the notes, which this time are really
         // installed.
         return installed(6, 3, merged({NEW_VERSION, kept}));
       }},
      {"an install folder without the program",
       [](Folders& s) { (void)remove_tree(s.install / "VantriSupport.exe"); },
       [](const Folders& s) {
         Tree left = merged({OLD_VERSION, KEPT});
         left.erase("VantriSupport.exe");
         // The missing program is checked before the package is compared with the install folder,
         // so this is the reason given.
         return refused("la carpeta de instalación no tiene VantriSupport.exe: " + s.text(s.install), left);
       }},
      {"the install folder given as the package",
       [](Folders& s) { s.args.package = s.text(s.install); },
       [](const Folders& s) { return refused("el paquete no puede ser la carpeta de instalación: " + s.text(s.install)); }},
      {"a package folder inside the install folder",
       [](Folders& s) {
         make_tree(s.install / "data" / "nuevo", NEW_VERSION);
         s.args.package = s.text(s.install / "data" / "nuevo");
       },
       [](const Folders& s) {
         Tree left = merged({OLD_VERSION, KEPT});
         // NEW_VERSION also holds "web/", which becomes "data/nuevo/web/". The top folder is not
         // in that tree, so its own entry is added separately.
         for (const auto& [name, bytes] : NEW_VERSION) left["data/nuevo/" + name] = bytes;
         left["data/nuevo/"] = "";
         return refused("el paquete no puede estar dentro de la carpeta de instalación: " +
                            s.text(s.install / "data" / "nuevo"),
                        left);
       }},
      {"a package file inside the install folder, named through another folder",
       [&](Folders& s) {
         put(s.install / "paquete.zip", read_test_file(fixtures_path("packages/ok_zipfile.zip")));
         // The path goes through "manual/..", while the expected message shows it without that
         // detour: the path is tidied before it is compared and reported.
         s.args.package = s.text(s.install / "manual" / ".." / "paquete.zip");
       },
       [&](const Folders& s) {
         Tree left = merged({OLD_VERSION, KEPT});
         left["paquete.zip"] = read_test_file(fixtures_path("packages/ok_zipfile.zip"));
         return refused("el paquete no puede estar dentro de la carpeta de instalación: " + s.text(s.install / "paquete.zip"),
                        left);
       }},
      {"a package folder that holds the install folder",
       [](Folders& s) { s.args.package = s.text(s.root); },
       [](const Folders& s) { return refused("el paquete no puede contener la carpeta de instalación: " + s.text(s.root)); }},
      {"a package folder without the program is neither installed nor removed",
       [](Folders& s) { (void)remove_tree(s.package / "VantriSupport.exe"); },
       [](const Folders&) { return kept_package("la versión nueva no trae VantriSupport.exe"); }},
      {"a package file without the program",
       [](Folders& s) { s.args.package = package_fixture("ok_comment_65535.zip"); },
       [](const Folders&) { return kept_package("la versión nueva no trae VantriSupport.exe"); }},
  };
  for (const Case& c : cases) run_case(c);
}

// Links are moved and removed as themselves: what they point to is never touched, and a link
// cannot smuggle the install folder in as the package.
TEST(ApplyUpdate, Links) {
  TempFolder probe;
  // Tried in a separate folder first, so a system that does not allow folder links skips the test
  // instead of failing halfway through a case.
  if (!make_folder_link(probe.path() / "target", probe.path() / "link")) GTEST_SKIP() << "no folder links here";
  const Case cases[] = {
      {"the old version's link to a folder of the user's goes, the folder stays",
       [](Folders& s) {
         // The linked folder lies beside the install folder, so the before and after comparison in
         // run_case shows that the photo survived the removal of the link. The link is the fourth
         // entry set aside, after the usual 3.
         make_tree(s.root / "fotos", {{"a.jpg", "a photo"}});
         ASSERT_TRUE(make_folder_link(s.root / "fotos", s.install / "atajo"));
       },
       [](const Folders&) { return installed(5, 4); }},
      {"a link beside the install folder that points to it",
       [](Folders& s) {
         // As written, the two paths lie apart. Only with links resolved do both lead to the
         // install folder, which makes them the same.
         ASSERT_TRUE(make_folder_link(s.install, s.root / "enlace"));
         s.args.package = s.text(s.root / "enlace");
       },
       [](const Folders& s) { return refused("el paquete no puede ser la carpeta de instalación: " + s.text(s.root / "enlace")); }},
      {"a link inside the install folder that points to a package elsewhere",
       [](Folders& s) {
         // Here the written path decides: it lies inside the install folder, so the run is refused
         // although the link leads to a folder outside.
         ASSERT_TRUE(make_folder_link(s.package, s.install / "enlace"));
         s.args.package = s.text(s.install / "enlace");
       },
       [](const Folders& s) {
         // A snapshot marks a link with "@" at the end of its name. It is expected here because a
         // refused run leaves the link in place.
         return refused("el paquete no puede estar dentro de la carpeta de instalación: " + s.text(s.install / "enlace"),
                        merged({OLD_VERSION, KEPT, {{"enlace@", ""}}}));
       }},
  };
  for (const Case& c : cases) run_case(c);
}

// A data folder or a work folder that is a link would lead the run's log, result, backup and
// extraction wherever it points: the run is refused, and nothing is written, moved or deleted
// there or in the install folder.
TEST(ApplyUpdate, AWorkFolderBehindALinkIsRefused) {
  TempFolder probe;
  if (!make_folder_link(probe.path() / "target", probe.path() / "link")) GTEST_SKIP() << "no folder links here";
  // This local type hides the outer Case. run_case does not fit here, since it expects a log and a
  // result file that this refusal must not write.
  struct Case {
    const char* name;
    const char* link;  // below the install folder
  };
  // With "data" linked, the work folder would be elsewhere/actualizacion; with
  // "data/actualizacion" linked, it would be elsewhere itself. The tree below holds the same files
  // at both levels, so either mistake is seen.
  const Case cases[] = {{"the data folder", "data"}, {"the work folder", "data/actualizacion"}};
  // Where the link leads: what a run would append to, replace or delete, as either folder.
  const Tree elsewhere_tree = {
      {"actualizacion.log", "the user's log"},   {"resultado.json", "the user's result"},
      {"respaldo/", ""},                         {"respaldo/keep.txt", "precious"},
      {"actualizacion/", ""},                    {"actualizacion/actualizacion.log", "the user's log"},
      {"actualizacion/resultado.json", "the user's result"}, {"actualizacion/respaldo/", ""},
      {"actualizacion/respaldo/keep.txt", "precious"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Folders s;
    const fs::path elsewhere = s.root / "elsewhere";
    make_tree(elsewhere, elsewhere_tree);
    const fs::path link = s.install / path_from_utf8(c.link);
    (void)remove_tree(link);
    ASSERT_TRUE(make_folder_link(elsewhere, link));
    // Taken once the link is in place, so the link itself must also be unchanged afterwards.
    const Tree install_before = snapshot(s.install);
    const Tree package_before = snapshot(s.package);

    const InstallResult result = apply_update(s.args, s.pacing);

    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error.value_or(""), "no se toca un enlace en la carpeta de actualización: " + s.text(link));
    // Comparing the whole tree catches files that were added as well as ones that were changed or
    // removed.
    EXPECT_EQ(snapshot(elsewhere), elsewhere_tree);
    EXPECT_EQ(snapshot(s.install), install_before);
    EXPECT_EQ(snapshot(s.package), package_before);
  }
}

// What can stop a run half-way, and the rollback that follows.
TEST(ApplyUpdate, RollsBackAHalfDoneRun) {
#ifdef _WIN32
  // An entry another program holds open, through every attempt.
  const std::string in_use = IoStatus::from_code(ERROR_SHARING_VIOLATION).text();
  struct Held {
    HANDLE h = INVALID_HANDLE_VALUE;
    void open(const fs::path& file) {
      // Sharing for reading only, without sharing for deletion, makes Windows refuse to rename the
      // file while the handle is open, though others may still read it.
      h = CreateFileW(file.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
      ASSERT_NE(h, INVALID_HANDLE_VALUE);
    }
    ~Held() {
      if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
  };
  // 10 attempts have 9 pauses between them, each the default retry of 1000 ms. pid is 0, so no
  // settling pause comes first.
  const std::vector<milliseconds> every_retry(9, milliseconds(1000));
  for (const bool in_package : {false, true}) {
    SCOPED_TRACE(in_package ? "held in the new version" : "held in the old version");
    Folders s;
    // Declared after the folders so that it is destroyed before them: the handle is closed before
    // the temporary folder is deleted.
    Held held;
    held.open((in_package ? s.package : s.install) / "version.txt");
    const InstallResult result = apply_update(s.args, s.pacing);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error.value_or(""), in_use);
    EXPECT_EQ(s.pauses, every_retry);
    EXPECT_EQ(install_tree(s.install), merged({OLD_VERSION, KEPT}));
    std::vector<std::string> log = log_texts(s.work / "actualizacion.log");
    log.erase(log.begin());
    // The failed move is logged once, after the last attempt, not once for each attempt.
    EXPECT_EQ(log, (std::vector<std::string>{"No se pudo mover version.txt: " + in_use,
                                             "ERROR: " + in_use + ". Restaurando la versión anterior…"}));
  }
#else
  // A name that is not valid text cannot be moved by its text: the run stops there.
  const std::string missing = IoStatus::from_code(ENOENT).text();
  const Case cases[] = {
      {"stopped while moving the old version aside",
       [](Folders& s) { put(s.install / "m\xff.txt", "odd"); },
       [&](const Folders&) {
         // The byte 0xFF cannot occur in UTF-8 and becomes U+FFFD, written EF BF BD, when names
         // are listed as text. A path made from that text matches no entry, so the move fails with
         // ENOENT.
         Expected e = rolled_back(missing, {"No se pudo mover m\xef\xbf\xbd.txt: " + missing});
         // The odd file was never moved, so it stays under its original bytes.
         e.install["m\xff.txt"] = "odd";
         return e;
       }},
      {"stopped while moving the new version in",
       [](Folders& s) { put(s.package / "n\xff.txt", "odd"); },
       [&](const Folders&) { return rolled_back(missing, {"No se pudo mover n\xef\xbf\xbd.txt: " + missing}); }},
  };
  for (const Case& c : cases) run_case(c);
#endif
}

// The program is started again from the install folder, whatever the outcome.
TEST(ApplyUpdate, StartsTheProgramAgain) {
  Folders s;
  s.args.no_relaunch = false;
  s.args.quiet = true;
#ifdef _WIN32
  // The new version's program is the rig's recording stand-in.
  Standins standins;
  ASSERT_TRUE(copy_file_over(system_tool_path("schtasks.exe"), s.package / "VantriSupport.exe").ok());
  ASSERT_TRUE(apply_update(s.args, s.pacing).ok);
  const auto calls = [&] { return standins.calls("vantrisupport"); };
  // The started program runs on its own and may record its call only after apply_update has
  // returned, so the test waits for it.
  ASSERT_TRUE(wait_until([&] { return !calls().empty(); }));
  ASSERT_EQ(calls().size(), 1u);
  EXPECT_EQ(calls()[0]["args"], Json::array({"--no-elevate", "--no-window"}));
  EXPECT_EQ(fs::path(calls()[0]["cwd"].get<std::string>()), s.install);
#else
  // The new version's program is a script that writes down where and how it was started.
  const fs::path record = s.root / "started.txt";
  // The script writes to a .tmp name and then renames it, so once started.txt exists it is
  // complete and the wait below cannot read half of it.
  put(s.package / "VantriSupport.exe", "#!/bin/sh\nprintf '%s|%s' \"$(pwd)\" \"$*\" > \"" + s.text(record) + ".tmp\"\nmv \"" +
                                           s.text(record) + ".tmp\" \"" + s.text(record) + "\"\n");
  // The script needs its execute permission before the run; it has to survive the move into the
  // install folder.
  ASSERT_EQ(::chmod((s.package / "VantriSupport.exe").c_str(), 0755), 0);
  ASSERT_TRUE(apply_update(s.args, s.pacing).ok);
  ASSERT_TRUE(wait_until([&] { return entry_kind(record).has_value(); }));
  EXPECT_EQ(read_file(record).value_or(""), s.text(s.install) + "|--no-elevate --no-window");
#endif

  // Without the program in the install folder there is nothing to start: the log says so.
  Folders none;
  // This run is refused because the program is missing, yet the attempt to start it again still
  // follows and writes the last log line.
  none.args.no_relaunch = false;
  (void)remove_tree(none.install / "VantriSupport.exe");
  EXPECT_FALSE(apply_update(none.args, none.pacing).ok);
  EXPECT_EQ(log_texts(none.work / "actualizacion.log").back(),
            "No se pudo volver a abrir Vantri Support: no se encontró VantriSupport.exe");
}

// An install folder given as the empty text names no folder: the current folder is not taken
// for it, and nothing is written, moved or started.
TEST(ApplyUpdate, AnEmptyInstallFolderTouchesNothing) {
  Folders s;
  s.args.install_dir = "";
  s.args.no_relaunch = false;
  // Joining "data/actualizacion" to an empty path gives a relative one, which would lead here,
  // below the current folder.
  const fs::path work_here = fs::current_path() / "data" / "actualizacion";
  // The current folder is not the test's own and may already hold such a folder, so only a change
  // counts.
  const bool was_there = entry_kind(work_here).has_value();
  const Tree before = snapshot(s.root);
  const InstallResult result = apply_update(s.args, s.pacing);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error.value_or(""), "carpeta de instalación no válida: ");
  EXPECT_EQ(snapshot(s.root), before);
  EXPECT_EQ(entry_kind(work_here).has_value(), was_there);
}

TEST(ApplyUpdate, WaitsForTheOldProcessOnlyWhenGivenOne) {
  {
    Folders s;
    s.args.pid = 0;
    EXPECT_TRUE(apply_update(s.args, s.pacing).ok);
    // Without a process to wait for, even the settling pause is left out.
    EXPECT_TRUE(s.pauses.empty()) << "pid 0: no wait and no pause";
  }
  {
    // A process that cannot be opened is not waited for; the pause before the files still is.
    Folders s;
    // The number still fits in 32 bits, whose largest value is 4294967295, so it reaches the
    // installer unchanged.
    s.args.pid = 4000000000u;
    EXPECT_TRUE(apply_update(s.args, s.pacing).ok);
    // The single pause is the default settle time; as every move succeeds at once, no retry is
    // added.
    EXPECT_EQ(s.pauses, std::vector<milliseconds>{milliseconds(1500)});
  }
}

}  // namespace
