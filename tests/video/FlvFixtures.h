#pragma once
// Small FLV files for the tests: flat grey H.263 pictures (a key frame every few
// frames), optional 16-bit PCM sound and an onMetaData tag, written with FlvWriter.

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/video/Amf0.h"
#include "engine/video/FlvReader.h"
#include "tests/video/EncodedVideo.h"

namespace plavex::engine::video::test {

// Flat grey of picture i: multiples of 8 survive H.263 intra coding exactly.
inline std::uint8_t flvLumaOf(int frame) { return static_cast<std::uint8_t>(48 + 16 * (frame % 10)); }

struct FlvOptions {
  int frames = 10;
  int frameMs = 100;    // time between pictures
  int keyInterval = 4;
  int size = 32;        // pictures are size x size
  bool sound = false;   // 11 kHz mono 16-bit PCM, one tag per picture
  bool metadata = true;
};

inline AmfValue flvMetadata(const FlvOptions& o) {
  AmfValue meta;
  meta.type = AmfValue::Type::EcmaArray;
  meta.members = {{"duration", AmfValue::ofNumber(o.frames * o.frameMs / 1000.0)},
                  {"width", AmfValue::ofNumber(o.size)},
                  {"height", AmfValue::ofNumber(o.size)},
                  {"framerate", AmfValue::ofNumber(1000.0 / o.frameMs)}};
  return meta;
}

inline std::vector<std::uint8_t> makeFlv(const FlvOptions& o = {}) {
  FlvWriter writer(o.sound, true);
  if (o.metadata) {
    std::vector<std::uint8_t> body;
    writeAmf0(AmfValue::ofString("onMetaData"), body);
    writeAmf0(flvMetadata(o), body);
    writer.add(FlvTagType::ScriptData, 0, body);
  }
  std::vector<YuvImage> pictures;
  for (int i = 0; i < o.frames; ++i) pictures.emplace_back(o.size, o.size, flvLumaOf(i));
  auto encoded = encodeH263(pictures, {.keyInterval = o.keyInterval, .quantizer = 2});
  for (int i = 0; i < o.frames; ++i) {
    const auto t = static_cast<std::uint32_t>(i * o.frameMs);
    if (o.sound) {
      // A 441 Hz tone at 11025 Hz: codec 3 (PCM little-endian), rate 1, 16-bit, mono.
      std::vector<std::uint8_t> audio{static_cast<std::uint8_t>(3 << 4 | 1 << 2 | 2)};
      const int samples = 11025 * o.frameMs / 1000;
      for (int s = 0; s < samples; ++s) {
        const auto v = static_cast<std::int16_t>(8000 * std::sin(2 * 3.14159265358979 * 441 * (i * samples + s) / 11025.0));
        audio.push_back(static_cast<std::uint8_t>(v & 0xFF));
        audio.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
      }
      writer.add(FlvTagType::Audio, t, audio);
    }
    const bool key = i % o.keyInterval == 0;
    std::vector<std::uint8_t> body{static_cast<std::uint8_t>((key ? 1 : 2) << 4 | 2)};
    body.insert(body.end(), encoded[static_cast<std::size_t>(i)].begin(), encoded[static_cast<std::size_t>(i)].end());
    writer.add(FlvTagType::Video, t, body);
  }
  return writer.bytes();
}

}  // namespace plavex::engine::video::test
