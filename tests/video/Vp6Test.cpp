// VP6 and VP6 with alpha through the stream decoder, on frames of the test encoder:
// pictures come back close to what was encoded, across key and inter frames, and the
// alpha plane is honoured.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine/video/VideoDecoder.h"
#include "engine/video/YuvToRgba.h"
#include "tests/video/Vp6Encoder.h"

namespace plavex::engine::video {
namespace {

using test::YuvImage;

// A picture with gradients, texture and a block at a position that moves with `t`.
YuvImage movingPicture(int w, int h, int t) {
  // Luma is 120 plus 70 times a sine-cosine product (so 50 to 190) plus a texture term of 0 to 6,
  // which stays within a byte; the wave's phase shifts with t, so consecutive frames differ
  // everywhere, not only at the block.
  YuvImage p(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double wave = std::sin((x + 2 * t) * 0.09) * std::cos((y - t) * 0.07);
      p.y[static_cast<std::size_t>(y) * w + x] = static_cast<std::uint8_t>(120 + 70 * wave + ((x * 5 + y * 3) % 7));
    }
  // Chroma planes are half size rounded up, so a width of 50 gives 25 columns and a height of 38
  // gives 19 rows, the same sizes sourcePicture uses for its view.
  const int cw = (w + 1) / 2, ch = (h + 1) / 2;
  for (int y = 0; y < ch; ++y)
    for (int x = 0; x < cw; ++x) {
      p.u[static_cast<std::size_t>(y) * cw + x] = static_cast<std::uint8_t>(90 + (x + t) % 60);
      p.v[static_cast<std::size_t>(y) * cw + x] = static_cast<std::uint8_t>(170 - y % 50);
    }
  // The block moves 2 pixels right and 1 down per frame, a known motion for the encoder's vector
  // search to find.
  p.fillRect(4 + 2 * t, 6 + t, 20, 16, 230, 60, 200);
  return p;
}

Picture sourcePicture(const YuvImage& p) {
  const int cw = (p.width + 1) / 2, ch = (p.height + 1) / 2;
  // Converts the encoder's source planes to an RGBA picture so they can be compared byte for byte
  // with what the decoder returns.
  Yuv420View view{{p.y.data(), p.width, p.width, p.height}, {p.u.data(), cw, cw, ch}, {p.v.data(), cw, cw, ch}, {}};
  return yuv420ToPicture(view, p.width, p.height);
}

// Peak signal to noise ratio over the colour channels.
double psnr(const Picture& a, const Picture& b) {
  // A size mismatch or an empty picture scores 0, which fails every threshold in these tests.
  if (a.width != b.width || a.height != b.height || a.pixels.empty()) return 0;
  double sum = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i)
    for (int shift : {0, 8, 16}) {
      const int d = static_cast<int>((a.pixels[i] >> shift) & 0xff) - static_cast<int>((b.pixels[i] >> shift) & 0xff);
      sum += d * d;
    }
  const double mse = sum / (3.0 * static_cast<double>(a.pixels.size()));
  // Identical pictures give 99 rather than infinity; for example an MSE of 65 gives
  // 10·log10(65025/65), about 30 dB.
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

std::unique_ptr<VideoDecoder> decoderFor(StreamFormat f) {
  auto created = VideoDecoder::create(f);
  // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value;
  // the creation error is printed with the failure.
  EXPECT_TRUE(created.decoder) << created.error;
  return std::move(created.decoder);
}

struct RoundTripCase {
  const char* name;
  int width, height;
  test::Vp6Options options;
  double minPsnr;
};

class Vp6RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(Vp6RoundTrip, EveryFrameDecodesCloseToItsSource) {
  const auto& c = GetParam();
  std::vector<YuvImage> pictures;
  // Twelve frames cover several key intervals: interval 5 gives key frames 0, 5 and 10, interval 6
  // gives 0 and 6, and interval 30 gives only frame 0.
  for (int t = 0; t < 12; ++t) pictures.push_back(movingPicture(c.width, c.height, t));
  const auto frames = test::encodeVp6(pictures, c.options);
  ASSERT_EQ(frames.size(), pictures.size());
  // Codec 4 is plain VP6, as against 5, the alpha variant tested below.
  auto decoder = decoderFor({4, c.width, c.height, 1});
  for (std::size_t i = 0; i < frames.size(); ++i) {
    ASSERT_FALSE(frames[i].empty()) << i;
    // The key flag is read from the frame bytes alone, before decoding, and must follow the
    // encoder's interval exactly.
    EXPECT_EQ(VideoDecoder::isKeyFrame(4, frames[i]), i % static_cast<std::size_t>(c.options.keyInterval) == 0) << i;
    auto result = decoder->decode(frames[i]);
    ASSERT_TRUE(result.ok()) << i << ": " << result.error;
    // Each frame is compared with its own source, so error that inter frames carry forward lowers
    // the later frames' scores.
    EXPECT_GE(psnr(result.picture, sourcePicture(pictures[i])), c.minPsnr) << "frame " << i;
  }
}

// By these cases' names and thresholds a higher quantizer is the finer one: 60 must reach 38 dB
// while 8 need only reach 22. The 50×38 case leaves partial 16-pixel macroblocks at the right and
// bottom edges.
INSTANTIATE_TEST_SUITE_P(
    Streams, Vp6RoundTrip,
    ::testing::Values(RoundTripCase{"KeyFramesOnly", 64, 48, {.keyInterval = 1, .quantizer = 40}, 30},
                      RoundTripCase{"InterFramesWithoutVectors", 64, 48, {.keyInterval = 30, .quantizer = 40}, 30},
                      RoundTripCase{"InterFramesWithVectors", 64, 48, {.keyInterval = 30, .quantizer = 40, .searchRange = 6}, 28},
                      RoundTripCase{"Fine", 48, 32, {.keyInterval = 6, .quantizer = 60}, 38},
                      RoundTripCase{"Coarse", 48, 32, {.keyInterval = 6, .quantizer = 8}, 22},
                      RoundTripCase{"SizeNotOfWholeMacroblocks", 50, 38, {.keyInterval = 5, .quantizer = 40, .searchRange = 4}, 27}),
    [](const auto& info) { return std::string(info.param.name); });


// Noise moved by whole pixels between two frames: found vectors predict the second frame,
// which then costs a fraction of a frame coded without them and still decodes close.
TEST(Vp6Encoder, MovedContentIsPredictedByVectors) {
  // The noise lives in a picture 16 pixels larger on every side, so both cropped windows lie fully
  // inside it.
  constexpr int kW = 64, kH = 48, kMargin = 16;
  std::mt19937 rng(3);
  YuvImage wide(kW + 2 * kMargin, kH + 2 * kMargin);
  // Random noise has no smooth structure, so a frame predicted from the previous one without
  // motion vectors costs nearly as much as a fresh picture.
  for (auto& s : wide.y) s = static_cast<std::uint8_t>(40 + rng() % 180);
  for (auto& s : wide.u) s = static_cast<std::uint8_t>(60 + rng() % 120);
  for (auto& s : wide.v) s = static_cast<std::uint8_t>(60 + rng() % 120);
  auto window = [&](int ox, int oy) {
    YuvImage p(kW, kH);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) p.y[y * kW + x] = wide.y[(y + oy) * wide.width + x + ox];
    for (int y = 0; y < kH / 2; ++y)
      for (int x = 0; x < kW / 2; ++x) {
        // Chroma offsets are the luma offsets halved, and the chroma row stride is half the wide
        // picture's width (48).
        p.u[y * kW / 2 + x] = wide.u[(y + oy / 2) * (wide.width / 2) + x + ox / 2];
        p.v[y * kW / 2 + x] = wide.v[(y + oy / 2) * (wide.width / 2) + x + ox / 2];
      }
    return p;
  };
  // The second window is the first moved 4 pixels right and 2 up; the shift is even, so chroma
  // moves by whole pixels (2, 1) as well, and it lies within the search range of 6 used below.
  const std::vector<YuvImage> pictures{window(kMargin, kMargin), window(kMargin + 4, kMargin - 2)};
  const auto still = test::encodeVp6(pictures, {.keyInterval = 30, .quantizer = 50});
  const auto moved = test::encodeVp6(pictures, {.keyInterval = 30, .quantizer = 50, .searchRange = 6});
  ASSERT_EQ(moved.size(), 2u);
  // With vectors the second frame must take less than half the bytes of the one coded without a
  // search range.
  EXPECT_LT(moved[1].size() * 2, still[1].size());
  auto decoder = decoderFor({4, kW, kH, 1});
  ASSERT_TRUE(decoder->decode(moved[0]).ok());
  auto second = decoder->decode(moved[1]);
  ASSERT_TRUE(second.ok()) << second.error;
  EXPECT_GE(psnr(second.picture, sourcePicture(pictures[1])), 29);
}

// Codec 5: the alpha plane travels as a second frame and comes back as the picture's alpha,
// the colours premultiplied by it; through inter frames as well.
TEST(Vp6Encoder, AlphaPlaneIsHonoured) {
  constexpr int kW = 48, kH = 32;
  std::vector<YuvImage> pictures;
  std::vector<std::vector<std::uint8_t>> alphas;
  for (int t = 0; t < 4; ++t) {
    pictures.push_back(movingPicture(kW, kH, t));
    std::vector<std::uint8_t> a(kW * kH, 0);
    for (int y = 0; y < kH; ++y)
      for (int x = 8 + 4 * t; x < kW; ++x) a[y * kW + x] = 255;  // an opaque part that widens
    alphas.push_back(std::move(a));
  }
  // Key interval 3 makes frames 0 and 3 key frames, so the widening edge is also carried through
  // inter frames 1 and 2.
  const auto frames = test::encodeVp6Alpha(pictures, alphas, {.keyInterval = 3, .quantizer = 50});
  ASSERT_EQ(frames.size(), 4u);
  auto decoder = decoderFor({5, kW, kH, 1});
  for (std::size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(VideoDecoder::isKeyFrame(5, frames[i]), i % 3 == 0) << i;
    auto result = decoder->decode(frames[i]);
    ASSERT_TRUE(result.ok()) << i << ": " << result.error;
    const Picture colour = sourcePicture(pictures[i]);
    int wrongAlpha = 0, notPremultiplied = 0, opaqueColourOff = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const std::uint32_t px = result.picture.pixels[y * kW + x];
        const int alpha = static_cast<int>(px >> 24);
        // Alpha is coded lossily too; up to 24 away from the source value is accepted.
        if (std::abs(alpha - alphas[i][y * kW + x]) > 24) ++wrongAlpha;
        for (int shift : {0, 8, 16})
          if (static_cast<int>((px >> shift) & 0xff) > alpha) ++notPremultiplied;
        // Away from the alpha edge, opaque pixels show the colour picture.
        if (x >= 12 + 4 * static_cast<int>(i)) {
          // Only the green byte is checked, from 4 pixels right of the edge so that pixels next to
          // it are excluded, and it must lie within 40 of the source.
          const int d = static_cast<int>((px >> 8) & 0xff) - static_cast<int>((colour.pixels[y * kW + x] >> 8) & 0xff);
          if (std::abs(d) > 40) ++opaqueColourOff;
        }
      }
    EXPECT_EQ(wrongAlpha, 0) << "frame " << i;
    EXPECT_EQ(notPremultiplied, 0) << "frame " << i;
    // Up to a fiftieth of the picture (30 of 1536 pixels) may miss.
    EXPECT_LE(opaqueColourOff, kW * kH / 50) << "frame " << i;
  }
}

}  // namespace
}  // namespace plavex::engine::video
