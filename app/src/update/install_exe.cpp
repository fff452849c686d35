#include "update/install_exe.h"

#include <system_error>

#include "base/log.h"
#include "package/safe_files.h"
#include "sys/folder_tree.h"
#include "sys/folders.h"
#include "sys/process_control.h"

namespace {

constexpr unsigned long FILE_NOT_FOUND = 2;  // the same code on Windows and POSIX

// The checked bytes of the unpacked executable; nothing, with the reason, when it is missing, a
// folder or a link, or when it is no longer what was unpacked.
Result<std::string> checked_new_exe(const NewExecutable& exe) {
  using R = Result<std::string>;
  const fs::path file = exe.package_folder / "VantriSupport.exe";
  std::error_code error;
  const fs::file_status kind = fs::symlink_status(file, error);
  if (error || !fs::exists(kind) || fs::is_directory(kind)) return R::fail("el paquete no trae VantriSupport.exe");
  IoStatus status;
  std::optional<std::string> bytes = read_file_held(file, &status);
  if (!bytes) return R::fail(status.text());
  if (!exe.sha256 || sha256(*bytes) != *exe.sha256) {
    return R::fail("VantriSupport.exe cambió después de desempacarlo; no se instalará nada");
  }
  return R::ok(std::move(*bytes));
}

// Writes the executable as a new file at its path; the failure's text, empty on success.
std::string write_new_exe(const fs::path& path, std::string_view bytes) {
  Result<NewFile> file = NewFile::create(path);
  if (!file) return file.error;
  IoStatus s = file.value->write(bytes);
  if (s.ok()) s = file.value->close();
  return s.ok() ? std::string() : s.text();
}

// Puts the previous executable back under its own name; both steps' failures are ignored.
void put_back(const fs::path& exe, const fs::path& aside) {
  remove_file(exe);
  replace_file(aside, exe);
}

// Removes the unpacked package. Nothing is removed through a link on the way to it, and a link
// inside it goes as itself (remove_tree never follows one, where std::filesystem::remove_all
// of mingw-w64 goes into junctions).
void remove_package_folder(const UpdateState& state, const fs::path& folder) {
  if (link_on_the_way(state.data_folder.parent_path(), folder)) return;
  (void)remove_tree(folder);
}

void write_install_result(UpdateState& state, const std::string& version) {
  const fs::path folder = state.update_folder();
  if (link_on_the_way(state.data_folder.parent_path(), folder / "resultado.json")) return;
  create_folders(folder);
  Json result = Json::object();
  result["ok"] = true;
  result["version"] = version;
  result["from"] = state.current_version;
  write_file_no_follow(folder / "resultado.json", dump_json(result));
}

}  // namespace

fs::path aside_path(const fs::path& exe) {
  fs::path aside = exe;
  aside.replace_extension("old.exe");
  return aside;
}

std::string install_new_exe(UpdateState& state, const NewExecutable& exe) {
  const Result<std::string> bytes = checked_new_exe(exe);
  if (!bytes) return bytes.error;
  const fs::path running = state.hooks.running_exe ? state.hooks.running_exe() : fs::path();
  if (running.empty()) return IoStatus::from_code(FILE_NOT_FOUND).text();
  const fs::path aside = aside_path(running);
  remove_file(aside);

  if (IoStatus s = replace_file(running, aside); !s.ok()) return "no se pudo apartar el .exe actual: " + s.text();
  if (const std::string failure = write_new_exe(running, *bytes.value); !failure.empty()) {
    put_back(running, aside);
    return "no se pudo copiar el .exe nuevo (se dejó el de antes): " + failure;
  }
  remove_package_folder(state, exe.package_folder);

  const std::vector<std::string> args = {"--no-elevate", "--after-update", std::to_string(current_process_id())};
  if (IoStatus s = state.hooks.start_program(running, args); !s.ok()) {
    put_back(running, aside);
    return "no se pudo abrir la versión nueva (se dejó la de antes): " + s.text();
  }
  write_install_result(state, exe.version);
  log_line("[ACTUALIZAR] .exe reemplazado: v" + state.current_version + " → v" + exe.version);
  return {};
}
