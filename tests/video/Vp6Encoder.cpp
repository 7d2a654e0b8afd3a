/*
 * Produces VP6 frames, and VP6 frames with an alpha plane, for the tests. encode pads each picture
 * to whole 16x16 macroblocks and hands the planes to a FrameWriter. On key frames every macroblock
 * is intra; otherwise each macroblock picks no vector, a searched whole-pixel vector or intra by
 * comparing sums of differences. The macroblocks are coded through a BoolWriter with the default
 * Models, which are never updated. Each finished frame is then decoded by libavcodec's VP6 decoder
 * in Reconstruction, and those decoded planes become the reference for the next inter frame.
 * Frames therefore have to be written and decoded strictly in order.
 */
#include "tests/video/Vp6Encoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

namespace plavex::engine::video::test {

namespace {

using Prob = std::uint8_t;

// ---- Constants of the VP6 bitstream ---------------------------------------------------------

// Coefficient steps of the quantizer index (the decoder scales both by 4 for its IDCT).
constexpr std::array<std::uint8_t, 64> kAcStep = {94, 92, 90, 88, 86, 82, 78, 74, 70, 66, 62, 58, 54, 53, 52, 51,
                                                  50, 49, 48, 47, 46, 45, 44, 43, 42, 40, 39, 37, 36, 35, 34, 33,
                                                  32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17,
                                                  16, 15, 14, 13, 12, 11, 10, 9,  8,  7,  6,  5,  4,  3,  2,  1};
constexpr std::array<std::uint8_t, 64> kDcStep = {47, 47, 47, 47, 45, 43, 43, 43, 43, 43, 42, 41, 41, 40, 40, 40,
                                                  40, 35, 35, 35, 35, 33, 33, 33, 33, 32, 32, 32, 27, 27, 26, 26,
                                                  25, 25, 24, 24, 23, 23, 19, 19, 19, 19, 18, 18, 17, 16, 16, 16,
                                                  16, 16, 15, 11, 11, 11, 10, 10, 9,  8,  7,  5,  3,  3,  2,  2};

// The band of each zig-zag position in the default coding order.
constexpr std::array<std::uint8_t, 64> kDefaultBand = {0,  0,  1,  1,  1,  2,  2,  2,  2,  2,  2,  3,  3,  4,  4,  4,
                                                       5,  5,  5,  5,  6,  6,  7,  7,  7,  7,  7,  8,  8,  9,  9,  9,
                                                       9,  9,  9,  10, 10, 11, 11, 11, 11, 11, 11, 12, 12, 12, 12, 12,
                                                       12, 13, 13, 13, 13, 13, 14, 14, 14, 14, 15, 15, 15, 15, 15, 15};
// The probability group of each coding index.
constexpr std::array<std::uint8_t, 64> kCoeffGroup = {0, 0, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3,
                                                      4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5,
                                                      5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5};
// Maps a coding-order position to its raster index (row * 8 + column) in an 8x8 block, which is
// how quantize lays out levels.
constexpr std::array<std::uint8_t, 64> kZigZag = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                                  12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                                  35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                                  58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

constexpr Prob kDefaultRunModel[2][14] = {{198, 197, 196, 146, 198, 204, 169, 142, 130, 136, 149, 149, 191, 249},
                                          {135, 201, 181, 154, 98, 117, 132, 126, 146, 169, 184, 240, 246, 254}};
constexpr Prob kDefaultShortVector[2][7] = {{225, 146, 172, 147, 214, 39, 156}, {204, 170, 119, 235, 140, 230, 228}};
constexpr Prob kDefaultLongVector[2][8] = {{247, 210, 135, 68, 138, 220, 239, 246}, {244, 184, 201, 44, 173, 221, 239, 253}};
constexpr Prob kDefaultVectorIsLong[2] = {0xa2, 0xa4};
constexpr Prob kDefaultVectorSign[2] = {0x80, 0x80};

// Probabilities of the "model updated" flags, which this encoder always sends as 0.
constexpr Prob kVectorIsLongUpdate[2][2] = {{237, 246}, {231, 243}};
constexpr Prob kShortVectorUpdate[2][7] = {{253, 253, 254, 254, 254, 254, 254}, {245, 253, 254, 254, 254, 254, 254}};
constexpr Prob kLongVectorUpdate[2][8] = {{254, 254, 254, 254, 254, 250, 250, 252}, {254, 254, 254, 254, 254, 251, 251, 254}};
constexpr Prob kDcUpdate[2][11] = {{146, 255, 181, 207, 232, 243, 238, 251, 244, 250, 249},
                                   {179, 255, 214, 240, 250, 255, 244, 255, 255, 255, 255}};
constexpr Prob kRunUpdate[2][14] = {{219, 246, 238, 249, 232, 239, 249, 255, 248, 253, 239, 244, 241, 248},
                                    {198, 232, 251, 253, 219, 241, 253, 255, 248, 249, 244, 238, 251, 255}};
// [code type][plane type][group][node]; groups past the ones listed are all 255.
constexpr Prob kAcUpdate[3][2][6][11] = {
    {{{227, 246, 230, 247, 244, 255, 255, 255, 255, 255, 255},
      {255, 255, 209, 231, 231, 249, 249, 253, 255, 255, 255},
      {255, 255, 225, 242, 241, 251, 253, 255, 255, 255, 255},
      {255, 255, 241, 253, 252, 255, 255, 255, 255, 255, 255},
      {255, 255, 248, 255, 255, 255, 255, 255, 255, 255, 255},
      {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255}},
     {{240, 255, 248, 255, 255, 255, 255, 255, 255, 255, 255},
      {255, 255, 240, 253, 255, 255, 255, 255, 255, 255, 255},
      {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255},
      {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255},
      {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255},
      {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255}}},
    {{{206, 203, 227, 239, 247, 255, 253, 255, 255, 255, 255},
      {207, 199, 220, 236, 243, 252, 252, 255, 255, 255, 255},
      {212, 219, 230, 243, 244, 253, 252, 255, 255, 255, 255},
      {236, 237, 247, 252, 253, 255, 255, 255, 255, 255, 255},
      {240, 240, 248, 255, 255, 255, 255, 255, 255, 255, 255},
      {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255}},
     {{230, 233, 249, 255, 255, 255, 255, 255, 255, 255, 255},
      {238, 238, 250, 255, 255, 255, 255, 255, 255, 255, 255},
      {248, 251, 255, 255, 255, 255, 255, 255, 255, 255, 255},
      {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255},
      {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255},
      {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255}}},
    {{{225, 239, 227, 231, 244, 253, 243, 255, 255, 253, 255},
      {232, 234, 224, 228, 242, 249, 242, 252, 251, 251, 255},
      {235, 249, 238, 240, 251, 255, 249, 255, 253, 253, 255},
      {249, 253, 251, 250, 255, 255, 255, 255, 255, 255, 255},
      {251, 250, 249, 255, 255, 255, 255, 255, 255, 255, 255},
      {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255}},
     {{243, 244, 250, 250, 255, 255, 255, 255, 255, 255, 255},
      {249, 248, 250, 253, 255, 255, 255, 255, 255, 255, 255},
      {253, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255},
      {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255},
      {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255},
      {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255}}}};

// The DC context probabilities are a linear function of the DC model: {scale, offset}.
constexpr int kDcContextLinear[3][5][2] = {{{122, 133}, {0, 1}, {78, 171}, {139, 117}, {168, 79}},
                                           {{133, 51}, {0, 1}, {169, 71}, {214, 44}, {210, 38}},
                                           {{142, -16}, {0, 1}, {221, -30}, {246, -3}, {203, 17}}};

// Large coefficient categories: the smallest value of each and the probabilities of its extra bits.
constexpr int kCategoryBase[7] = {5, 7, 11, 19, 35, 67, 67 + 2048};
constexpr int kCategoryExtraBits[6] = {1, 2, 3, 4, 5, 11};
constexpr Prob kCategoryBitProb[6][11] = {{159},
                                          {145, 165},
                                          {140, 148, 173},
                                          {135, 140, 155, 176},
                                          {130, 134, 141, 157, 180},
                                          {129, 130, 133, 140, 153, 177, 196, 230, 243, 254, 254}};

// Macroblock type statistics ({same as before, other} weights) that the type probabilities come from.
constexpr std::uint8_t kDefaultMbTypeStats[3][10][2] = {
    {{69, 42}, {1, 2}, {1, 7}, {44, 42}, {6, 22}, {1, 3}, {0, 2}, {1, 5}, {0, 1}, {0, 0}},
    {{229, 8}, {1, 1}, {0, 8}, {0, 0}, {0, 0}, {1, 2}, {0, 1}, {0, 0}, {1, 1}, {0, 0}},
    {{122, 35}, {1, 1}, {1, 6}, {46, 34}, {0, 0}, {1, 2}, {0, 1}, {0, 1}, {1, 1}, {0, 0}}};

// Where the neighbours whose vectors predict a macroblock's vector are, nearest first ({dx, dy}).
constexpr int kVectorCandidates[12][2] = {{0, -1}, {-1, 0}, {-1, -1}, {1, -1}, {0, -2}, {-2, 0},
                                          {-2, -1}, {-1, -2}, {1, -2}, {2, -1}, {-2, -2}, {2, -2}};

// The values follow the leaves of the macroblock type tree in computeMbTypes and
// writeMacroblockType: type 0 is p[0], type 1 is p[1], and so on.
enum MbType : int { kInterNoVector = 0, kIntra = 1, kInterDelta = 2, kInterNearest = 3 };
enum RefFrame : int { kNone = -1, kCurrent = 0, kPrevious = 1 };
// Only intra blocks predict from the current frame, from a flat 128. Every other type predicts
// from the previous decoded picture.
int refFrameOf(int type) { return type == kIntra ? kCurrent : kPrevious; }

// ---- The boolean coder ----------------------------------------------------------------------

class BoolWriter {
 public:
  // Splits the interval in proportion to prob. With range 255 and prob 128, split = 1 + (254 * 128
  // >> 8) = 128. A 0 keeps [bottom, bottom + 128), and a 1 moves bottom up by 128 and leaves range
  // 127.
  void put(int prob, bool bit) {
    const std::uint32_t split = 1 + (((range_ - 1) * static_cast<std::uint32_t>(prob)) >> 8);
    if (bit) {
      bottom_ += split;
      range_ -= split;
    } else {
      range_ = split;
    }
    // Renormalises until range is back in 128..255. Each doubling shifts one bit of bottom_
    // towards the output.
    while (range_ < 128) {
      range_ <<= 1;
      // The bit about to leave bottom_ would overflow 32 bits, so it is added to the bytes already
      // written.
      if (bottom_ & (1u << 31)) carry();
      bottom_ <<= 1;
      // Starting at 24, the first byte is ready after 24 shifts and then every 8. The top byte of
      // bottom_ is written out and removed.
      if (!--bitCount_) {
        out_.push_back(static_cast<std::uint8_t>(bottom_ >> 24));
        bottom_ &= (1u << 24) - 1;
        bitCount_ = 8;
      }
    }
  }
  // Writes value most significant bit first, each bit at even odds.
  void putBits(unsigned value, int count) {
    for (int i = count - 1; i >= 0; --i) put(128, (value >> i) & 1);
  }
  Bytes finish() {
    // Every zero bit at prob 128 shifts bottom_ at least once, so 32 of them push its pending bits
    // out into out_.
    for (int i = 0; i < 32; ++i) put(128, false);
    out_.insert(out_.end(), 8, 0);  // the decoder may look a little past the end
    return std::move(out_);
  }

