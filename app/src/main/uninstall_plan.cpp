#include "main/uninstall_plan.h"

#include <algorithm>

#include "sys/folder_tree.h"
#include "sys/text.h"

namespace {

bool is_there(const fs::path& path) { return entry_kind(path).has_value(); }

// A relative name with "\" between its parts, as a path of this system.
fs::path relative(std::string_view name) {
  fs::path out;
  std::size_t start = 0;
  while (start <= name.size()) {
    const std::size_t end = std::min(name.find('\\', start), name.size());
    out /= path_from_utf8(name.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

bool named_like_the_program(const fs::path& folder) {
  return ascii_lower(path_to_utf8(folder.filename())) == "vantrisupport";
}

bool same_folder(const fs::path& a, const fs::path& b) {
  return path_is_or_inside(a, b) && path_is_or_inside(b, a);
}

void add_once(std::vector<fs::path>& list, const fs::path& path) {
  if (std::none_of(list.begin(), list.end(), [&](const fs::path& p) { return same_folder(p, path); })) {
    list.push_back(path);
  }
}

// A data folder: whole when all of it is the program's, else the program's entries one by one
// and the folder only if it ends up empty.
void add_data_folder(const fs::path& folder, UninstallPlan& plan) {
  const Result<std::vector<FolderEntry>> entries = list_folder(folder);
  if (!entries) return;
  const bool all_ours = std::all_of(entries.value->begin(), entries.value->end(), [](const FolderEntry& e) {
    return is_program_data_name(path_to_utf8(e.name));
  });
  if (all_ours) {
    add_once(plan.trees, folder);
    return;
  }
  for (const FolderEntry& entry : *entries.value) {
    if (!is_program_data_name(path_to_utf8(entry.name))) continue;
    if (entry.kind == EntryKind::folder || entry.kind == EntryKind::link) {
      add_once(plan.trees, folder / entry.name);
    } else {
      plan.files.push_back(folder / entry.name);
    }
  }
  add_once(plan.empty_folders, folder);
}

void add_program_folder(const fs::path& folder, UninstallPlan& plan) {
  const bool full = named_like_the_program(folder);
  if (full) {
    for (std::string_view name : UNINSTALL_FILES_FULL) {
      if (is_there(folder / relative(name))) plan.files.push_back(folder / relative(name));
    }
  } else {
    for (std::string_view name : UNINSTALL_FILES_SHORT) {
      if (is_there(folder / relative(name))) plan.files.push_back(folder / relative(name));
    }
  }
  const fs::path data = folder / "data";
  if (is_there(data / "vantrisupport.ini") || (full && is_there(data / "identidad.json"))) add_data_folder(data, plan);
  if (full) {
    plan.empty_folders.push_back(folder / "manual");
    plan.empty_folders.push_back(folder / "scripts");
    plan.empty_folders.push_back(folder);
  }
}

// A path as the script writes it: no double quote can end its quotes early, and "%" is
// doubled so that cmd never expands part of it as a variable.
std::string script_path(const fs::path& path) {
  std::string text = path_to_utf8(path);
  std::erase(text, '"');
  return replace_all(text, "%", "%%");
}

// A path between double quotes. (Built in steps: "\"" + text + "\"" trips a false -Wrestrict
// warning of GCC 12.)
std::string quoted(const fs::path& path) {
  std::string out = "\"";
  out += script_path(path);
  out += '"';
  return out;
}


void add_deletions(const UninstallPlan& plan, const ScriptTools& tools, std::vector<std::string>& lines) {
  for (const fs::path& p : plan.files) lines.push_back("del /f /q " + quoted(p) + " >nul 2>&1");
  for (const fs::path& p : plan.trees) lines.push_back("rmdir /s /q " + quoted(p) + " >nul 2>&1");
  for (const fs::path& p : plan.empty_folders) lines.push_back("rmdir " + quoted(p) + " >nul 2>&1");
  lines.push_back(quoted(tools.ping) + " -n 3 127.0.0.1 >nul");
}

// Started from the script's last line: a minimised cmd that removes the script's own folder
// once the script's cmd has let go of it. Its "&" and ">" are escaped, so they reach that cmd
// rather than the script's; its command begins with "cd", since a command that began with a
// quote would lose its first and last quote to cmd's "/c".
std::string folder_removal(const fs::path& folder, const ScriptTools& tools) {
  return "start \"\" /min " + quoted(tools.cmd) + " /c cd /d \"%TEMP%\" ^& " + quoted(tools.ping) +
         " -n 3 127.0.0.1 ^>nul ^& rmdir " + quoted(folder);
}

bool is_digits(std::string_view text) {
  return !text.empty() && all_ascii_digits(text);
}

std::string_view trimmed(std::string_view text) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

bool is_program_data_name(std::string_view name) {
  static constexpr std::string_view FILES[] = {
      "identidad.json", "identidad.tmp",   "vantrisupport.ini", "vantrisupport.ini.tmp",
      "recientes.json", "recientes.tmp",   "sesiones.jsonl",    "vantrisupport.log",
      "vantrisupport.anterior.log",        "instancia.json",    "instancia.tmp",
      "resolucion.json", "resolucion.tmp", "vantrisupport.ico",
  };
  // Browser profiles (the app window's for each browser, the capture window's) and the
  // updater's work folder.
  static constexpr std::string_view FOLDERS[] = {
      "ventana", "ventana_chrome", "ventana_brave", "ventana_vivaldi", "ventana_opera", "captura", "actualizacion",
  };
  const std::string lower = ascii_lower(name);
  for (std::string_view own : FILES) {
    if (lower == own) return true;
  }
  for (std::string_view own : FOLDERS) {
    if (lower == own) return true;
  }
  // A damaged identity set aside: identidad.ilegible.json, identidad.ilegible.2.json, ...
  const std::string_view set_aside = "identidad.ilegible.";
  if (lower.rfind(set_aside, 0) != 0 || lower.size() < set_aside.size() + 4 ||
      lower.compare(lower.size() - 4, 4, "json") != 0) {
    return false;
  }
  const std::string middle = lower.substr(set_aside.size(), lower.size() - set_aside.size() - 4);
  return middle.empty() || (middle.back() == '.' && is_digits(std::string_view(middle).substr(0, middle.size() - 1)));
}

UninstallPlan plan_uninstall(const UninstallPlaces& places) {
  UninstallPlan plan;
  if (places.exe_folder) plan.program_folders.push_back(*places.exe_folder);
  const fs::path& fixed = places.fixed_install_folder;
  if (!fixed.empty() && (is_there(fixed / "VantriSupport.exe") || is_there(fixed / "data"))) {
    add_once(plan.program_folders, fixed);
  }

  if (places.local_app_data) {
    const fs::path root = *places.local_app_data / "VantriSupport";
    if (is_there(root)) plan.trees.push_back(root);
  } else if (is_there(places.data_dir)) {
    add_data_folder(places.data_dir, plan);
  }

  for (const fs::path& folder : plan.program_folders) add_program_folder(folder, plan);
  return plan;
}

std::string cleanup_script(const UninstallPlan& plan, std::uint32_t pid, const ScriptTools& tools,
                           const std::optional<fs::path>& own_folder) {
  const std::string id = std::to_string(pid);
  std::vector<std::string> lines = {
      "@echo off",
      quoted(tools.chcp) + " 65001 >nul",
      "cd /d \"%TEMP%\"",
      "set n=0",
      ":w",
      quoted(tools.tasklist) + " /FI \"PID eq " + id + "\" /NH 2>nul | " + quoted(tools.find) +
          " /I \"VantriSupport\" >nul || goto go",
      "set /a n+=1",
      "if %n% GEQ 60 goto go",
      quoted(tools.ping) + " -n 2 127.0.0.1 >nul",
      "goto w",
      ":go",
      quoted(tools.ping) + " -n 2 127.0.0.1 >nul",
  };
  add_deletions(plan, tools, lines);
  add_deletions(plan, tools, lines);
  if (own_folder) {
    lines.push_back("del \"%~f0\" & " + folder_removal(*own_folder, tools));
  } else {
    lines.push_back("del \"%~f0\"");
  }
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string cleanup_script_name(std::uint32_t pid) {
  return "vantrisupport_desinstalar_" + std::to_string(pid) + ".cmd";
}

std::string uninstall_report(std::string_view task, std::string_view shortcuts, const UninstallPlan& plan,
                             bool script_written) {
  std::string line = "tarea de inicio: " + std::string(task) + " · accesos directos quitados: " +
                     std::string(shortcuts) + " · archivos: " + std::to_string(plan.files.size()) +
                     " · carpetas: " + std::to_string(plan.trees.size());
  if (!script_written) line += " · no se pudo preparar el borrado final";
  return line;
}

std::string uninstall_quiet_output(const std::string& report, const UninstallPlan& plan) {
  std::string out = report + "\n";
  for (const fs::path& p : plan.files) out += "borrar archivo: " + path_to_utf8(p) + "\n";
  for (const fs::path& p : plan.trees) out += "borrar carpeta: " + path_to_utf8(p) + "\n";
  for (const fs::path& p : plan.empty_folders) out += "quitar si queda vacía: " + path_to_utf8(p) + "\n";
  return out;
}

std::string shortcut_count_text(std::int32_t exit_code, std::string_view output) {
  const std::string_view count = trimmed(output);
  if (exit_code == -1 || !is_digits(count)) return "0";
  return std::string(count);
}
