// Times the steps of an in-app install on one package, as the install does them: reading and
// hashing the package, unpacking it, and putting the new executable in place of another
// (moved aside, the checked bytes written new). Prints one JSON line with the median
// milliseconds of each. Usage: install_steps_bench <package.zip> <work folder> [rounds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "package/extract_package.h"
#include "sha/sha256.h"
#include "sys/file_io.h"
#include "sys/json.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: install_steps_bench <package.zip> <work folder> [rounds]\n");
    return 2;
  }
  const fs::path package = path_from_utf8(argv[1]);
  const fs::path work = path_from_utf8(argv[2]);
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  std::vector<double> hash, unpack, replace;
  for (int round = 0; round < rounds; ++round) {
    auto start = Clock::now();
    const std::optional<std::string> bytes = read_file_held(package);
    if (!bytes) return 1;
    (void)sha256(*bytes);
    hash.push_back(ms_since(start));

    start = Clock::now();
    const auto files = extract_package_bytes(*bytes, work / "nuevo");
    if (!files) {
      std::fprintf(stderr, "%s\n", files.error.c_str());
      return 1;
    }
    unpack.push_back(ms_since(start));
    const Sha256Digest exe_digest = files.value->front().sha256;  // the package's first file

    const fs::path running = work / "VantriSupport.exe";
    const fs::path aside = work / "VantriSupport.old.exe";
    write_file(running, "MZ the running build");
    remove_file(aside);
    start = Clock::now();
    const std::optional<std::string> exe = read_file_held(work / "nuevo" / "VantriSupport.exe");
    if (!exe || sha256(*exe) != exe_digest || !replace_file(running, aside).ok()) return 1;
    Result<NewFile> out = NewFile::create(running);
    if (!out || !out.value->write(*exe).ok() || !out.value->close().ok()) return 1;
    replace.push_back(ms_since(start));
  }
  Json line = {{"package_bytes", fs::file_size(package)}, {"hash_ms", median(hash)},
               {"unpack_ms", median(unpack)}, {"replace_ms", median(replace)}};
  std::printf("%s\n", dump_json(line).c_str());
  return 0;
}