 private:
  // Adds one to the last byte, turning trailing 255s into 0 and carrying further back.
  void carry() {
    for (auto it = out_.rbegin(); it != out_.rend(); ++it) {
      if (*it != 255) {
        ++*it;
        return;
      }
      *it = 0;
    }
  }
  // range_ is the interval width and bottom_ its low end. bitCount_ counts the shifts left before
  // the next byte is due.
  std::uint32_t range_ = 255, bottom_ = 0;
  int bitCount_ = 24;
  Bytes out_;
};

// ---- Models ---------------------------------------------------------------------------------

struct Models {
  // dc and ac start at 128. run, the vector tables and the type tables come from the defaults.
  // dcContext is derived from dc once, here.
  Prob dc[2][11];
  Prob dcContext[2][3][5];
  Prob ac[2][3][6][11];  // [plane type][code type][group][node]
  Prob run[2][14];
  Prob mbType[3][10][10];  // [context][previous type][node]
  std::array<int, 64> indexToPosition{};

  // Builds every table once, because no update is ever sent and the decoder keeps the same values.
  Models() {
    std::memset(dc, 128, sizeof dc);
    std::memset(ac, 128, sizeof ac);
    std::memcpy(run, kDefaultRunModel, sizeof run);
    // Example for plane 0, context 0, node 0: ((128 * 122 + 128) >> 8) + 133 = 61 + 133 = 194.
    // Scale 0 with offset 1 makes node 1 always 1.
    for (int pt = 0; pt < 2; ++pt)
      for (int ctx = 0; ctx < 3; ++ctx)
        for (int node = 0; node < 5; ++node)
          dcContext[pt][ctx][node] = static_cast<Prob>(std::clamp(
              ((dc[pt][node] * kDcContextLinear[ctx][node][0] + 128) >> 8) + kDcContextLinear[ctx][node][1], 1, 255));
    // Index 0 stays at position 0 (DC). Because kDefaultBand never decreases, the positions fall
    // in increasing order and the map comes out as the identity.
    int next = 1;
    for (int band = 0; band < 16; ++band)
      for (int pos = 1; pos < 64; ++pos)
        if (kDefaultBand[static_cast<std::size_t>(pos)] == band) indexToPosition[static_cast<std::size_t>(next++)] = pos;
    computeMbTypes();
  }

