// Process entry: reads the command line once and runs the mode it asks for.
#include <windows.h>
#include <shellapi.h>

#include "base/app_info.h"
#include "install/install.h"
#include "main/data_folder.h"
#include "main/modes.h"
#include "main/options.h"
#include "sys/folders.h"
#include "sys/shell.h"
#include "sys/wide.h"

namespace {

// The process command line split by the Windows rules, without the program name.
Args command_line_args() {
  Args args;
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
  // A failed split gives an empty list, which choose_mode turns into a normal start.
  if (!argv) return args;
  for (int i = 1; i < count; ++i) args.push_back(from_wide(argv[i]));
  // The array and its strings are one block that the caller must free, once the texts have been
  // converted.
  LocalFree(argv);
  return args;
}

void print_version() {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  // The handle is null when the process has no standard output; then nothing is printed.
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return;
  const std::string line = std::string("Vantri Support v") + std::string(APP_VERSION) + "\n";
  DWORD written = 0;
  WriteFile(out, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

}  // namespace

int main() {
  const Args args = command_line_args();
  const ModeChoice choice = choose_mode(args);

  // Installing an update and printing the version end the process here, before a data folder is
  // chosen.
  if (choice.mode == Mode::ApplyUpdate) {
    apply_update(choice.update);
    end_process(0);
  }
  if (choice.mode == Mode::PrintVersion) {
    print_version();
    end_process(0);
  }
  if (choice.wait_pid) wait_for_pid(*choice.wait_pid);

  const DataFolderChoice folder = choose_data_folder(get_env("LOCALAPPDATA"), exe_dir());
  // The folder and PORTABLE must be set before the normal start, which reads both for its instance
  // check, files and log line.
  if (folder.data_dir) set_data_dir(*folder.data_dir);
  PORTABLE = folder.portable;

  if (choice.mode == Mode::Uninstall) {
    run_uninstall(args);
    end_process(0);
  }
  run_normal_start(args);
}
