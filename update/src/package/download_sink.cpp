#include "package/download_sink.h"

#include <algorithm>

bool write_download_chunk(DownloadSink& sink, std::string_view piece) {
  if (IoStatus s = sink.file->write(piece); !s.ok()) {
    sink.error = s.text();
    return false;
  }
  sha256_update(sink.hasher, piece);
  sink.done += piece.size();
  if (sink.total != 0 && sink.progress) {
    sink.progress(static_cast<std::uint32_t>(std::min<std::uint64_t>(sink.done * 100 / sink.total, 99)));
  }
  return true;
}