  // For each context and previous type t, m[0] codes "same as t". The rest of the tree weighs the
  // other nine types by their "other" statistic times 100.
  void computeMbTypes() {
    for (int ctx = 0; ctx < 3; ++ctx) {
      int p[10];
      for (int t = 0; t < 10; ++t) p[t] = 100 * kDefaultMbTypeStats[ctx][t][1];
      for (int t = 0; t < 10; ++t) {
        const int same = kDefaultMbTypeStats[ctx][t][0], other = kDefaultMbTypeStats[ctx][t][1];
        Prob* m = mbType[ctx][t];
        // Example for context 0, t 0 (69, 42): 255 - 17595 / 112 = 255 - 157 = 98.
        m[0] = static_cast<Prob>(255 - (255 * same) / (1 + same + other));
        // Type t is zeroed while its tree is built, because "same as before" has already been
        // coded by m[0]. It is restored at the end of the loop.
        p[t] = 0;
        const int p02 = p[0] + p[2], p34 = p[3] + p[4], p0234 = p02 + p34, p17 = p[1] + p[7], p56 = p[5] + p[6],
                  p89 = p[8] + p[9], p5689 = p56 + p89, p156789 = p17 + p5689;
        // Node 1 splits types {0, 2, 3, 4} from {1, 5, 6, 7, 8, 9}. Each later node splits one
        // side again, with 1 + keeping every probability above 0.
        m[1] = static_cast<Prob>(1 + 255 * p0234 / (1 + p0234 + p156789));
        m[2] = static_cast<Prob>(1 + 255 * p02 / (1 + p0234));
        m[3] = static_cast<Prob>(1 + 255 * p17 / (1 + p156789));
        m[4] = static_cast<Prob>(1 + 255 * p[0] / (1 + p02));
        m[5] = static_cast<Prob>(1 + 255 * p[3] / (1 + p34));
        m[6] = static_cast<Prob>(1 + 255 * p[1] / (1 + p17));
        m[7] = static_cast<Prob>(1 + 255 * p56 / (1 + p5689));
        m[8] = static_cast<Prob>(1 + 255 * p[5] / (1 + p56));
        m[9] = static_cast<Prob>(1 + 255 * p[8] / (1 + p89));
        p[t] = 100 * other;
      }
    }
  }
};

// Every "update" flag of the frame's models, sent as 0: the models stay as they are.
void writeNoModelUpdates(BoolWriter& w, bool keyFrame) {
  // Only inter frames carry the type statistics and vector model flags, so key frames skip them.
  // Each flag must use the probability the decoder reads it with.
  if (!keyFrame) {
    for (int ctx = 0; ctx < 3; ++ctx) {
      w.put(174, false);  // no predefined type statistics
      w.put(254, false);  // no statistic deltas
    }
    for (int comp = 0; comp < 2; ++comp) {
      w.put(kVectorIsLongUpdate[comp][0], false);
      w.put(kVectorIsLongUpdate[comp][1], false);
    }
    for (int comp = 0; comp < 2; ++comp)
      for (int node = 0; node < 7; ++node) w.put(kShortVectorUpdate[comp][node], false);
    for (int comp = 0; comp < 2; ++comp)
      for (int node = 0; node < 8; ++node) w.put(kLongVectorUpdate[comp][node], false);
  }
  // The DC, coding order, run and AC flags follow in this order for both kinds of frame.
  for (int pt = 0; pt < 2; ++pt)
    for (int node = 0; node < 11; ++node) w.put(kDcUpdate[pt][node], false);
  w.put(128, false);  // the coding order stays the default one
  for (int g = 0; g < 2; ++g)
    for (int node = 0; node < 14; ++node) w.put(kRunUpdate[g][node], false);
  for (int ct = 0; ct < 3; ++ct)
    for (int pt = 0; pt < 2; ++pt)
      for (int g = 0; g < 6; ++g)
        for (int node = 0; node < 11; ++node) w.put(kAcUpdate[ct][pt][g][node], false);
}

// ---- Pictures -------------------------------------------------------------------------------

// One plane padded to whole macroblocks.
struct Plane {
  // data is width * height bytes, row after row.
  int width = 0, height = 0;
  std::vector<std::uint8_t> data;
  Plane() = default;
  Plane(int w, int h, std::uint8_t fill = 0) : width(w), height(h), data(static_cast<std::size_t>(w) * h, fill) {}
  // Clamps coordinates to the plane, so reads outside it repeat the edge pixels. This is how
  // motion vectors near the border are predicted.
  std::uint8_t at(int x, int y) const {
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    return data[static_cast<std::size_t>(y) * width + x];
  }
};

// Fills paddedW x paddedH from a w x h source by repeating the last row and column. w and h must
// be at least 1.
Plane padded(const std::uint8_t* src, int w, int h, int paddedW, int paddedH) {
  Plane p(paddedW, paddedH);
  for (int y = 0; y < paddedH; ++y)
    for (int x = 0; x < paddedW; ++x)
      p.data[static_cast<std::size_t>(y) * paddedW + x] = src[static_cast<std::size_t>(std::min(y, h - 1)) * w + std::min(x, w - 1)];
  return p;
}

// The three planes one pass codes: colour, or the alpha plane as luma (with flat chroma).
struct Planes {
  Plane y, u, v;
};

// Stored in quarter pixels: a whole-pixel shift of 2 is kept as 8.
struct MotionVector {
  int x = 0, y = 0;  // quarter pixels
  bool operator==(const MotionVector&) const = default;
};

// Recorded per macroblock of the frame being written, so that later macroblocks can read their
// neighbours' vectors.
struct MacroblockState {
  int type = kIntra;
  MotionVector mv;
};

// ---- One coded frame of one plane set --------------------------------------------------------

class FrameWriter {
 public:
  // q_ is clamped to 0..63 to stay inside the 64-entry step tables. macroblocks_ is owned by the
  // caller and outlives the writer.
  FrameWriter(int mbCols, int mbRows, int quantizer, std::vector<MacroblockState>& macroblocks)
      : cols_(mbCols), rows_(mbRows), q_(std::clamp(quantizer, 0, 63)), macroblocks_(macroblocks) {}

