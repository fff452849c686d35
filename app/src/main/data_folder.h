// Where the data folder lies, and the one-time copy of an older data folder into it.
#pragma once
#include <optional>
#include <string>

#include "sys/file_io.h"

struct DataFolderChoice {
  std::optional<fs::path> data_dir;  // set when the folder lies under LOCALAPPDATA
  bool portable = false;
};

// With a LOCALAPPDATA that is not blank: <LOCALAPPDATA>\VantriSupport\data, after copying the
// identity, settings, recent peers and session history from the `data` folder beside the
// executable when only the old folder holds an identity (failures ignored, old files kept).
// Otherwise nothing is set and the data folder stays beside the executable.
DataFolderChoice choose_data_folder(const std::optional<std::string>& localappdata,
                                    const fs::path& exe_folder);
