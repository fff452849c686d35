// The installer mode's arguments, as the command line gives them.
#pragma once
#include <cstdint>
#include <string>

struct ApplyUpdateArgs {
  std::string package;       // ZIP package, or a folder holding the new version
  std::string install_dir;   // the install folder to replace
  std::string version;       // the version being installed
  std::string from_version;  // the version being replaced
  std::uint32_t pid = 0;     // process to wait for; 0 = none
  bool quiet = false;
  bool no_relaunch = false;
};
