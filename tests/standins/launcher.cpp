// vts-launch.exe [--env NAME=VALUE]... [--cwd FOLDER] -- PROGRAM [ARGS...]
//
// Wine replaces LOCALAPPDATA, TEMP, TMP and COMPUTERNAME with its own values whatever Linux
// sets, so tests start the program under test through this launcher, which sets them from the
// Windows side. Standard handles pass through; the exit code is the program's.
#include <windows.h>
#include <shellapi.h>

#include <string>

namespace {

std::wstring quote(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  size_t slashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++slashes;
      continue;
    }
    out.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
    slashes = 0;
    out += c;
  }
  out.append(slashes * 2, L'\\');
  return out + L"\"";
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::wstring cwd;
  int i = 1;
  for (; i < argc; ++i) {
    const std::wstring a = argv[i];
    if (a == L"--") {
      ++i;
      break;
    }
    if (a == L"--env" && i + 1 < argc) {
      const std::wstring kv = argv[++i];
      const size_t eq = kv.find(L'=');
      if (eq == std::wstring::npos) continue;
      const std::wstring value = kv.substr(eq + 1);
      // NAME= removes the variable.
      SetEnvironmentVariableW(kv.substr(0, eq).c_str(), value.empty() ? nullptr : value.c_str());
    } else if (a == L"--cwd" && i + 1 < argc) {
      cwd = argv[++i];
    }
  }
  if (i >= argc) {
    fwprintf(stderr, L"usage: vts-launch [--env NAME=VALUE]... [--cwd DIR] -- PROGRAM [ARGS...]\n");
    return 125;
  }
  std::wstring command_line;
  for (int k = i; k < argc; ++k) command_line += (k > i ? L" " : L"") + quote(argv[k]);

  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(argv[i], command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                      cwd.empty() ? nullptr : cwd.c_str(), &si, &pi)) {
    fwprintf(stderr, L"vts-launch: cannot start %ls (error %lu)\n", argv[i], GetLastError());
    return 126;
  }
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  return static_cast<int>(code);
}
