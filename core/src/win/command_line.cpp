/*
 * Reads another process's command line and converts it from wide text. The system's query is tried
 * first, through a callable that lets the buffer handling run without a real process. When the
 * system does not know that query, the text is copied out of the process's memory instead.
 */
#include "command_line.h"

#include <winternl.h>

#include <vector>

#include "sys/wide.h"

namespace {

constexpr ULONG FIRST_BUFFER_BYTES = 8192;
constexpr PROCESSINFOCLASS PROCESS_COMMAND_LINE_INFORMATION = static_cast<PROCESSINFOCLASS>(60);
constexpr LONG STATUS_INVALID_INFO_CLASS_CODE = static_cast<LONG>(0xC0000003);

// Owns a process handle and closes it on every return path. Copying is deleted because two owners
// would close the same handle twice; a null handle is skipped.
struct Handle {
  HANDLE h;
  explicit Handle(HANDLE handle) : h(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (h) CloseHandle(h);
  }
};

std::optional<std::wstring> counted_text(const std::vector<unsigned char>& buffer) {
  UNICODE_STRING s;
  memcpy(&s, buffer.data(), sizeof s);
  if (!s.Buffer || s.Length == 0) return std::nullopt;
  // The text follows the counted string inside the same buffer; its pointer says where.
  const auto* begin = reinterpret_cast<const unsigned char*>(s.Buffer);
  // The pointer and length come from the answer, so the whole text has to lie inside the buffer
  // before it is read.
  if (begin < buffer.data() || begin + s.Length > buffer.data() + buffer.size()) return std::nullopt;
  return std::wstring(reinterpret_cast<const wchar_t*>(begin), s.Length / sizeof(wchar_t));
}

// Where the system does not answer the command-line query (older systems, Wine), the text is
// read from the process's own memory: its PEB names its parameters, which hold the command
// line as a counted string.
std::optional<std::wstring> command_line_from_peb(std::uint32_t pid) {
  Handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_VM_READ, FALSE, pid));
  if (!process.h) return std::nullopt;
  PROCESS_BASIC_INFORMATION basic{};
  if (NtQueryInformationProcess(process.h, ProcessBasicInformation, &basic, sizeof basic, nullptr) != 0 ||
      !basic.PebBaseAddress) {
    return std::nullopt;
  }
  PEB peb{};
  RTL_USER_PROCESS_PARAMETERS params{};
  // These pointers are addresses in the other process and cannot be followed here: each structure
  // is copied over before its pointer leads to the next.
  if (!ReadProcessMemory(process.h, basic.PebBaseAddress, &peb, sizeof peb, nullptr) ||
      !peb.ProcessParameters ||
      !ReadProcessMemory(process.h, peb.ProcessParameters, &params, sizeof params, nullptr)) {
    return std::nullopt;
  }
  const UNICODE_STRING& line = params.CommandLine;
  if (!line.Buffer || line.Length == 0) return std::nullopt;
  // Length counts bytes, not characters: 20 bytes make 10 wide characters.
  std::wstring text(line.Length / sizeof(wchar_t), L'\0');
  SIZE_T got = 0;
  if (!ReadProcessMemory(process.h, line.Buffer, text.data(), text.size() * sizeof(wchar_t), &got) ||
      got != text.size() * sizeof(wchar_t)) {
    return std::nullopt;
  }
  return text;
}

}  // namespace

std::optional<std::wstring> query_command_line(const CommandLineQuery& query) {
  std::vector<unsigned char> buffer(FIRST_BUFFER_BYTES, 0);
  ULONG needed = 0;
  if (query(buffer.data(), FIRST_BUFFER_BYTES, &needed) != 0) {
    // A needed size that already fitted means the call failed for another reason, so a larger
    // buffer would not help.
    if (needed <= FIRST_BUFFER_BYTES) return std::nullopt;
    buffer.assign(needed, 0);
    if (query(buffer.data(), needed, &needed) != 0) return std::nullopt;
  }
  if (buffer.size() < sizeof(UNICODE_STRING)) return std::nullopt;
  return counted_text(buffer);
}

std::optional<std::string> process_command_line(std::uint32_t pid) {
  LONG status = 0;
  std::optional<std::wstring> line;
  {
    Handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!process.h) return std::nullopt;
    line = query_command_line([&](void* buffer, ULONG size, ULONG* needed) {
      status = NtQueryInformationProcess(process.h, PROCESS_COMMAND_LINE_INFORMATION, buffer, size, needed);
      return status;
    });
  }
  // The status of the last query call decides: only an unknown query leads to the memory read,
  // while a refusal or an empty line ends with nothing. The fallback opens the process again
  // because it needs the right to read its memory.
  if (!line && status == STATUS_INVALID_INFO_CLASS_CODE) line = command_line_from_peb(pid);
  if (!line) return std::nullopt;
  return from_wide(*line);
}
