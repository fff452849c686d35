// Putting the unpacked new executable in place of the running one, and starting it.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sha/sha256.h"
#include "sys/file_io.h"
#include "sys/result.h"
#include "update/update_state.h"

struct NewExecutable {
  fs::path package_folder;  // the unpacked package ("nuevo")
  std::optional<Sha256Digest> sha256;  // of VantriSupport.exe as it was unpacked
  std::string version;      // the new version
};

// Checks the unpacked VantriSupport.exe again, from a handle that lets nobody change it, against
// the digest taken when it was unpacked; moves the running executable aside (VantriSupport.old.exe),
// writes the checked bytes in its place, removes the package folder, starts the new executable
// with "--no-elevate --after-update <this process>", and writes resultado.json. A failure after
// the move puts the previous executable back before it is reported. Success gives an empty text.
std::string install_new_exe(UpdateState& state, const NewExecutable& exe);

// The running executable's path with its extension replaced by "old.exe".
fs::path aside_path(const fs::path& exe);