  // Without a reference the frame is a key frame. The header bytes are followed by one
  // boolean-coded body that holds the frame settings, the model flags and every macroblock in
  // raster order.
  Bytes write(const Planes& src, const Planes* ref, const Models& models, const Vp6Options& options) {
    const bool key = ref == nullptr;
    Bytes header;
    // Bit 7 marks an inter frame, and the quantizer sits in bits 1..6.
    header.push_back(static_cast<std::uint8_t>((key ? 0 : 0x80) | q_ << 1));
    BoolWriter w;
    if (key) {
      header.push_back(8 << 3 | 0x06);  // version 8, advanced profile, not interlaced
      // The macroblock rows and columns go twice, one byte each, which is why encode refuses
      // pictures over 255 macroblocks.
      header.push_back(static_cast<std::uint8_t>(rows_));
      header.push_back(static_cast<std::uint8_t>(cols_));
      header.push_back(static_cast<std::uint8_t>(rows_));
      header.push_back(static_cast<std::uint8_t>(cols_));
      w.putBits(0, 2);  // no scaling
      w.put(128, false);  // block copy filter: bilinear
      w.put(128, false);
      w.putBits(0, 4);  // filter selection
    } else {
      w.put(128, false);  // not a golden frame
      w.put(128, options.loopFilter);
      if (options.loopFilter) w.put(128, false);
      w.put(128, false);  // the filter settings stay
    }
    w.put(128, false);  // arithmetic-coded coefficients
    writeNoModelUpdates(w, key);

    resetDc();
    // The type of the previous macroblock selects the type model. The row start does not reset it.
    int previousType = kInterNoVector;
    for (int row = 0; row < rows_; ++row) {
      // Left DC neighbours do not carry across rows.
      for (auto& l : left_) l = {};
      for (int col = 0; col < cols_; ++col) {
        MacroblockState mb{kIntra, {}};
        if (!key) {
          mb = chooseMacroblock(src, *ref, row, col, options);
          // May turn a delta vector into kInterNearest, so the state is stored after this call.
          writeMacroblockType(w, models, row, col, mb, previousType);
          previousType = mb.type;
        }
        // Stored before the blocks are coded. candidatesAt only reads positions earlier in raster
        // order, so it always sees this frame's values.
        macroblocks_[static_cast<std::size_t>(row) * cols_ + col] = mb;
        writeMacroblock(w, models, src, ref, row, col, mb);
      }
    }
    Bytes body = w.finish();
    header.insert(header.end(), body.begin(), body.end());
    return header;
  }

 private:
  // One block's DC history. ref is the frame it was predicted from (kNone before any block), dc
  // its reconstructed DC, and nonZero whether its coded DC difference was nonzero.
  struct RefDc {
    int ref = kNone;
    int dc = 0;
    bool nonZero = false;
  };

  void resetDc() {
    // Slot layout: luma uses 1 + 2 * col (two per column), U uses 2 * cols + 3 + col and V uses 3
    // * cols + 5 + col. The largest slot, 4 * cols + 4, fits in 4 * cols + 6.
    above_.assign(static_cast<std::size_t>(4 * cols_ + 6), RefDc{});
    std::memset(prevDc_, 0, sizeof prevDc_);
    // With no neighbour, intra chroma DCs predict from 128 and every other case from 0.
    prevDc_[1][kCurrent] = 128;
    prevDc_[2][kCurrent] = 128;
  }

  // The 8x8 block b (0..3 luma, 4 U, 5 V) of a macroblock: its plane and top-left corner.
  static const Plane& blockPlane(const Planes& p, int b) { return b < 4 ? p.y : b == 4 ? p.u : p.v; }
  // Luma blocks are ordered left to right, then top to bottom, within the 16x16 macroblock. Chroma
  // is at half size, so each plane has one 8x8 block per macroblock.
  static void blockOrigin(int b, int row, int col, int& x, int& y) {
    if (b < 4) {
      x = 16 * col + (b & 1) * 8;
      y = 16 * row + (b >> 1) * 8;
    } else {
      x = 8 * col;
      y = 8 * row;
    }
  }

