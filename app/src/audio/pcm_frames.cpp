/*
 * Each frame is decoded to a left and a right float, limited and rescaled, then written byte by
 * byte onto the caller's string; a silent or dataless packet skips the decoding.
 */
#include "audio/pcm_frames.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

float read_sample(const std::uint8_t* at, std::uint16_t bits) {
  if (bits == 16) {
    std::int16_t value;
    // Copied rather than cast, since a byte pointer need not be aligned for a wider type.
    std::memcpy(&value, at, sizeof value);
    return static_cast<float>(value) / 32768.0f;
  }
  if (bits == 32) {
    float value;
    std::memcpy(&value, at, sizeof value);
    return value;
  }
  return 0.0f;
}

std::int16_t to_pcm16(float value) {
  // Tested first because clamp passes NaN through, and converting NaN to an integer is undefined.
  if (std::isnan(value)) return 0;
  const float scaled = std::clamp(value, -1.0f, 1.0f) * 32767.0f;
  return static_cast<std::int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
}

void append_le16(std::string& out, std::int16_t sample) {
  const auto bits = static_cast<std::uint16_t>(sample);
  out += static_cast<char>(bits & 0xFF);
  out += static_cast<char>(bits >> 8);
}

}  // namespace

void append_pcm_frames(std::string& out, const CapturedPacket& packet, const MixFormat& format) {
  if (packet.silent || !packet.data) {
    out.append(std::size_t(packet.frames) * PCM_FRAME_BYTES, '\0');
    return;
  }
  const std::size_t channels = std::max<std::uint16_t>(format.channels, 1);
  const std::size_t sample_bytes = format.bits / 8;
  out.reserve(out.size() + std::size_t(packet.frames) * PCM_FRAME_BYTES);
  for (std::size_t i = 0; i < packet.frames; ++i) {
    // Channels are interleaved: six-channel float has a stride of 24 bytes, with right 4 bytes
    // after left.
    const std::uint8_t* frame = packet.data + i * channels * sample_bytes;
    const float left = read_sample(frame, format.bits);
    const float right = channels > 1 ? read_sample(frame + sample_bytes, format.bits) : left;
    append_le16(out, to_pcm16(left));
    append_le16(out, to_pcm16(right));
  }
}
