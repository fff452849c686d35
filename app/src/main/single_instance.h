// One copy of the program per PC. A start reads instancia.json, which the running copy wrote
// with its port, process ID and version, and asks that port whether the program answers there;
// when it does, the running copy is asked to show its window and this start ends.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "main/options.h"
#include "sys/json.h"

// True when the instance file's "pid" is a non-negative whole number equal to pid: the file
// is this process's own, and it may remove it at exit.
bool instance_file_names(const std::optional<Json>& file, std::uint32_t pid);

// Deletes the data folder's instancia.json when it names process `pid` (failure ignored): a file
// written since by a newer copy stays.
void remove_instance_file_of(std::uint32_t pid);

// What the check does outside itself; the program fills them with the real ones.
struct RunningCopyCalls {
  // GET of a path on 127.0.0.1:port (local_http_get); nothing when no request could be made.
  std::function<std::optional<std::string>(std::uint16_t port, std::string_view path)> http_get;
  // Tells the user something and waits until they have read it (a message box).
  std::function<void(const std::string& text)> tell_user;
  // Opens the app window on the running copy's page address, from this process.
  std::function<void(const std::string& url)> open_page;
};

// The notice shown when the running copy is of another version.
std::string other_version_notice(std::string_view running, std::string_view mine);

// The check, given the instance file as read (nothing when missing or not JSON). True when a
// running copy answered and was handed the start, so this process must end; false when the
// start goes on. A start by the logon task ("--startup") hands over without a word: no notice,
// no window.
bool hand_over_to_running_copy(const Args& args, const std::optional<Json>& instance,
                               const RunningCopyCalls& calls);

// The start-up step: ends this process (exit code 0) when a running copy took the start over.
// Windows only.
void check_single_instance(const Args& args);
