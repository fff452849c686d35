/*
 * Turns the argument list into a run mode by searching for whole arguments. choose_mode tries the
 * installer form first, then the version print, and only after those reads the wait ID and decides
 * between uninstall and normal start. Arguments are not used up by a match, so one text can be the
 * value of an option and an option itself.
 */
#include "options.h"

#include <algorithm>

bool has_option(const Args& args, std::string_view option) {
  return std::find(args.begin(), args.end(), option) != args.end();
}

std::optional<std::string> option_value(const Args& args, std::string_view option) {
  const auto it = std::find(args.begin(), args.end(), option);
  if (it == args.end() || it + 1 == args.end()) return std::nullopt;
  return *(it + 1);
}

std::optional<std::uint32_t> parse_pid_text(std::string_view text) {
  // Only one plus is dropped, so "++5" fails in the loop at its second plus.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Testing after each digit keeps the value within 32 bits before the next multiplication, so
    // the 64-bit sum can't overflow. A row of twenty nines stops at the tenth digit, where
    // 9999999999 exceeds 4294967295.
    if (value > 0xFFFFFFFFull) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

namespace {

// The installer's arguments when "--apply-update" is followed by at least two arguments.
std::optional<ApplyUpdateArgs> installer_args(const Args& args) {
  const auto it = std::find(args.begin(), args.end(), "--apply-update");
  // The distance counts the option itself, so 3 means the option and two arguments after it.
  if (it == args.end() || args.end() - it < 3) return std::nullopt;
  ApplyUpdateArgs a;
  a.package = *(it + 1);
  a.install_dir = *(it + 2);
  a.version = option_value(args, "--version").value_or("");
  a.from_version = option_value(args, "--from-version").value_or("");
  // The third argument is the process ID whatever it looks like; unreadable means none.
  if (args.end() - it >= 4) a.pid = parse_pid_text(*(it + 3)).value_or(0);
  a.quiet = has_option(args, "--quiet");
  a.no_relaunch = has_option(args, "--no-relaunch");
  return a;
}

}  // namespace

ModeChoice choose_mode(const Args& args) {
  ModeChoice choice;
  if (auto update = installer_args(args)) {
    choice.mode = Mode::ApplyUpdate;
    choice.update = std::move(*update);
    return choice;
  }
  // An installer command may carry "--version" with a value, so this test has to come after the
  // installer form.
  if (has_option(args, "--version")) {
    choice.mode = Mode::PrintVersion;
    return choice;
  }
  if (const auto pid_text = option_value(args, "--after-update")) {
    choice.wait_pid = parse_pid_text(*pid_text);
  }
  choice.mode = has_option(args, "--uninstall") ? Mode::Uninstall : Mode::NormalStart;
  return choice;
}
