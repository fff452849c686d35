// The installer mode, one named step per function: wait for the old process, get the new
// version, move the old one aside, move the new one in; on a failure put the old one back;
// then clean up, write the result and start the program again.
#include <thread>

#include "install/install.h"
#include "install/install_checks.h"
#include "install/install_files.h"
#include "package/extract_package.h"
#include "package/safe_files.h"
#include "sys/app_name.h"
#include "sys/clock.h"
#include "sys/folder_tree.h"
#include "sys/process_control.h"
#include "sys/text.h"

namespace {

// The notes file an installed copy keeps in place across updates.
constexpr std::string_view NOTES_FILE = "notas_para_orvel.md";

struct InstallPaths {
  fs::path install;  // the install folder, complete
  fs::path data;     // data
  fs::path work;     // data\actualizacion
  fs::path log;      // data\actualizacion\actualizacion.log
  fs::path result;   // data\actualizacion\resultado.json
  fs::path backup;   // data\actualizacion\respaldo
  fs::path extract;  // data\actualizacion\nuevo
};

// The paths of a run, below the install folder made complete; nothing when it cannot be.
std::optional<InstallPaths> install_paths(const std::string& install_dir) {
  const std::optional<fs::path> install = full_path(path_from_utf8(install_dir));
  if (!install || !install->is_absolute()) return std::nullopt;
  InstallPaths p;
  p.install = *install;
  p.data = p.install / "data";
  p.work = p.data / "actualizacion";
  p.log = p.work / "actualizacion.log";
  p.result = p.work / "resultado.json";
  p.backup = p.work / "respaldo";
  p.extract = p.work / "nuevo";
  return p;
}

// One run's state: what was moved where, for the rollback.
struct Run {
  const InstallPaths& paths;
  const InstallPacing& pacing;
  std::vector<std::string> moved_aside;  // names moved from the install folder to the backup
  std::vector<std::string> moved_in;     // names moved from the new version to the install folder
  bool kept_notes = false;               // the install folder keeps its own notes file

  // Never written through a link on the way from the data folder: it would land wherever the
  // link points.
  void log(std::string_view text) const {
    if (!link_on_the_way(paths.data, paths.log)) install_log_line(paths.log, text);
  }
  void pause(std::chrono::milliseconds how_long) const {
    if (pacing.pause) {
      pacing.pause(how_long);
    } else {
      std::this_thread::sleep_for(how_long);
    }
  }
  IoStatus move(const fs::path& from, const fs::path& to) const {
    return move_with_retry(from, to, pacing.retry, [this](std::chrono::milliseconds d) { pause(d); });
  }
};

// The new version: where its files are, and whether that folder is the run's to delete.
struct NewVersion {
  fs::path folder;
  bool is_extraction = false;  // made by this run from a package file
  std::size_t files = 0;
  bool owned = false;  // deleted at the end: the extraction folder, or a given folder that held the program
};

void wait_for_old_process(std::uint32_t pid, const Run& run) {
  if (pid == 0) return;
  wait_for_process_end(pid, run.pacing.process_wait);
  run.pause(run.pacing.settle);
}

// The package file unpacked into the extraction folder, or the folder given as the package.
Result<std::size_t> get_new_version(const fs::path& package, NewVersion& next) {
  using R = Result<std::size_t>;
  if (next.is_extraction) {
    next.owned = true;
    return extract_package(package, next.folder);
  }
  if (entry_kind(next.folder) != EntryKind::folder) {
    return R::fail("no existe la carpeta de la versión nueva: " + path_to_utf8(next.folder));
  }
  next.owned = holds_program(next.folder);
  return R::ok(count_files(next.folder));
}

// The entry that stopped the run is named in the log; the error itself is the system's text.
std::string move_failure(const std::string& name, const IoStatus& status, const Run& run) {
  run.log("No se pudo mover " + name + ": " + status.text());
  return status.text();
}

std::string move_old_version_aside(Run& run) {
  const Result<std::vector<std::string>> names = list_names_sorted(run.paths.install);
  if (!names) return names.error;
  for (const std::string& name : *names.value) {
    const std::string lower = ascii_lower(name);
    if (lower == NOTES_FILE) run.kept_notes = true;
    if (lower == NOTES_FILE || lower == "tools" || lower == "data") continue;
    const fs::path item = path_from_utf8(name);
    const IoStatus s = run.move(run.paths.install / item, run.paths.backup / item);
    if (!s.ok()) return move_failure(name, s, run);
    run.moved_aside.push_back(name);
  }
  return {};
}

std::string move_new_version_in(const fs::path& folder, Run& run) {
  const Result<std::vector<std::string>> names = list_names_sorted(folder);
  if (!names) return names.error;
  for (const std::string& name : *names.value) {
    const std::string lower = ascii_lower(name);
    if (lower == "tools" || lower == "data") continue;
    // The install folder's own notes stay; the package's copy is left behind.
    if (lower == NOTES_FILE && run.kept_notes) continue;
    const fs::path item = path_from_utf8(name);
    const IoStatus s = run.move(folder / item, run.paths.install / item);
    if (!s.ok()) return move_failure(name, s, run);
    run.moved_in.push_back(name);
  }
  return {};
}

void roll_back(const Run& run) {
  for (const std::string& name : run.moved_in) {
    const IoStatus s = remove_tree(run.paths.install / path_from_utf8(name));
    if (!s.ok()) run.log("  no se pudo quitar " + name + ": " + s.text());
  }
  for (const std::string& name : run.moved_aside) {
    const fs::path item = path_from_utf8(name);
    const IoStatus s = run.move(run.paths.backup / item, run.paths.install / item);
    if (!s.ok()) run.log("  no se pudo restaurar " + name + ": " + s.text());
  }
}

void start_program_again(const ApplyUpdateArgs& args, const Run& run) {
  if (args.no_relaunch) return;
  const fs::path program = run.paths.install / path_from_utf8(PROGRAM_FILE);
  std::string error;
  if (!entry_kind(program)) {
    error = "no se encontró " + std::string(PROGRAM_FILE);
  } else {
    std::vector<std::string> program_args = {"--no-elevate"};
    if (args.quiet) program_args.push_back("--no-window");
    if (IoStatus s = start_detached_program(program, program_args, run.paths.install); !s.ok()) error = s.text();
  }
  if (!error.empty()) run.log("No se pudo volver a abrir " + std::string(APP_NAME) + ": " + error);
}

// Clears the backup, gets the new version and swaps it in; the first failure's text, or empty.
std::string replace_version(const fs::path& package, NewVersion& next, Run& run) {
  (void)remove_tree(run.paths.backup);
  const Result<std::size_t> got = get_new_version(package, next);
  if (!got) return got.error;
  // Without its program a folder is no version of it: installing it would leave the PC without
  // one, and removing a folder given as the package would remove something that is not ours.
  if (!holds_program(next.folder)) return "la versión nueva no trae " + std::string(PROGRAM_FILE);
  next.files = *got.value;
  std::string error = move_old_version_aside(run);
  if (error.empty()) error = move_new_version_in(next.folder, run);
  return error;
}

}  // namespace

