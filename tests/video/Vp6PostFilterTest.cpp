// VP6 post-processing at the stream's deblocking setting: off and "as the frame asks" leave
// the decoder's picture as it is, deblocking flattens the block grid, deringing cleans up
// around sharp edges, and the decoder's references never see the filters.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/video/Deblocking.h"
#include "engine/video/VideoDecoder.h"
#include "engine/video/YuvToRgba.h"
#include "tests/video/Vp6Encoder.h"

namespace plavex::engine::video {
namespace {

using test::YuvImage;

constexpr int kW = 96, kH = 64;

// A slow gradient with a gentle wave: coarse quantizers leave visible block steps in it.
YuvImage smoothPicture() {
  YuvImage p(kW, kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      p.y[y * kW + x] = static_cast<std::uint8_t>(60 + 1.2 * x + 0.8 * y + 10 * std::sin(x * 0.3) * std::cos(y * 0.2));
  for (int y = 0; y < kH / 2; ++y)
    for (int x = 0; x < kW / 2; ++x) {
      p.u[y * kW / 2 + x] = static_cast<std::uint8_t>(100 + x);
      p.v[y * kW / 2 + x] = static_cast<std::uint8_t>(150 - y);
    }
  return p;
}

// Hard-edged tiles that do not line up with the blocks: quantizing them rings. Chroma is
// tiled too, or a smooth ramp.
YuvImage tiledPicture(bool tiledChroma) {
  YuvImage p(kW, kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) p.y[y * kW + x] = ((x / 13 + y / 11) % 2) ? 200 : 50;
  for (int y = 0; y < kH / 2; ++y)
    for (int x = 0; x < kW / 2; ++x) {
      p.u[y * kW / 2 + x] = static_cast<std::uint8_t>(tiledChroma ? ((x / 7 + y / 5) % 2 ? 190 : 70) : 100 + x);
      p.v[y * kW / 2 + x] = static_cast<std::uint8_t>(tiledChroma ? ((x / 5 + y / 7) % 2 ? 60 : 180) : 150 - y);
    }
  return p;
}

Picture sourcePicture(const YuvImage& p) {
  const int cw = (p.width + 1) / 2, ch = (p.height + 1) / 2;
  return yuv420ToPicture({{p.y.data(), p.width, p.width, p.height}, {p.u.data(), cw, cw, ch}, {p.v.data(), cw, cw, ch}, {}},
                         p.width, p.height);
}

double psnr(const Picture& a, const Picture& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i)
    for (int shift : {0, 8, 16}) {
      const int d = static_cast<int>((a.pixels[i] >> shift) & 0xff) - static_cast<int>((b.pixels[i] >> shift) & 0xff);
      sum += d * d;
    }
  return 10 * std::log10(255.0 * 255.0 / std::max(sum / (3.0 * static_cast<double>(a.pixels.size())), 1e-9));
}

int green(const Picture& p, int x, int y) { return static_cast<int>((p.pixels[y * p.width + x] >> 8) & 0xff); }

// The mean step between neighbours across the 8-pixel grid and elsewhere.
struct Steps {
  double acrossGrid = 0, inside = 0;
};
Steps steps(const Picture& p) {
  double grid = 0, inner = 0;
  int gridCount = 0, innerCount = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      if (x > 0) {
        const int d = std::abs(green(p, x, y) - green(p, x - 1, y));
        (x % 8 == 0 ? grid : inner) += d;
        ++(x % 8 == 0 ? gridCount : innerCount);
      }
      if (y > 0) {
        const int d = std::abs(green(p, x, y) - green(p, x, y - 1));
        (y % 8 == 0 ? grid : inner) += d;
        ++(y % 8 == 0 ? gridCount : innerCount);
      }
    }
  return {grid / gridCount, inner / innerCount};
}

Picture decodeAt(const test::Bytes& frame, std::uint8_t deblocking, int w = kW, int h = kH, std::uint8_t codec = 4) {
  auto created = VideoDecoder::create({codec, w, h, deblocking});
  EXPECT_TRUE(created.decoder) << created.error;
  if (!created.decoder) return {};
  auto result = created.decoder->decode(frame);
  EXPECT_TRUE(result.ok()) << result.error;
  return result.picture;
}

TEST(Vp6PostFilter, OffAndAsTheFrameAsksLeaveThePictureAsDecoded) {
  const auto frames = test::encodeVp6({smoothPicture()}, {.keyInterval = 1, .quantizer = 12});
  const Picture off = decodeAt(frames[0], 1);
  EXPECT_EQ(decodeAt(frames[0], 0), off);
  // Every filtering setting changes it.
  for (std::uint8_t level = 2; level <= 5; ++level) EXPECT_NE(decodeAt(frames[0], level), off) << int(level);
}

struct BlockyCase {
  int quantizer;
};
class Vp6Deblocking : public ::testing::TestWithParam<BlockyCase> {};

TEST_P(Vp6Deblocking, EveryLevelFlattensTheBlockGridAndComesCloserToTheSource) {
  const YuvImage source = smoothPicture();
  const auto frames = test::encodeVp6({source}, {.keyInterval = 1, .quantizer = GetParam().quantizer});
  const Picture off = decodeAt(frames[0], 1);
  const Steps unfiltered = steps(off);
  ASSERT_GT(unfiltered.acrossGrid, 2 * unfiltered.inside) << "the fixture should be blocky";
  const double unfilteredPsnr = psnr(off, sourcePicture(source));
  for (std::uint8_t level = 2; level <= 5; ++level) {
    const Picture filtered = decodeAt(frames[0], level);
    const Steps s = steps(filtered);
    EXPECT_LT(s.acrossGrid, unfiltered.acrossGrid / 2) << int(level);
    EXPECT_LT(s.acrossGrid, 2 * s.inside) << int(level);
    EXPECT_GT(psnr(filtered, sourcePicture(source)), unfilteredPsnr) << int(level);
  }
}

INSTANTIATE_TEST_SUITE_P(Quantizers, Vp6Deblocking, ::testing::Values(BlockyCase{4}, BlockyCase{12}, BlockyCase{30}));

TEST(Vp6PostFilter, DeringingCleansUpAroundSharpEdges) {
  const YuvImage source = tiledPicture(false);
  const auto frames = test::encodeVp6({source}, {.keyInterval = 1, .quantizer = 20});
  const Picture reference = sourcePicture(source);
  const Picture deblockedOnly = decodeAt(frames[0], 3);
  for (std::uint8_t level : {4, 5}) {
    const Picture deringed = decodeAt(frames[0], level);
    EXPECT_GT(psnr(deringed, reference), psnr(deblockedOnly, reference) + 0.5) << int(level);
    // Ringing is noise inside the tiles: less of it, smaller steps between neighbours.
    EXPECT_LT(steps(deringed).inside, steps(deblockedOnly).inside) << int(level);
  }
  // Ringing colours are cleaned up only by the better deringing.
  const YuvImage colourful = tiledPicture(true);
  const auto colourFrames = test::encodeVp6({colourful}, {.keyInterval = 1, .quantizer = 20});
  EXPECT_GT(psnr(decodeAt(colourFrames[0], 5), sourcePicture(colourful)),
            psnr(decodeAt(colourFrames[0], 4), sourcePicture(colourful)) + 0.3);
}

TEST(Vp6PostFilter, FastDeringingLeavesChromaToTheBetterOne) {
  const YuvImage p = tiledPicture(true);
  const Yuv420View view{{p.y.data(), kW, kW, kH}, {p.u.data(), kW / 2, kW / 2, kH / 2}, {p.v.data(), kW / 2, kW / 2, kH / 2}, {}};
  auto planeOf = [](const PlaneView& v) {
    std::vector<std::uint8_t> out;
    for (int y = 0; y < v.height; ++y)
      for (int x = 0; x < v.width; ++x) out.push_back(v.at(x, y));
    return out;
  };
  struct Planes {
    std::vector<std::uint8_t> y, u, v;
  };
  auto filtered = [&](std::uint8_t level) {
    auto filter = Vp6PostFilter::create(level);
    EXPECT_TRUE(filter);
    const Yuv420View out = filter->apply(view, 10);
    return Planes{planeOf(out.y), planeOf(out.u), planeOf(out.v)};
  };
  const Planes deblocked = filtered(3), fast = filtered(4), better = filtered(5);
  EXPECT_EQ(fast.u, deblocked.u);
  EXPECT_EQ(fast.v, deblocked.v);
  EXPECT_NE(fast.y, deblocked.y);
  EXPECT_EQ(better.y, fast.y);
  EXPECT_NE(better.u, fast.u);
  // The source planes (the decoder's references) are never written.
  EXPECT_EQ(planeOf(view.y), p.y);
  EXPECT_EQ(planeOf(view.u), p.u);
  EXPECT_FALSE(Vp6PostFilter::create(0));
  EXPECT_FALSE(Vp6PostFilter::create(1));
  EXPECT_FALSE(Vp6PostFilter::create(6));
}

TEST(Vp6PostFilter, FilteringNeverReachesTheReferenceFrames) {
  // The same picture again and again: inter frames copy the last picture, so every frame
  // must show exactly the filtered key frame; filtered references would filter again.
  const std::vector<YuvImage> pictures(6, smoothPicture());
  const auto frames = test::encodeVp6(pictures, {.keyInterval = 30, .quantizer = 8});
  for (std::uint8_t level : {1, 5}) {
    auto decoder = VideoDecoder::create({4, kW, kH, level}).decoder;
    ASSERT_TRUE(decoder);
    const Picture first = decoder->decode(frames[0]).picture;
    for (std::size_t i = 1; i < frames.size(); ++i) EXPECT_EQ(decoder->decode(frames[i]).picture, first) << int(level) << " " << i;
  }
}

TEST(Vp6PostFilter, PicturesOfPartMacroblocksAndWithAlphaAreFilteredWhole) {
  constexpr int w = 50, h = 38;
  YuvImage picture(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) picture.y[y * w + x] = static_cast<std::uint8_t>(40 + 3 * x + 2 * y);
  std::vector<std::uint8_t> alpha(w * h, 255);
  for (int x = 0; x < w / 2; ++x) alpha[x] = 0;  // a transparent half of the first row
  const auto plain = test::encodeVp6({picture}, {.keyInterval = 1, .quantizer = 6});
  const auto withAlpha = test::encodeVp6Alpha({picture}, {alpha}, {.keyInterval = 1, .quantizer = 6});
  const Picture reference = sourcePicture(picture);
  for (std::uint8_t codec : {4, 5}) {
    const auto& frame = codec == 4 ? plain[0] : withAlpha[0];
    const Picture off = decodeAt(frame, 1, w, h, codec);
    const Picture filtered = decodeAt(frame, 5, w, h, codec);
    ASSERT_EQ(filtered.width, w);
    ASSERT_EQ(filtered.height, h);
    EXPECT_NE(filtered, off);
    if (codec == 4) {
      EXPECT_GT(psnr(filtered, reference), psnr(off, reference));
    } else {
      // The alpha plane is not filtered: the transparent pixels stay transparent.
      EXPECT_EQ(filtered.pixels[0], 0u);
      EXPECT_EQ(filtered.pixels[w - 1] >> 24, 255u);
    }
  }
}

TEST(Vp6PostFilter, QuantizerIndexMapsToTheMatchingPostQuantizer) {
  EXPECT_EQ(Vp6PostFilter::postQuantizer(0), 31);   // step 94: beyond the scale
  EXPECT_EQ(Vp6PostFilter::postQuantizer(32), 16);  // step 32
  EXPECT_EQ(Vp6PostFilter::postQuantizer(63), 1);   // step 1
  EXPECT_EQ(Vp6PostFilter::postQuantizer(-5), 31);
  EXPECT_EQ(Vp6PostFilter::postQuantizer(99), 1);
}

}  // namespace
}  // namespace plavex::engine::video
