// The receiver of a package download: each piece is written to the ".part" file and hashed on
// the way, so the package never sits whole in memory while it arrives.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "sys/file_io.h"
#include "sha/sha256.h"

struct DownloadSink {
  NewFile* file = nullptr;
  std::string error;  // the write failure that stopped the download
  Sha256 hasher;
  std::uint64_t done = 0;   // bytes received
  std::uint64_t total = 0;  // the size the feed announced; 0 when unknown
  std::function<void(std::uint32_t pct)> progress;
};

// Writes, hashes and counts one piece, and reports done * 100 / total (at most 99) when the
// size is known. False, with the failure's text in `error`, when the write fails.
bool write_download_chunk(DownloadSink& sink, std::string_view piece);
