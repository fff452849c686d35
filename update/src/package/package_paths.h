// Which entries of an update package are installed, and where. Files lie under the top folder
// "VantriSupport/"; its "tools" and "data" folders are never installed; any name that could
// land outside the destination folder, or that Windows would turn into another path, refuses
// the whole package.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "sys/file_io.h"

inline constexpr std::string_view PACKAGE_TOP_FOLDER = "VantriSupport";

enum class PackageNameVerdict { skip, select, refuse };

struct PackageName {
  PackageNameVerdict verdict = PackageNameVerdict::skip;
  std::vector<std::string> parts;  // the path below the top folder, when selected
};

// The verdict for one entry name (slashes as separators).
PackageName classify_package_name(std::string_view name);

// True when the path component is one Windows would read as something else: empty, "." or
// "..", ending in a dot or a space, holding a control character, ':' or one of <>"|?*, or
// naming a device (CON, PRN, AUX, NUL, COM1-9, LPT1-9, with any extension).
bool is_unsafe_path_part(std::string_view part);

// True when `target`, taken lexically, lies strictly inside `folder`.
bool path_inside(const fs::path& folder, const fs::path& target);
