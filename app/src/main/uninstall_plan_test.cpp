// What the uninstall mode plans to delete, on real folders of the test's own, and the script
// that does it.
#include <gtest/gtest.h>

#include "main/uninstall_plan.h"
#include "test_support/temp_folder.h"

namespace {

// Makes the parent folders too, so a case can name a nested file straight away. A failed ASSERT
// leaves only this helper, and the test that called it goes on.
void put(const fs::path& file, std::string_view bytes = "x") {
  ASSERT_TRUE(create_folders(file.parent_path()).ok());
  ASSERT_TRUE(write_file(file, bytes).ok());
}

// Paths relative to the test's folder, with "/" between names, for readable expectations.
struct Listed {
  std::vector<std::string> program_folders, files, trees, empty_folders;
  // Compares the lists element by element, so the order of the plan's entries is part of what the
  // tests check.
  bool operator==(const Listed&) const = default;
};

// Works on the path text alone, so planned folders that do not exist on the disk are listed as
// well.
std::vector<std::string> relative_to(const fs::path& root, const std::vector<fs::path>& paths) {
  std::vector<std::string> out;
  for (const fs::path& p : paths) out.push_back(path_to_utf8(p.lexically_relative(root).generic_u8string()));
  return out;
}

Listed listed(const fs::path& root, const UninstallPlan& plan) {
  return {relative_to(root, plan.program_folders), relative_to(root, plan.files), relative_to(root, plan.trees),
          relative_to(root, plan.empty_folders)};
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Listed;
// a mismatch then shows as four bracketed lists.
void PrintTo(const Listed& l, std::ostream* os) {
  for (const auto* list : {&l.program_folders, &l.files, &l.trees, &l.empty_folders}) {
    *os << "[";
    for (const std::string& s : *list) *os << s << "; ";
    *os << "] ";
  }
}

// Every program file a folder named like the program can hold, and the data it keeps.
void installed_copy(const fs::path& folder) {
  // Uses the same list as the plan: a name added there is created here by itself, but full_files
  // in WhatGoes has to be extended by hand.
  for (std::string_view name : UNINSTALL_FILES_FULL) {
    std::string relative(name);
    // Outside Windows a "\" is an ordinary character of a name; with "/" the manual and scripts
    // files land in real subfolders there too.
    std::replace(relative.begin(), relative.end(), '\\', '/');
    put(folder / path_from_utf8(relative));
  }
  put(folder / "data" / "vantrisupport.ini");
  put(folder / "data" / "identidad.json");
  put(folder / "data" / "ventana" / "Default" / "Preferences");
}

// A copy that runs from Downloads, its data under AppData, while the fixed install folder is
// root/VantriSupport.
void running_from_downloads(const fs::path& root, UninstallPlaces& p) {
  put(root / "Downloads" / "VantriSupport.exe");
  p.exe_folder = root / "Downloads";
  p.fixed_install_folder = root / "VantriSupport";
  p.local_app_data = root / "AppData";
  // Named but not created: plan_uninstall finds no AppData/VantriSupport on the disk and adds no
  // tree for it.
  p.data_dir = root / "AppData" / "VantriSupport" / "data";
}

// The executable's folder is planned before the fixed install folder, so its file has to come
// first in the expected list.
std::vector<std::string> with_first(const std::string& first, std::vector<std::string> rest) {
  rest.insert(rest.begin(), first);
  return rest;
}

struct Case {
  const char* name;
  // Puts the files under root and fills in the places; it has to run before plan_uninstall, which
  // looks at the disk.
  std::function<void(const fs::path& root, UninstallPlaces&)> arrange;
  Listed expected;
};

TEST(UninstallPlan, WhatGoes) {
  // In the order of UNINSTALL_FILES_FULL, since the plan checks and adds the files in that order.
  const std::vector<std::string> full_files = {
      "VantriSupport/VantriSupport.exe", "VantriSupport/VantriSupport.old.exe", "VantriSupport/version.txt",
      "VantriSupport/CHANGELOG.md", "VantriSupport/CHANGELOG_en.md", "VantriSupport/LEEME.md",
      "VantriSupport/Instalar.bat", "VantriSupport/Desinstalar Vantri Support.bat",
      "VantriSupport/manual/manual_es.md", "VantriSupport/manual/manual_en.md", "VantriSupport/scripts/accesos.ps1"};
  // Subfolders come before their parent, because a plain rmdir removes the parent only once they
  // are gone. The plan adds these three without checking that they exist, so cases that never
  // create manual or scripts expect them too.
  const std::vector<std::string> full_empty = {"VantriSupport/manual", "VantriSupport/scripts", "VantriSupport"};
  const Case cases[] = {
      {"a copy in Downloads beside the user's files: only the program's files go",
       [](const fs::path& root, UninstallPlaces& p) {
         const fs::path downloads = root / "Downloads";
         put(downloads / "VantriSupport.exe");
         put(downloads / "VantriSupport.old.exe");
         // LEEME.md is on the long list only, and a folder called Downloads gets the short one, so
         // this file stays out of the plan.
         put(downloads / "LEEME.md", "the user's own readme");
         put(downloads / "foto.jpg");
         // With local_app_data given, AppData/VantriSupport goes as one tree, one level above
         // data, and its entries are not examined one by one.
         put(root / "AppData" / "VantriSupport" / "data" / "identidad.json");
         p.exe_folder = downloads;
         p.local_app_data = root / "AppData";
         p.data_dir = root / "AppData" / "VantriSupport" / "data";
       },
       {{"Downloads"}, {"Downloads/VantriSupport.exe", "Downloads/VantriSupport.old.exe"}, {"AppData/VantriSupport"}, {}}},
      {"a user's folder that merely holds a settings file of the same name is not removed whole",
       [](const fs::path& root, UninstallPlaces& p) {
         const fs::path downloads = root / "Downloads";
         put(downloads / "VantriSupport.exe");
         // This file is what makes the plan look into the data folder at all, as Downloads is not
         // named like the program.
         put(downloads / "data" / "vantrisupport.ini");
         // One foreign name is enough to split the folder: the settings file goes to files,
         // captura to trees, and data itself to empty_folders.
         put(downloads / "data" / "informe.docx");
         put(downloads / "data" / "captura" / "Default" / "x");
         p.exe_folder = downloads;
         p.local_app_data = root / "AppData";
         p.data_dir = root / "AppData" / "VantriSupport" / "data";
       },
       {{"Downloads"}, {"Downloads/VantriSupport.exe", "Downloads/data/vantrisupport.ini"}, {"Downloads/data/captura"},
        {"Downloads/data"}}},
      {"data beside a copy without LOCALAPPDATA: the folder goes whole when all of it is the program's, once",
       [](const fs::path& root, UninstallPlaces& p) {
         const fs::path folder = root / "Tools";
         put(folder / "VantriSupport.exe");
         put(folder / "data" / "vantrisupport.ini");
         put(folder / "data" / "identidad.ilegible.2.json");
         put(folder / "data" / "vantrisupport.anterior.log");
         put(folder / "data" / "ventana_chrome" / "Local State");
         p.exe_folder = folder;
         // local_app_data stays unset, so the data_dir step adds this folder first; the
         // program-folder step then reaches it again through the settings file, and add_once drops
         // the repeat.
         p.data_dir = folder / "data";
       },
       {{"Tools"}, {"Tools/VantriSupport.exe"}, {"Tools/data"}, {}}},
      {"an installed copy: every program file, its data, then its folders if they end up empty",
       [](const fs::path& root, UninstallPlaces& p) {
         installed_copy(root / "VantriSupport");
         // Not a program file, so it is not planned. The manual folder is still listed, but its
         // rmdir fails while this note lies inside, and so does the one for the parent.
         put(root / "VantriSupport" / "manual" / "notas mías.txt");
         p.exe_folder = root / "VantriSupport";
         // Same folder as the executable's: add_once keeps one entry, otherwise every file in it
         // would be planned twice.
         p.fixed_install_folder = root / "VantriSupport";
         p.local_app_data = root / "AppData";
         p.data_dir = root / "AppData" / "VantriSupport" / "data";
       },
       {{"VantriSupport"}, full_files, {"VantriSupport/data"}, full_empty}},
      {"an installed copy whose data holds the identity only",
       [](const fs::path& root, UninstallPlaces& p) {
         put(root / "VantriSupport" / "VantriSupport.exe");
         // Both routes lead to this data folder: data_dir, as local_app_data is unset, and the
         // identity file, which counts because the parent is named like the program. One tree
         // results.
         put(root / "VantriSupport" / "data" / "identidad.json");
         p.exe_folder = root / "VantriSupport";
         p.data_dir = root / "VantriSupport" / "data";
       },
       {{"VantriSupport"}, {"VantriSupport/VantriSupport.exe"}, {"VantriSupport/data"}, full_empty}},
      {"another folder running while the fixed install folder holds VantriSupport.exe: both are program folders",
       [](const fs::path& root, UninstallPlaces& p) {
         installed_copy(root / "VantriSupport");
         running_from_downloads(root, p);
       },
       {{"Downloads", "VantriSupport"}, with_first("Downloads/VantriSupport.exe", full_files), {"VantriSupport/data"},
        full_empty}},
      {"the fixed install folder holding only VantriSupport.exe is a program folder too",
       [](const fs::path& root, UninstallPlaces& p) {
         put(root / "VantriSupport" / "VantriSupport.exe");
         running_from_downloads(root, p);
       },
       {{"Downloads", "VantriSupport"}, {"Downloads/VantriSupport.exe", "VantriSupport/VantriSupport.exe"}, {}, full_empty}},
      {"a fixed install folder with neither the program nor data is no program folder",
       [](const fs::path& root, UninstallPlaces& p) {
         // Only VantriSupport.exe or data marks the fixed folder as a program folder; without
         // either, even a file on the long list is left alone.
         put(root / "VantriSupport" / "LEEME.md");
         running_from_downloads(root, p);
       },
       {{"Downloads"}, {"Downloads/VantriSupport.exe"}, {}, {}}},
      {"a copy elsewhere takes along the data an earlier installed copy left",
       [](const fs::path& root, UninstallPlaces& p) {
         // The data folder alone qualifies the fixed folder, whose name then brings in the long
         // list and with it LEEME.md.
         put(root / "VantriSupport" / "data" / "identidad.json");
         put(root / "VantriSupport" / "LEEME.md");
         running_from_downloads(root, p);
       },
       {{"Downloads", "VantriSupport"}, {"Downloads/VantriSupport.exe", "VantriSupport/LEEME.md"}, {"VantriSupport/data"},
        full_empty}},
      {"a program folder named like the program in other letters",
       [](const fs::path& root, UninstallPlaces& p) {
         // The folder name is compared in lower case, so the long list applies, while the plan
         // keeps the spelling given. The executable's folder is taken without looking for
         // VantriSupport.exe in it.
         put(root / "vantriSUPPORT" / "version.txt");
         p.exe_folder = root / "vantriSUPPORT";
         p.data_dir = root / "vantriSUPPORT" / "data";
       },
       {{"vantriSUPPORT"}, {"vantriSUPPORT/version.txt"}, {}, {"vantriSUPPORT/manual", "vantriSUPPORT/scripts", "vantriSUPPORT"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared inside the loop, so that the files of one case cannot turn up in the plan of the
    // next.
    TempFolder temp;
    UninstallPlaces places;
    // A default inside the test's folder that no case creates: the plan never looks at a real
    // C:\VantriSupport, and cases that need a fixed folder set their own.
    places.fixed_install_folder = temp.path() / "C" / "VantriSupport";
    c.arrange(temp.path(), places);
    EXPECT_EQ(listed(temp.path(), plan_uninstall(places)), c.expected);
  }
}

TEST(UninstallPlan, ProgramDataNames) {
  // For a damaged identity, what stands between "identidad.ilegible." and "json" must be empty or
  // digits and a dot: identidad.ilegible.12.json leaves "12.", which passes.
  for (const char* ours : {"identidad.json", "VANTRISUPPORT.INI", "vantrisupport.ini.tmp", "recientes.json",
                           "sesiones.jsonl", "vantrisupport.log", "vantrisupport.anterior.log", "instancia.json",
                           "resolucion.tmp", "vantrisupport.ico", "identidad.ilegible.json",
                           "identidad.ilegible.12.json", "ventana", "Ventana_Opera", "captura", "actualizacion"}) {
    EXPECT_TRUE(is_program_data_name(ours)) << ours;
  }
  // Names must match whole, so a ".bak" ending is refused. For the damaged-identity pattern, "x."
  // has no digits and "." has nothing before its dot, so both fail.
  for (const char* not_ours : {"informe.docx", "identidad.json.bak", "identidad.ilegible.x.json",
                               "identidad.ilegible..json", "ventana_firefox", "data", "vantrisupport.exe", ""}) {
    EXPECT_FALSE(is_program_data_name(not_ours)) << not_ours;
  }
}

// The script's exact bytes: paths with spaces, "&", "%" and a stray quote stay one harmless
// argument, and every tool is named by its full path.
TEST(UninstallPlan, CleanupScriptBytes) {
  // None of these paths needs to exist, since cleanup_script only turns the plan into text.
  UninstallPlan plan;
  plan.files = {path_from_utf8("C:\\Users\\Ana & Luis\\100% listo\\VantriSupport.exe")};
  plan.trees = {path_from_utf8("C:\\Users\\Ana & Luis\\AppData\\Local\\%TEMP%\\VantriSupport")};
  // Both quotes are dropped, giving C:\Prog x\VantriSupport; left in, the first would end the
  // quoted argument early.
  plan.empty_folders = {path_from_utf8("C:\\Prog \"x\"\\VantriSupport")};
  const ScriptTools tools{path_from_utf8("C:\\Windows\\system32\\chcp.com"),
                          path_from_utf8("C:\\Windows\\system32\\tasklist.exe"),
                          path_from_utf8("C:\\Windows\\system32\\find.exe"),
                          path_from_utf8("C:\\Windows\\system32\\PING.EXE"),
                          path_from_utf8("C:\\Windows\\system32\\cmd.exe")};
  // One pass of the deletions: files, then trees, then folders that may be empty by now, then a
  // ping that serves as a pause of about two seconds.
  const std::string deletions =
      "del /f /q \"C:\\Users\\Ana & Luis\\100%% listo\\VantriSupport.exe\" >nul 2>&1\r\n"
      "rmdir /s /q \"C:\\Users\\Ana & Luis\\AppData\\Local\\%%TEMP%%\\VantriSupport\" >nul 2>&1\r\n"
      "rmdir \"C:\\Prog x\\VantriSupport\" >nul 2>&1\r\n"
      "\"C:\\Windows\\system32\\PING.EXE\" -n 3 127.0.0.1 >nul\r\n";
  // The wait loop ends when no line for the pid names VantriSupport, or when n reaches 60, after
  // 59 pauses of about a second. The deletions follow twice, so what was still in use in the first
  // pass gets a second try.
  const std::string body =
      "@echo off\r\n"
      "\"C:\\Windows\\system32\\chcp.com\" 65001 >nul\r\n"
      "cd /d \"%TEMP%\"\r\n"
      "set n=0\r\n"
      ":w\r\n"
      "\"C:\\Windows\\system32\\tasklist.exe\" /FI \"PID eq 4321\" /NH 2>nul | "
      "\"C:\\Windows\\system32\\find.exe\" /I \"VantriSupport\" >nul || goto go\r\n"
      "set /a n+=1\r\n"
      "if %n% GEQ 60 goto go\r\n"
      "\"C:\\Windows\\system32\\PING.EXE\" -n 2 127.0.0.1 >nul\r\n"
      "goto w\r\n"
      ":go\r\n"
      "\"C:\\Windows\\system32\\PING.EXE\" -n 2 127.0.0.1 >nul\r\n" +
      deletions + deletions;
  // Without a folder of its own, the script ends by deleting itself; that has to be the last line,
  // as cmd reads a batch file while running it.
  EXPECT_EQ(cleanup_script(plan, 4321, tools), body + "del \"%~f0\"\r\n");
  // In a folder of its own, the script's last line has the folder removed once the script is
  // gone, by a cmd of its own.
  EXPECT_EQ(cleanup_script(plan, 4321, tools, path_from_utf8("C:\\Windows\\Temp\\vantrisupport_desinstalar_0a1b")),
            body +
                "del \"%~f0\" & start \"\" /min \"C:\\Windows\\system32\\cmd.exe\" /c cd /d \"%TEMP%\" ^& "
                "\"C:\\Windows\\system32\\PING.EXE\" -n 3 127.0.0.1 ^>nul ^& "
                "rmdir \"C:\\Windows\\Temp\\vantrisupport_desinstalar_0a1b\"\r\n");
  EXPECT_EQ(cleanup_script_name(4321), "vantrisupport_desinstalar_4321.cmd");
}

TEST(UninstallPlan, ReportAndCounts) {
  UninstallPlan plan;
  plan.files = {path_from_utf8("a.exe"), path_from_utf8("b.exe")};
  plan.trees = {path_from_utf8("datos")};
  // Shows up in the quiet output only: the report counts files and trees, so "carpetas" stays at
  // 1.
  plan.empty_folders = {path_from_utf8("vacía")};
  const std::string report = uninstall_report("quitada", "2", plan, true);
  EXPECT_EQ(report, "tarea de inicio: quitada · accesos directos quitados: 2 · archivos: 2 · carpetas: 1");
  // The counts are what was planned, not what was deleted, so they stay the same when the script
  // could not be written; only the suffix tells.
  EXPECT_EQ(uninstall_report("no se pudo", "0", plan, false),
            "tarea de inicio: no se pudo · accesos directos quitados: 0 · archivos: 2 · carpetas: 1 · no se pudo "
            "preparar el borrado final");
  EXPECT_EQ(uninstall_quiet_output(report, plan),
            report + "\nborrar archivo: a.exe\nborrar archivo: b.exe\nborrar carpeta: datos\n"
                     "quitar si queda vacía: vacía\n");

  struct Count {
    std::int32_t code;
    const char* output;
    const char* text;
  };
  // Exit code -1 gives "0" whatever the output says. With other codes the trimmed text decides: "
  // 13 " becomes "13", while empty or non-numeric text becomes "0".
  for (const Count& c : {Count{0, "2\r\n", "2"}, Count{0, "  13 ", "13"}, Count{0, "", "0"},
                         Count{-1, "The system cannot find the file specified. (os error 2)", "0"},
                         Count{1, "New-Object : error", "0"}}) {
    EXPECT_EQ(shortcut_count_text(c.code, c.output), c.text) << c.output;
  }
}

}  // namespace