  // The prediction of block b: the reference moved by the vector (whole pixels, edges repeated).
  static void predict(const Planes& ref, int b, int x, int y, MotionVector mv, int out[64]) {
    const Plane& p = blockPlane(ref, b);
    // Quarter pixels become luma pixels by dividing by 4, and chroma pixels by 8. A vector of 8
    // moves luma by 2 and chroma by 1.
    const int dx = b < 4 ? mv.x / 4 : mv.x / 8, dy = b < 4 ? mv.y / 4 : mv.y / 8;
    for (int j = 0; j < 8; ++j)
      for (int i = 0; i < 8; ++i) out[j * 8 + i] = p.at(x + i + dx, y + j + dy);
  }

  // Sum of absolute differences over the 16x16 luma, with the reference shifted by (dx, dy) whole
  // pixels.
  static int sadLuma(const Planes& src, const Planes& ref, int row, int col, int dx, int dy) {
    int sad = 0;
    for (int j = 0; j < 16; ++j)
      for (int i = 0; i < 16; ++i) {
        const int x = 16 * col + i, y = 16 * row + j;
        sad += std::abs(src.y.at(x, y) - ref.y.at(x + dx, y + dy));
      }
    return sad;
  }

  // Sum of absolute deviations of each luma 8x8 from its own mean. This estimates what intra
  // coding would leave to code.
  static int intraCost(const Planes& src, int row, int col) {
    int cost = 0;
    for (int b = 0; b < 4; ++b) {
      int x, y, sum = 0;
      blockOrigin(b, row, col, x, y);
      for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i) sum += src.y.at(x + i, y + j);
      // Adding 32 rounds the mean to the nearest value: a sum of 100 gives 2.
      const int mean = (sum + 32) / 64;
      for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i) cost += std::abs(src.y.at(x + i, y + j) - mean);
    }
    return cost;
  }

  MacroblockState chooseMacroblock(const Planes& src, const Planes& ref, int row, int col, const Vp6Options& options) const {
    int best = sadLuma(src, ref, row, col, 0, 0);
    MotionVector bestMv;
    // Even whole-pixel vectors only, so that chroma moves by whole pixels too and no
    // sub-pixel filter is involved.
    const int range = options.searchRange & ~1;
    for (int dy = -range; dy <= range; dy += 2)
      for (int dx = -range; dx <= range; dx += 2) {
        if (dx == 0 && dy == 0) continue;
        // The zero vector is scored without the bias, so another vector must beat it by more than
        // 16.
        const int sad = sadLuma(src, ref, row, col, dx, dy) + 16;  // a little bias towards no vector
        if (sad < best) {
          best = sad;
          bestMv = {4 * dx, 4 * dy};
        }
      }
    // Intra must beat the best inter choice by more than 256 to be chosen.
    if (intraCost(src, row, col) + 256 < best) return {kIntra, {}};
    return {bestMv == MotionVector{} ? kInterNoVector : kInterDelta, bestMv};
  }

  // The vectors of already coded neighbours that predict this one, as the decoder finds them.
  struct Candidates {
    // first and second are distinct nonzero vectors of neighbours predicted from the previous
    // frame. firstPosition indexes kVectorCandidates.
    int count = 0;  // 0, 1 or 2
    MotionVector first, second;
    int firstPosition = 0;
  };
  // Walks the twelve offsets nearest first, all of them earlier in raster order. It skips
  // neighbours outside the frame, intra ones, zero vectors and repeats of the first vector.
  Candidates candidatesAt(int row, int col) {
    Candidates c;
    MotionVector found[2];
    int n = 0;
    for (int pos = 0; pos < 12; ++pos) {
      const int x = col + kVectorCandidates[pos][0], y = row + kVectorCandidates[pos][1];
      if (x < 0 || x >= cols_ || y < 0 || y >= rows_) continue;
      const MacroblockState& mb = macroblocks_[static_cast<std::size_t>(y) * cols_ + x];
      if (refFrameOf(mb.type) != kPrevious) continue;
      if (mb.mv == found[0] || mb.mv == MotionVector{}) continue;
      found[n++] = mb.mv;
      // The walk stops at the second vector. lastCandidatePosition_ is set only for the first one
      // found.
      if (n > 1) break;
      lastCandidatePosition_ = pos;
    }
    c.count = n;
    c.first = found[0];
    c.second = found[1];
    // Reports the member, which keeps its value from earlier calls when no candidate is found
    // here.
    c.firstPosition = lastCandidatePosition_;
    return c;
  }

  void writeMacroblockType(BoolWriter& w, const Models& models, int row, int col, MacroblockState& mb, int previousType) {
    const Candidates c = candidatesAt(row, col);
    // The number of candidates picks the type context: 0 candidates gives 1, 1 gives 2 and 2 gives
    // 0.
    const int ctx = c.count == 2 ? 0 : c.count + 1;
    // A searched vector equal to the nearest candidate is coded as kInterNearest, with no delta.
    if (mb.type == kInterDelta && c.count >= 1 && mb.mv == c.first) mb.type = kInterNearest;
    const Prob* m = models.mbType[ctx][previousType];
    // One flag for "same type as before". The tree below is only walked when the type changes.
    w.put(m[0], mb.type == previousType);
    if (mb.type != previousType) {
      switch (mb.type) {
        case kInterNoVector: w.put(m[1], false), w.put(m[2], false), w.put(m[4], false); break;
        case kInterDelta: w.put(m[1], false), w.put(m[2], false), w.put(m[4], true); break;
        case kInterNearest: w.put(m[1], false), w.put(m[2], true), w.put(m[5], false); break;
        default: w.put(m[1], true), w.put(m[3], false), w.put(m[6], false); break;  // intra
      }
    }
    if (mb.type == kInterDelta) {
      // The delta is taken from the first candidate only when that candidate is the macroblock
      // above or to the left (positions 0 and 1), and otherwise from zero.
      const MotionVector base = c.firstPosition < 2 ? c.first : MotionVector{};
      writeVectorDelta(w, 0, mb.mv.x - base.x);
      writeVectorDelta(w, 1, mb.mv.y - base.y);
    }
  }

