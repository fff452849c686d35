/*
 * Builds the list of places to look for a browser and names the profile folder that goes with one.
 * Registry and environment come in as functions, so the order can be checked without touching the
 * machine. Nothing here tests whether a path exists.
 */
#include "browsers.h"

#include "sys/folders.h"

std::string strip_outer_double_quotes(std::string_view text) {
  while (!text.empty() && text.front() == '"') text.remove_prefix(1);
  while (!text.empty() && text.back() == '"') text.remove_suffix(1);
  return std::string(text);
}

std::vector<BrowserCandidate> browser_candidates(const RegisteredPathReader& registered,
                                                 const EnvironmentReader& environment) {
  std::vector<BrowserCandidate> out;
  for (const BrowserKind& b : BROWSERS) {
    for (const RegistryRoot root : {RegistryRoot::LocalMachine, RegistryRoot::CurrentUser}) {
      if (auto path = registered(root, b.exe)) out.push_back({strip_outer_double_quotes(*path), b.exe});
    }
    for (const std::string_view variable : BROWSER_BASE_FOLDERS) {
      const auto base = environment(variable);
      // An empty value would make a path relative to the current folder: not a place to
      // start a program from.
      if (!base || base->empty()) continue;
      std::string path = *base;
      // Avoids a doubled separator when the base folder already ends in one.
      if (path.back() != '\\' && path.back() != '/') path += '\\';
      path.append(b.folder).append("\\").append(b.exe);
      out.push_back({std::move(path), b.exe});
    }
  }
  return out;
}

fs::path browser_profile_dir(std::string_view exe) {
  if (exe == "msedge.exe") return data_dir() / "ventana";
  std::string_view stem = exe;
  // "chrome.exe" gives "ventana_chrome". The length is tested first, as a name under four
  // characters would make the substr offset wrap round and throw.
  if (stem.size() >= 4 && stem.substr(stem.size() - 4) == ".exe") stem.remove_suffix(4);
  return data_dir() / path_from_utf8("ventana_" + std::string(stem));
}
