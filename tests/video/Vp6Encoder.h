#pragma once
// A small VP6 encoder for the video tests and the decoding benchmark (libavcodec has VP6
// decoders only). It writes the bitstream the Flash VP6 decoders read: key frames of intra
// macroblocks, inter frames of unmoved, moved (whole-pixel vectors found by a small search)
// and intra macroblocks, the boolean coder with the default probabilities (no model updates),
// and the alpha plane of codec 5 as a second frame. It does not aim at small streams; it
// keeps its own reconstruction so that inter frames do not drift.

#include <cstdint>
#include <vector>

#include "tests/video/EncodedVideo.h"

namespace plavex::engine::video::test {

struct Vp6Options {
  int keyInterval = 30;     // a key frame every that many frames
  int quantizer = 40;       // the header's quantizer index: 0 coarsest .. 63 finest
  bool loopFilter = false;  // inter frames ask for the decoder's loop filter on moved blocks
  int searchRange = 0;      // whole pixels searched around each macroblock; 0: no vectors
};

// One VideoFrame payload per picture (DefineVideoStream codec 4).
std::vector<Bytes> encodeVp6(const std::vector<YuvImage>& pictures, const Vp6Options& options = {});

// Codec 5: the colour frame behind a 24-bit offset to the alpha frame that follows it.
// `alphas` holds one width x height plane per picture.
std::vector<Bytes> encodeVp6Alpha(const std::vector<YuvImage>& pictures, const std::vector<std::vector<std::uint8_t>>& alphas,
                                  const Vp6Options& options = {});

// The quantizer index a VP6 frame (codec 4 payload) was coded with.
inline int vp6Quantizer(const Bytes& frame) { return frame.empty() ? -1 : (frame[0] >> 1) & 0x3f; }

}  // namespace plavex::engine::video::test