  static void writeVectorDelta(BoolWriter& w, int comp, int delta) {
    // Capped at 255. Below 8 the short tree is used, otherwise the bits are sent one by one.
    const int magnitude = std::min(std::abs(delta), 255);
    const bool isLong = magnitude >= 8;
    w.put(kDefaultVectorIsLong[comp], isLong);
    if (isLong) {
      static constexpr int kOrder[] = {0, 1, 2, 7, 6, 5, 4};
      for (int bit : kOrder) w.put(kDefaultLongVector[comp][bit], (magnitude >> bit) & 1);
      // A long magnitude is at least 8, so when bits 4..7 are all clear bit 3 must be 1 and is not
      // sent.
      if (magnitude & 0xf0) w.put(kDefaultLongVector[comp][3], (magnitude >> 3) & 1);
    } else {
      const Prob* p = kDefaultShortVector[comp];
      w.put(p[0], magnitude >= 4);
      if (magnitude < 4) {
        w.put(p[1], magnitude >= 2);
        // Example: a magnitude of 5 sends p[0] 1 (at least 4), p[4] 0 (below 6) and p[5] 1 (odd).
        w.put(magnitude >= 2 ? p[3] : p[2], magnitude & 1);
      } else {
        w.put(p[4], magnitude >= 6);
        w.put(magnitude >= 6 ? p[6] : p[5], magnitude & 1);
      }
    }
    // The sign goes only with a nonzero magnitude.
    if (magnitude) w.put(kDefaultVectorSign[comp], delta < 0);
  }

