// The PC's sound as it plays, for the page's GET /api/audio.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "http/request.h"  // ByteSource

struct PcAudioStart {
  std::uint32_t rate = 0;              // the device's sample rate, on success
  std::unique_ptr<ByteSource> stream;  // 16-bit stereo PCM until the capture ends
  std::string error;                   // set on failure
};

PcAudioStart start_pc_audio();
