// vts-dialog.exe [--wait-ms N] [--answer ok|yes|no] FOLDER
//
// Finds a message box (a top-level dialog window, class "#32770") shown by a program that runs
// from FOLDER, prints its caption and text as one JSON line, and presses its OK button (or the
// button --answer names). Several tests may show boxes at once; the folder tells this test's
// program apart. Exit code 0 when a box was found and closed, 1 when none appeared within the
// wait (default 20 s), 3 when it would not close.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

namespace {

struct Search {
  std::wstring folder;  // lower case
  HWND found = nullptr;
};

std::wstring lower(std::wstring text) {
  CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

std::wstring window_text(HWND window) {
  wchar_t text[4096];
  const int n = GetWindowTextW(window, text, 4096);
  return std::wstring(text, n > 0 ? n : 0);
}

std::wstring class_name(HWND window) {
  wchar_t name[64];
  const int n = GetClassNameW(window, name, 64);
  return std::wstring(name, n > 0 ? n : 0);
}

std::wstring process_image(HWND window) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!process) return L"";
  wchar_t path[MAX_PATH * 4];
  DWORD size = MAX_PATH * 4;
  const bool ok = QueryFullProcessImageNameW(process, 0, path, &size) != 0;
  CloseHandle(process);
  return ok ? std::wstring(path, size) : L"";
}

BOOL CALLBACK match_box(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  if (class_name(window) != L"#32770" || !IsWindowVisible(window)) return TRUE;
  if (lower(process_image(window)).rfind(search->folder, 0) != 0) return TRUE;
  search->found = window;
  return FALSE;
}

// The box's message: the longest text of its static controls (the other one holds the icon).
BOOL CALLBACK longest_static(HWND child, LPARAM param) {
  auto* text = reinterpret_cast<std::wstring*>(param);
  if (lower(class_name(child)) != L"static") return TRUE;
  const std::wstring t = window_text(child);
  if (t.size() > text->size()) *text = t;
  return TRUE;
}

std::string utf8(const std::wstring& text) {
  if (text.empty()) return "";
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                    nullptr, 0, nullptr, nullptr);
  std::string out(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  DWORD wait_ms = 20000;
  WPARAM button = IDOK;
  Search search;
  for (int i = 1; i < argc; ++i) {
    const std::wstring a = argv[i];
    if (a == L"--wait-ms" && i + 1 < argc) {
      wait_ms = static_cast<DWORD>(_wtoi(argv[++i]));
    } else if (a == L"--answer" && i + 1 < argc) {
      const std::wstring answer = argv[++i];
      button = answer == L"yes" ? IDYES : answer == L"no" ? IDNO : IDOK;
    } else {
      search.folder = lower(a);
    }
  }
  if (search.folder.empty()) {
    fwprintf(stderr, L"usage: vts-dialog [--wait-ms N] [--answer ok|yes|no] FOLDER\n");
    return 2;
  }
  const ULONGLONG end = GetTickCount64() + wait_ms;
  while (!search.found) {
    EnumWindows(match_box, reinterpret_cast<LPARAM>(&search));
    if (search.found) break;
    if (GetTickCount64() > end) return 1;
    Sleep(100);
  }
  std::wstring text;
  EnumChildWindows(search.found, longest_static, reinterpret_cast<LPARAM>(&text));
  const nlohmann::json line = {{"caption", utf8(window_text(search.found))}, {"text", utf8(text)}};
  std::printf("%s\n", line.dump().c_str());
  std::fflush(stdout);
  // Pressed until the box is gone: a box found while it is still being set up may miss the
  // first press. stderr says when it would not close, for a test that fails on it.
  for (int attempt = 0; attempt < 100 && IsWindow(search.found); ++attempt) {
    PostMessageW(search.found, WM_COMMAND, button, 0);
    Sleep(100);
  }
  if (IsWindow(search.found)) {
    fwprintf(stderr, L"vts-dialog: the box did not close after 100 presses (visible %d)\n",
             IsWindowVisible(search.found) ? 1 : 0);
    return 3;
  }
  return 0;
}
