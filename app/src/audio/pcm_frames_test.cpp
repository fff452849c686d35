/*
 * Checks append_pcm_frames against a table of packets, each packed into raw device bytes,
 * converted, and decoded back into integers for comparison with hand-worked values. The decoder
 * pairs bytes by itself, so a separate test compares the output bytes literally and pins their
 * order.
 */
#include "audio/pcm_frames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Bytes are laid out in the host's own order, which is also how read_sample copies them back.
std::vector<std::uint8_t> int16_samples(std::initializer_list<std::int16_t> samples) {
  std::vector<std::uint8_t> bytes(samples.size() * 2);
  std::memcpy(bytes.data(), std::data(samples), bytes.size());
  return bytes;
}

std::vector<std::uint8_t> float_samples(std::initializer_list<float> samples) {
  std::vector<std::uint8_t> bytes(samples.size() * 4);
  std::memcpy(bytes.data(), std::data(samples), bytes.size());
  return bytes;
}

// The stream's samples, left and right alternating, read back from its little-endian bytes.
std::vector<int> pcm_samples(const std::string& bytes) {
  std::vector<int> out;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto low = static_cast<std::uint8_t>(bytes[i]);
    const auto high = static_cast<std::uint8_t>(bytes[i + 1]);
    // The joined value is an int from 0 to 65535; narrowing it to signed 16 bits restores the
    // sign, so FF FF becomes -1.
    out.push_back(static_cast<std::int16_t>(static_cast<std::uint16_t>(low | high << 8)));
  }
  return out;
}

const float NaN = std::numeric_limits<float>::quiet_NaN();

struct Case {
  const char* name;
  MixFormat format;
  std::vector<std::uint8_t> data;
  std::uint32_t frames;
  bool silent;
  std::vector<int> expected;  // left, right, left, right...
};

// Expected values follow from truncation: 1000 / 32768 * 32767 is about 999.97, giving 999, and a
// sample of 1 falls just short of 1, giving 0. For floats, 0.5 * 32767 = 16383.5 gives 16383, and
// -0.25 gives -8191.
const std::vector<Case> CASES = {
    {"mono 16-bit goes to both sides, scaled by 32767/32768 and truncated",
     {48000, 1, 16}, int16_samples({1000, -1000, 1, 0}), 4, false,
     {999, 999, -999, -999, 0, 0, 0, 0}},
    {"16-bit extremes: 32767 and -32768", {48000, 2, 16}, int16_samples({32767, -32768}), 1, false,
     {32766, -32767}},
    {"six-channel float keeps the first two channels",
     {48000, 6, 32}, float_samples({0.5f, -0.25f, 0.9f, 0.9f, 0.9f, 0.9f,
                                    -0.5f, 0.25f, -0.9f, -0.9f, -0.9f, -0.9f}), 2, false,
     {16383, -8191, -16383, 8191}},
    {"float values past one are held at the edges, NaN is silence",
     {44100, 2, 32}, float_samples({1.5f, -7.0f, 1.0f, -1.0f, NaN, 0.25f}), 3, false,
     {32767, -32767, 32767, -32767, 0, 8191}},
    {"24-bit gives zeros at the device's frame count",
     {48000, 2, 24}, std::vector<std::uint8_t>(3 * 2 * 3, 0x7F), 3, false,
     {0, 0, 0, 0, 0, 0}},
    {"a silent packet gives zeros whatever its data holds",
     {48000, 2, 16}, int16_samples({12000, -12000, 12000, -12000}), 2, true, {0, 0, 0, 0}},
    {"a packet without data gives zeros", {48000, 2, 32}, {}, 2, false, {0, 0, 0, 0}},
};

TEST(PcmFrames, ConvertsTheMixFormatToSixteenBitStereo) {
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.name);
    // An empty vector may still return a non-null pointer, so null is passed explicitly to reach
    // the dataless branch.
    CapturedPacket packet{c.data.empty() ? nullptr : c.data.data(), c.frames, c.silent};
    // Text already in the output shows that the conversion appends instead of overwriting; its 4
    // bytes are counted in the size check.
    std::string out = "kept";
    append_pcm_frames(out, packet, c.format);
    ASSERT_EQ(out.size(), 4 + c.frames * PCM_FRAME_BYTES);
    EXPECT_EQ(out.substr(0, 4), "kept");
    EXPECT_EQ(pcm_samples(out.substr(4)), c.expected);
  }
}

TEST(PcmFrames, WritesLittleEndian) {
  // The second sample, -2, scales to about -1.99994 and truncates to -1, hence the FF FF.
  const auto data = int16_samples({0x1234 * 2, -2});  // 0x2468 -> 0x2467 after scaling
  std::string out;
  append_pcm_frames(out, CapturedPacket{data.data(), 1, false}, MixFormat{48000, 2, 16});
  EXPECT_EQ(out, std::string("\x67\x24\xFF\xFF", 4));
}

}  // namespace