  void writeMacroblock(BoolWriter& w, const Models& models, const Planes& src, const Planes* ref, int row, int col,
                       const MacroblockState& mb) {
    const int refFrame = refFrameOf(mb.type);
    // Blocks 0 and 1 share left slot 0, so block 1's left neighbour is block 0. Blocks 2 and 3
    // share slot 1, and U and V have one slot each.
    static constexpr int kLeftSlot[6] = {0, 0, 1, 1, 2, 3};
    static constexpr int kPlaneOf[6] = {0, 0, 0, 0, 1, 2};
    // Blocks 2 and 3 reuse the above slots of blocks 0 and 1, which by then hold the upper blocks'
    // DCs.
    const int aboveSlot[6] = {1 + 2 * col + 0, 1 + 2 * col + 1, 1 + 2 * col + 0, 1 + 2 * col + 1, 2 * cols_ + 3 + col,
                              3 * cols_ + 5 + col};
    for (int b = 0; b < 6; ++b) {
      int x, y;
      blockOrigin(b, row, col, x, y);
      const Plane& p = blockPlane(src, b);
      int prediction[64];
      // Intra blocks code the difference from a flat 128.
      if (refFrame == kCurrent)
        std::fill(prediction, prediction + 64, 128);
      else
        predict(*ref, b, x, y, mb.mv, prediction);
      double residual[64];
      for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i) residual[j * 8 + i] = p.at(x + i, y + j) - prediction[j * 8 + i];
      int levels[64];
      quantize(residual, levels, refFrame != kCurrent);

      RefDc& above = above_[static_cast<std::size_t>(aboveSlot[b])];
      RefDc& left = left_[kLeftSlot[b]];
      // The DC is predicted from the left and above blocks that used the same reference frame.
      // With left 10 and above 15 it is (10 + 15) / 2 = 12, and with neither it falls back to the
      // last DC of that plane and frame.
      int dcPrediction = 0, count = 0;
      if (left.ref == refFrame) dcPrediction += left.dc, ++count;
      if (above.ref == refFrame) dcPrediction += above.dc, ++count;
      if (count == 0) dcPrediction = prevDc_[kPlaneOf[b]][refFrame];
      if (count == 2) dcPrediction /= 2;
      int coded[64];
      // The index-to-position map is the identity, so coded[i] is levels[kZigZag[i]].
      for (int i = 0; i < 64; ++i) coded[i] = levels[kZigZag[static_cast<std::size_t>(models.indexToPosition[static_cast<std::size_t>(i)])]];
      // Clamped to ±2114, the largest magnitude the token tree can code.
      coded[0] = std::clamp(levels[0] - dcPrediction, -2114, 2114);
      // Rebuilt from the clamped value, so the state kept for later predictions matches what the
      // decoder computes.
      const int dc = dcPrediction + coded[0];

      // Luma uses plane type 0 and chroma 1. The context is how many of left and above had a
      // nonzero DC difference: 0, 1 or 2.
      writeCoefficients(w, models, b > 3 ? 1 : 0, left.nonZero + above.nonZero, coded);
      left.nonZero = above.nonZero = coded[0] != 0;
      prevDc_[kPlaneOf[b]][refFrame] = dc;
      above.dc = left.dc = dc;
      above.ref = left.ref = refFrame;
    }
  }

  // Orthonormal DCT, then the quantizer's steps (the decoder's coefficients are 4 times the
  // orthonormal ones and its steps 4 times the table's, which cancel). Residues of inter
  // blocks are rounded towards zero a little, so that what is left of the last picture's
  // rounding (below half a step) is not coded again: an unchanged picture codes as a copy.
  void quantize(const double residual[64], int levels[64], bool inter) const {
    // Example: a coefficient of 60 over a step of 90 gives floor(0.67 + 0.5) = 1 for intra but
    // floor(0.67 + 0.3) = 0 for inter.
    const double rounding = inter ? 0.3 : 0.5;
    // The 8x8 DCT basis is built once, on first use.
    static const auto basis = [] {
      std::array<double, 64> c{};
      for (int u = 0; u < 8; ++u)
        for (int i = 0; i < 8; ++i)
          c[static_cast<std::size_t>(u * 8 + i)] = (u == 0 ? std::sqrt(0.125) : 0.5) * std::cos((2 * i + 1) * u * M_PI / 16);
      return c;
    }();
    // Separable transform: rows first into rows, then columns. levels is laid out as v * 8 + u.
    double rows[64];
    for (int j = 0; j < 8; ++j)
      for (int u = 0; u < 8; ++u) {
        double s = 0;
        for (int i = 0; i < 8; ++i) s += basis[static_cast<std::size_t>(u * 8 + i)] * residual[j * 8 + i];
        rows[j * 8 + u] = s;
      }
    for (int v = 0; v < 8; ++v)
      for (int u = 0; u < 8; ++u) {
        double s = 0;
        for (int j = 0; j < 8; ++j) s += basis[static_cast<std::size_t>(v * 8 + j)] * rows[j * 8 + u];
        const double step = (u == 0 && v == 0) ? kDcStep[static_cast<std::size_t>(q_)] : kAcStep[static_cast<std::size_t>(q_)];
        const double scaled = std::floor(std::abs(s) / step + rounding);
        levels[v * 8 + u] = static_cast<int>(s < 0 ? -scaled : scaled);
      }
  }

  // Codes the tokens of one block in coding order. For the DC, nodes 0..4 use the context model
  // and nodes 5..10 the plain DC model. After that both pointers use the AC model of the last
  // token class and coefficient group.
  static void writeCoefficients(BoolWriter& w, const Models& models, int pt, int ctx, const int coded[64]) {
    int last = -1;
    for (int i = 0; i < 64; ++i)
      if (coded[i] != 0) last = i;
    // ct is the class of the previous token: 0 for zero, 1 for a one, 2 for larger.
    int ct = 1;
    const Prob* model1 = models.dc[pt];
    const Prob* model2 = models.dcContext[pt][ctx];
    for (int i = 0; i < 64;) {
      int run = 1;
      const int value = coded[i];
      if (value != 0) {
        // A zero run always ends on a nonzero value, so after a run the "nonzero" flag is implied.
        // After a zero DC (i is 1) no run was coded, so the flag is still sent.
        if (!(i > 1 && ct == 0)) w.put(model2[0], true);
        // Capped at 67 + 2048 - 1 = 2114, the top of the last category.
        const int magnitude = std::min(std::abs(value), kCategoryBase[6] - 1);
        if (magnitude == 1) {
          w.put(model2[2], false);
          ct = 1;
        } else {
          w.put(model2[2], true);
          if (magnitude <= 4) {
            w.put(model2[3], false);
            w.put(model2[4], magnitude > 2);
            if (magnitude > 2) w.put(model1[5], magnitude == 4);
          } else {
            w.put(model2[3], true);
            // Example: a magnitude of 9 falls in category 1 (7..10). It sends node 6 as 0 and node
            // 7 as 1, then the extra value 2 as the two bits 1 and 0.
            int cat = 0;
            while (magnitude >= kCategoryBase[cat + 1]) ++cat;
            // The category tree over nodes 6..10 of the model.
            if (cat < 2) {
              w.put(model1[6], false);
              w.put(model1[7], cat == 1);
            } else {
              w.put(model1[6], true);
              w.put(model1[8], cat >= 4);
              w.put(cat >= 4 ? model1[10] : model1[9], cat == 3 || cat == 5);
            }
            const int extra = magnitude - kCategoryBase[cat];
            for (int bit = kCategoryExtraBits[cat] - 1; bit >= 0; --bit) w.put(kCategoryBitProb[cat][bit], (extra >> bit) & 1);
          }
          ct = 2;
        }
        // Signs go at even odds.
        w.put(128, value < 0);
      } else {
        w.put(model2[0], false);
        ct = 0;
        // A zero DC codes no run and moves to index 1. Past the last nonzero value, the end of
        // block is flagged instead of a run.
        if (i > 0) {
          if (i > last) {
            w.put(model2[1], false);  // end of block
            break;
          }
          w.put(model2[1], true);
          // The run counts this zero and all that follow up to the next nonzero value, so i += run
          // lands on that value.
          int next = i;
          while (coded[next] == 0) ++next;
          run = next - i;
          // Runs starting at index 6 or later use the second run model.
          writeRun(w, models.run[i >= 6 ? 1 : 0], run);
        }
      }
      i += run;
      if (i >= 64) break;
      // The next token's probabilities depend on the class of this one and the group of the new
      // index.
      model1 = model2 = models.ac[pt][ct][kCoeffGroup[static_cast<std::size_t>(i)]];
    }
  }

  // Runs 1..4 and 5..8 each take a three-flag tree. Example for run 6: m[0] 1, m[4] 0, m[5] 0,
  // m[6] 1. From 9 upwards, run - 9 is sent as six bits, lowest first, which covers runs up to 63.
  static void writeRun(BoolWriter& w, const Prob* m, int run) {
    if (run <= 4) {
      w.put(m[0], false);
      w.put(m[1], run >= 3);
      w.put(run >= 3 ? m[3] : m[2], run == 2 || run == 4);
    } else if (run <= 8) {
      w.put(m[0], true);
      w.put(m[4], false);
      w.put(m[5], run >= 7);
      w.put(run >= 7 ? m[7] : m[6], run == 6 || run == 8);
    } else {
      w.put(m[0], true);
      w.put(m[4], true);
      for (int i = 0; i < 6; ++i) w.put(m[8 + i], ((run - 9) >> i) & 1);
    }
  }

  // macroblocks_ outlives the writer and is reused by the next frame of the same plane set.
  // above_, left_ and prevDc_ are reset for each frame or row.
  int cols_, rows_, q_;
  std::vector<MacroblockState>& macroblocks_;
  std::vector<RefDc> above_;
  RefDc left_[4];
  int prevDc_[3][3] = {};
  int lastCandidatePosition_ = 0;
};

// ---- The stream: the encoder keeps the decoder's pictures as its references -------------------

struct ContextFree {
  // Deleters that hand each libavcodec object back to its own free function.
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};

class Reconstruction {
 public:
  // VP6A is used when an alpha plane follows the colour frame. If no decoder is found or it fails
  // to open, context_ stays empty and every decode fails.
  Reconstruction(bool alpha, int width, int height) : frame_(av_frame_alloc()), packet_(av_packet_alloc()) {
    const AVCodec* codec = avcodec_find_decoder(alpha ? AV_CODEC_ID_VP6A : AV_CODEC_ID_VP6F);
    if (!codec) return;
    context_.reset(avcodec_alloc_context3(codec));
    context_->width = width;
    context_->height = height;
    // A single thread, so each packet's picture can be received straight after it is sent.
    context_->thread_count = 1;
    if (avcodec_open2(context_.get(), codec, nullptr) < 0) context_.reset();
  }

