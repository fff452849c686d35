// Turning the frames of the sound device's mix format into the stream's 16-bit stereo PCM.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The device's shared mix format, as far as the conversion needs it.
struct MixFormat {
  std::uint32_t rate = 0;      // frames per second
  std::uint16_t channels = 1;  // never 0
  std::uint16_t bits = 0;      // bits per sample: 16 (integer) and 32 (float) are read
};

// One captured packet: `frames` frames of `format` at `data`.
struct CapturedPacket {
  const std::uint8_t* data = nullptr;
  std::uint32_t frames = 0;
  bool silent = false;  // the device marked the packet as silence
};

// Bytes per output frame: two 16-bit samples.
constexpr std::size_t PCM_FRAME_BYTES = 4;

// Appends the packet's frames to `out` as signed 16-bit little-endian left and right samples:
// the first two channels (mono: the one channel on both sides), the rest dropped; 16-bit
// integers divided by 32768, 32-bit floats as they are, any other depth as 0; each value kept
// within -1..1, multiplied by 32767 and truncated toward zero (NaN gives 0). A silent packet, or
// one without data, gives zeros.
void append_pcm_frames(std::string& out, const CapturedPacket& packet, const MixFormat& format);