InstallResult apply_update(const ApplyUpdateArgs& args, const InstallPacing& pacing) {
  InstallResult result;
  result.version = args.version;
  result.from = args.from_version;
  result.time = unix_now_secs();
  const std::optional<InstallPaths> found = install_paths(args.install_dir);
  if (!found) {
    // No folder to keep a log or a result in, and none to touch: the current folder is not one.
    result.error = "carpeta de instalación no válida: " + args.install_dir;
    return result;
  }
  const InstallPaths& paths = *found;
  // A data or work folder that is a link would take the log, the result, the backup and the
  // extraction wherever it points: such a run is refused, and makes not even the work folder.
  const std::optional<fs::path> linked = link_on_the_way(paths.data, paths.work);
  if (!linked) (void)create_folders(paths.work);
  Run run{paths, pacing, {}, {}, false};

  run.log("Instalando v" + args.version + " sobre v" + args.from_version + " en " + path_to_utf8(paths.install));
  wait_for_old_process(args.pid, run);

  const fs::path given = path_from_utf8(args.package);
  const fs::path package = full_path(given).value_or(given);
  NewVersion next;
  next.is_extraction = entry_kind(package) == EntryKind::file;
  next.folder = next.is_extraction ? paths.extract : package;

  std::string error;
  const std::optional<std::string> refusal =
      linked ? std::optional(link_refused_text(*linked)) : install_refusal(paths.install, package);
  if (refusal) {
    // Not provably the program's folders: nothing is moved or deleted.
    error = *refusal;
    run.log("ERROR: " + error + ". No se tocó nada.");
  } else {
    error = replace_version(package, next, run);
    if (error.empty()) {
      result.ok = true;
      result.files = next.files;
      run.log("Listo: instalación limpia, " + std::to_string(next.files) + " archivo(s); se quitaron " +
              std::to_string(run.moved_aside.size()) + " elemento(s) de la versión anterior.");
      (void)remove_tree(paths.backup);
    } else {
      run.log("ERROR: " + error + ". Restaurando la versión anterior…");
      roll_back(run);
    }
    if (next.owned) (void)remove_tree(next.folder);
  }
  if (!result.ok) result.error = error;

  if (!link_on_the_way(paths.data, paths.result)) {
    (void)write_file_no_follow(paths.result, dump_json(install_result_json(result)));
  }
  start_program_again(args, run);
  return result;
}