  // Decodes a frame; the planes (padded size) of the picture, or false.
  bool decode(const Bytes& data, Planes& colour, Plane* alpha) {
    // Copies the packet into a libavcodec packet, sends it and takes one picture back. The
    // caller's planes are overwritten at their own padded sizes.
    if (!context_ || !frame_ || !packet_) return false;
    if (av_new_packet(packet_.get(), static_cast<int>(data.size())) < 0) return false;
    std::memcpy(packet_->data, data.data(), data.size());
    const int sent = avcodec_send_packet(context_.get(), packet_.get());
    av_packet_unref(packet_.get());
    if (sent < 0 || avcodec_receive_frame(context_.get(), frame_.get()) < 0) return false;
    copy(0, colour.y);
    copy(1, colour.u);
    copy(2, colour.v);
    // The alpha plane is copied only when the decoder produced a fourth plane.
    if (alpha && frame_->data[3]) copy(3, *alpha);
    av_frame_unref(frame_.get());
    return true;
  }

 private:
  // Copies p.width bytes from each of the first p.height rows of the decoded plane, stepping by
  // the decoder's linesize.
  void copy(int index, Plane& p) {
    for (int y = 0; y < p.height; ++y)
      std::memcpy(p.data.data() + static_cast<std::size_t>(y) * p.width,
                  frame_->data[index] + static_cast<std::ptrdiff_t>(y) * frame_->linesize[index], static_cast<std::size_t>(p.width));
  }
  std::unique_ptr<AVCodecContext, ContextFree> context_;
  std::unique_ptr<AVFrame, FrameFree> frame_;
  std::unique_ptr<AVPacket, PacketFree> packet_;
};

// Every picture takes the first picture's size. If the size is out of range or any frame fails to
// decode, the result is one empty Bytes per picture.
std::vector<Bytes> encode(const std::vector<YuvImage>& pictures, const std::vector<std::vector<std::uint8_t>>* alphas,
                          const Vp6Options& options) {
  std::vector<Bytes> out;
  if (pictures.empty()) return out;
  const int w = pictures[0].width, h = pictures[0].height;
  // At most 255 macroblocks each way, because the key frame header stores the counts in single
  // bytes.
  if (w <= 0 || h <= 0 || w > 255 * 16 || h > 255 * 16) return std::vector<Bytes>(pictures.size());
  const int cols = (w + 15) / 16, rows = (h + 15) / 16;
  const int pw = cols * 16, ph = rows * 16;
  const bool withAlpha = alphas != nullptr;
  const Models models;  // never updated: the same for every frame
  // Colour and alpha keep separate macroblock records, because each pass reads its own neighbours'
  // vectors.
  std::vector<MacroblockState> colourMbs(static_cast<std::size_t>(cols * rows)), alphaMbs(colourMbs.size());
  Reconstruction decoder(withAlpha, w, h);
  Planes ref{Plane(pw, ph), Plane(pw / 2, ph / 2), Plane(pw / 2, ph / 2)};
  Plane refAlpha(pw, ph);
  // Alpha is coded as the luma of a picture whose chroma is flat 128. Its decoded alpha is copied
  // into y before each alpha pass.
  Planes refAlphaPlanes{Plane(pw, ph), Plane(pw / 2, ph / 2, 128), Plane(pw / 2, ph / 2, 128)};
  // An interval of 0 or less becomes 1, making every picture a key frame.
  const int keyInterval = std::max(1, options.keyInterval);
  for (std::size_t n = 0; n < pictures.size(); ++n) {
    const YuvImage& picture = pictures[n];
    const bool key = n % static_cast<std::size_t>(keyInterval) == 0;
    Planes src{padded(picture.y.data(), w, h, pw, ph), padded(picture.u.data(), (w + 1) / 2, (h + 1) / 2, pw / 2, ph / 2),
               padded(picture.v.data(), (w + 1) / 2, (h + 1) / 2, pw / 2, ph / 2)};
    Bytes frame = FrameWriter(cols, rows, options.quantizer, colourMbs).write(src, key ? nullptr : &ref, models, options);
    if (withAlpha) {
      // When there are fewer alpha planes than pictures, the last one is reused.
      const auto& a = (*alphas)[std::min(n, alphas->size() - 1)];
      Planes alphaSrc{padded(a.data(), w, h, pw, ph), Plane(pw / 2, ph / 2, 128), Plane(pw / 2, ph / 2, 128)};
      refAlphaPlanes.y = refAlpha;
      const Bytes alphaFrame =
          FrameWriter(cols, rows, options.quantizer, alphaMbs).write(alphaSrc, key ? nullptr : &refAlphaPlanes, models, options);
      // The colour frame's size comes first as three bytes, most significant first, followed by
      // the colour frame and then the alpha frame.
      Bytes packet{static_cast<std::uint8_t>(frame.size() >> 16), static_cast<std::uint8_t>(frame.size() >> 8),
                   static_cast<std::uint8_t>(frame.size())};
      packet.insert(packet.end(), frame.begin(), frame.end());
      packet.insert(packet.end(), alphaFrame.begin(), alphaFrame.end());
      frame = std::move(packet);
    }
    // The decoded planes replace ref and refAlpha, so the next inter frame predicts from what a
    // player shows.
    if (!decoder.decode(frame, ref, withAlpha ? &refAlpha : nullptr)) return std::vector<Bytes>(pictures.size());
    out.push_back(std::move(frame));
  }
  return out;
}

}  // namespace

std::vector<Bytes> encodeVp6(const std::vector<YuvImage>& pictures, const Vp6Options& options) {
  return encode(pictures, nullptr, options);
}

std::vector<Bytes> encodeVp6Alpha(const std::vector<YuvImage>& pictures, const std::vector<std::vector<std::uint8_t>>& alphas,
                                  const Vp6Options& options) {
  // Without alpha planes the result is one empty Bytes per picture.
  if (alphas.empty()) return std::vector<Bytes>(pictures.size());
  return encode(pictures, &alphas, options);
}

}  // namespace plavex::engine::video::test
