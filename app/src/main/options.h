// The command line: option tests and the choice of the program's mode.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "install/install_args.h"

using Args = std::vector<std::string>;

// True when some argument equals the option exactly (case-sensitive, whole argument).
bool has_option(const Args& args, std::string_view option);

// The argument after the first one equal to the option, taken unchanged; nothing when the
// option is absent or last.
std::optional<std::string> option_value(const Args& args, std::string_view option);

// An optional single "+" then decimal digits, fitting in 32 bits; anything else is invalid.
std::optional<std::uint32_t> parse_pid_text(std::string_view text);

enum class Mode { ApplyUpdate, PrintVersion, Uninstall, NormalStart };

struct ModeChoice {
  Mode mode = Mode::NormalStart;
  ApplyUpdateArgs update;                 // filled for Mode::ApplyUpdate
  std::optional<std::uint32_t> wait_pid;  // "--after-update" with a valid process ID
};

// The mode dispatch: installer mode when "--apply-update" has at least two arguments after it,
// else version print, else uninstall or the normal start (both after the optional wait).
ModeChoice choose_mode(const Args& args);
