// BitmapData's pixel operations on small bitmaps: the stored (premultiplied) form and the
// colours scripts read back, clipping, copying and the searches.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "engine/script/player/BitmapOps.h"

using namespace plavex::script::bitmap;

namespace {

// The fill goes through fillRect, so a transparent bitmap stores the colour premultiplied and an
// opaque one drops its alpha, the same way a script's fill would.
ScriptBitmap filled(int w, int h, bool transparent, std::uint32_t argb) {
  ScriptBitmap b(w, h, transparent, 0);
  fillRect(b, {0, 0, w, h}, argb);
  return b;
}

// set is the ARGB colour given to fillRect; read is what pixel32 must return afterwards.
struct RoundTrip {
  std::uint32_t set, read;
};

class ScriptBitmapColours : public ::testing::TestWithParam<RoundTrip> {};

// Colours read back as the reference player's premultiplied storage leaves them.
TEST_P(ScriptBitmapColours, ReadsBackThroughPremultipliedStorage) {
  // A transparent bitmap, so the colour is stored premultiplied and read back from that form.
  ScriptBitmap b(1, 1, true, 0);
  fillRect(b, {0, 0, 1, 1}, GetParam().set);
  EXPECT_EQ(pixel32(b, 0, 0), GetParam().read) << std::hex << GetParam().set;
}

// Example: in 0xaabbccdd, blue 0xdd (221) at alpha 0xaa (170) stores as about 221*170/255 = 147.3,
// which becomes 147. Reading back gives 147*255/170 = 220.5, which drops to 0xdc. At alpha 0 no
// colour survives, so the whole pixel reads as 0.
INSTANTIATE_TEST_SUITE_P(Pixels, ScriptBitmapColours,
                         ::testing::Values(RoundTrip{0xffffffff, 0xffffffff}, RoundTrip{0xaabbccdd, 0xaabbccdc},
                                           RoundTrip{0x80bbbbbb, 0x80bbbbbb}, RoundTrip{0x01ffffff, 0x01ffffff},
                                           RoundTrip{0x00ffffff, 0x00000000}, RoundTrip{0xf00e0e0e, 0xf00e0e0e},
                                           // Reading back divides by the alpha; a result's fraction
                                           // of .55 drops, one of .67 goes up.
                                           RoundTrip{0xa8aeaeae, 0xa8aeaeae}, RoundTrip{0x12345678, 0x12395571},
                                           RoundTrip{0x20202020, 0x20202020}));

TEST(ScriptBitmap, OpaqueBitmapsIgnoreAlpha) {
  // The alpha of 0 is ignored: an opaque bitmap always reads back with alpha 0xff.
  ScriptBitmap b = filled(2, 2, false, 0x00123456);
  EXPECT_EQ(pixel32(b, 1, 1), 0xff123456u);
  // x = 2 lies one past the last column of a 2-wide bitmap.
  EXPECT_EQ(pixel32(b, 2, 0), 0u) << "outside reads as nothing";
}

TEST(ScriptBitmap, FillRectClipsToTheBitmap) {
  ScriptBitmap b = filled(3, 3, true, 0);
  // The rectangle is {x, y, w, h}: x runs from -5 up to, but not including, 2, and y from 1 up to
  // 101. Clipped to the bitmap, only columns 0-1 of rows 1-2 change, so (0,0) and (2,2) stay
  // clear.
  fillRect(b, {-5, 1, 7, 100}, 0xff112233);
  EXPECT_EQ(pixel32(b, 0, 0), 0u);
  EXPECT_EQ(pixel32(b, 1, 2), 0xff112233u);
  EXPECT_EQ(pixel32(b, 2, 2), 0u) << "the rectangle ends at x = 2";
}

TEST(ScriptBitmap, CopyPixelsOntoOpaqueKeepsPremultipliedColour) {
  ScriptBitmap src = filled(1, 1, true, 0xf00e0e0e);
  ScriptBitmap dst = filled(1, 1, false, 0xff000000);
  copyPixels(dst, src, {0, 0, 1, 1}, 0, 0, nullptr, 0, 0, false);
  // The source stores 0x0e at alpha 0xf0 as about 14*240/255 = 13.2, giving 0x0d. The opaque
  // destination takes that stored value as it is, and does not get back 0x0e.
  EXPECT_EQ(pixel32(dst, 0, 0), 0xff0d0d0du);
}

TEST(ScriptBitmap, CopyPixelsWithinOneBitmapReadsBeforeWriting) {
  ScriptBitmap b(3, 1, false, 0);
  b.at(0, 0) = 0xff000001;
  b.at(1, 0) = 0xff000002;
  b.at(2, 0) = 0xff000003;
  // Source and destination overlap, moved one step right. Copying pixel by pixel from the left
  // would spread pixel 0 across the whole row; the expected 1 and 2 show that the source is read
  // before anything is written.
  copyPixels(b, b, {0, 0, 2, 1}, 1, 0, nullptr, 0, 0, false);
  EXPECT_EQ(pixel32(b, 1, 0), 0xff000001u);
  EXPECT_EQ(pixel32(b, 2, 0), 0xff000002u);
}

// The alpha bitmap scales the source down (by a shift, as the reference player does) and
// leaves the pixels it does not reach alone.
TEST(ScriptBitmap, CopyPixelsThroughAnAlphaBitmap) {
  ScriptBitmap src = filled(2, 1, false, 0xff345678);
  ScriptBitmap mask = filled(1, 1, true, 0x12000000);
  ScriptBitmap dst = filled(2, 1, true, 0x40ffffff);
  copyPixels(dst, src, {0, 0, 2, 1}, 0, 0, &mask, 0, 0, false);
  // The mask is 1x1, so only (0,0) gets the masked copy; (1,0) lies outside the mask.
  EXPECT_EQ(pixel32(dst, 0, 0), 0x112d5a78u);
  EXPECT_EQ(pixel32(dst, 1, 0), 0x40ffffffu) << "beyond the mask";
}

// A transparent source through a mask: the alpha scales down by a shift, the colour is
// taken back to its straight value and multiplied by the new alpha, rounding to nearest.
TEST(ScriptBitmap, CopyPixelsThroughAMaskRemultipliesTheStraightColour) {
  ScriptBitmap src = filled(1, 1, true, 0xaa2288dd);  // stored 0xaa175b93
  ScriptBitmap mask = filled(1, 1, true, 0xee000000);
  ScriptBitmap dst = filled(1, 1, true, 0);
  copyPixels(dst, src, {0, 0, 1, 1}, 0, 0, &mask, 0, 0, false);
  // at() gives the raw stored word, so this checks the premultiplied result itself and not a
  // colour converted back.
  EXPECT_EQ(dst.at(0, 0), 0x9e165589u) << std::hex << dst.at(0, 0);
}

TEST(ScriptBitmap, CopyChannelMovesOneChannel) {
  ScriptBitmap src = filled(2, 2, true, 0x12345678);
  ScriptBitmap dst = filled(3, 3, false, 0xffbbccdd);
  // The channel copy lands at (1,1) through (2,2), so (0,0) keeps its colour and only the blue
  // byte of the pixels it reaches changes.
  copyChannel(dst, src, {0, 0, 2, 2}, 1, 1, 2, 4);  // green into blue
  EXPECT_EQ(pixel32(dst, 0, 0), 0xffbbccddu);
  EXPECT_EQ(pixel32(dst, 2, 2), 0xffbbcc55u);
}

TEST(ScriptBitmap, MergeMixesUnmultipliedChannels) {
  ScriptBitmap src = filled(1, 1, true, 0x12345678);
  ScriptBitmap dst = filled(1, 1, true, 0xaabbccdd);
  // With 256 as the alpha multiplier, the merged alpha is the source's 0x12. The mixed colour is
  // therefore stored at that low alpha, and all three channels read back as 0xaa.
  merge(dst, src, {0, 0, 1, 1}, 0, 0, 32, 64, 128, 256);
  EXPECT_EQ(pixel32(dst, 0, 0), 0x12aaaaaau);
}

// The mixed colour is stored premultiplied by the mixed alpha and read back from there.
TEST(ScriptBitmap, MergedColourReadsBackThroughTheMixedAlpha) {
  ScriptBitmap src = filled(1, 1, true, 0x12345678);
  ScriptBitmap dst = filled(1, 1, true, 0xaabbccdd);
  // An alpha multiplier of 3 keeps the mixed alpha near the destination's 0xaa (0xa8 is expected),
  // so the colour keeps more of its precision than in the test above.
  merge(dst, src, {0, 0, 1, 1}, 0, 0, 32, 64, 128, 3);
  EXPECT_EQ(pixel32(dst, 0, 0), 0xa8aaaea5u);
}

TEST(ScriptBitmap, FloodFillStopsAtOtherColours) {
  ScriptBitmap b = filled(3, 3, false, 0xff000000);
  fillRect(b, {1, 0, 1, 3}, 0xffffffff);  // a wall down the middle
  // The white column at x = 1 splits the bitmap. A fill starting at (0,0) reaches (0,2) but never
  // (2,0), and returns true because pixels changed.
  EXPECT_TRUE(floodFill(b, 0, 0, 0xffff0000));
  EXPECT_EQ(pixel32(b, 0, 2), 0xffff0000u);
  EXPECT_EQ(pixel32(b, 2, 0), 0xff000000u);
  EXPECT_FALSE(floodFill(b, 0, 0, 0xffff0000)) << "already that colour";
  EXPECT_FALSE(floodFill(b, 5, 0, 0xff00ff00)) << "outside";
}

TEST(ScriptBitmap, ColourBoundsFindsTheBoxOfMatches) {
  ScriptBitmap b = filled(4, 4, false, 0xff000000);
  b.at(1, 2) = 0xffff0000;
  b.at(2, 1) = 0xffff0000;
  // With mask 0xffffffff and findColor true, the box covers the red pixels at (1,2) and (2,1): x
  // 1-2 and y 1-2, so it is 2 by 2.
  IntRect r = colorBounds(b, 0xffffffff, 0xffff0000, true);
  EXPECT_EQ(r.x, 1);
  EXPECT_EQ(r.y, 1);
  EXPECT_EQ(r.w, 2);
  EXPECT_EQ(r.h, 2);
  EXPECT_TRUE(colorBounds(b, 0xffffffff, 0xff00ff00, true).empty());
  // With findColor false, the search is for pixels that are not black; those are the same two red
  // pixels, so the width is again 2.
  EXPECT_EQ(colorBounds(b, 0xffffffff, 0xff000000, false).w, 2);
}

TEST(ScriptBitmap, NoiseFollowsTheMinimalStandardGenerator) {
  ScriptBitmap b(3, 1, true, 0);
  // The same seed must always give these exact pixels; with this channel option the alpha stays
  // 0xff.
  noise(b, 128, 0, 255, 7, false);
  EXPECT_EQ(pixel32(b, 0, 0), 0xff8090e0u);
  EXPECT_EQ(pixel32(b, 1, 0), 0xff3a441cu);
  // In grey mode, one value fills red, green and blue alike.
  noise(b, 128, 0, 255, 1, true);
  EXPECT_EQ(pixel32(b, 0, 0), 0xff808080u) << "grey: one value for all three";
}

TEST(ScriptBitmap, ThresholdCountsAndPaintsPassingPixels) {
  ScriptBitmap src(2, 1, false, 0);
  src.at(0, 0) = 0xff000010;
  src.at(1, 0) = 0xff000080;
  ScriptBitmap dst = filled(2, 1, true, 0);
  // Using the low byte of each pixel: 0x10 < 0x40 passes and is painted red, while 0x80 fails.
  // Because of the final true, the failing pixel is copied from the source. The return value
  // counts only the passing pixel.
  int n = threshold(dst, src, {0, 0, 2, 1}, 0, 0, Compare::Less, 0x40, 0xffff0000, 0x000000ff, true);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(pixel32(dst, 0, 0), 0xffff0000u);
  EXPECT_EQ(pixel32(dst, 1, 0), 0xff000080u) << "copySource brings the failing pixel over";
  // An operator string followed by extra characters is not recognised.
  EXPECT_FALSE(compareOperator(">=(").has_value());
}

TEST(ScriptBitmap, DifferenceWrapsChannelsAndMarksAlphaOnlyChanges) {
  ScriptBitmap a = filled(2, 1, true, 0xff333333);
  ScriptBitmap b = filled(2, 1, true, 0xff666666);
  b.at(1, 0) = a.at(1, 0);
  // Channels subtract modulo 256: 0x33 - 0x66 wraps to 0xcd. Identical pixels read as 0.
  auto d = difference(a, b);
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(pixel32(*d, 0, 0), 0xffcdcdcdu);
  EXPECT_EQ(pixel32(*d, 1, 0), 0u);
  ScriptBitmap c = filled(1, 1, true, 0xffffffff), e = filled(1, 1, true, 0xfdffffff);
  // When only the alpha differs (0xff against 0xfd), the pixel is white with alpha 0xff - 0xfd =
  // 0x02.
  EXPECT_EQ(pixel32(*difference(c, e), 0, 0), 0x02ffffffu);
  // With no difference at all, there is no bitmap.
  EXPECT_FALSE(difference(c, c).has_value());
}

TEST(ScriptBitmap, ScrollMovesContentAndLeavesTheRest) {
  ScriptBitmap b(3, 1, false, 0);
  b.at(0, 0) = 0xff000001;
  b.at(1, 0) = 0xff000002;
  b.at(2, 0) = 0xff000003;
  // Scrolling right by 1 leaves column 0 as it was; the uncovered strip is not cleared.
  scroll(b, 1, 0);
  EXPECT_EQ(pixel32(b, 0, 0), 0xff000001u);
  EXPECT_EQ(pixel32(b, 1, 0), 0xff000001u);
  EXPECT_EQ(pixel32(b, 2, 0), 0xff000002u);
}

// paletteMap: each channel's table entry, summed as ARGB numbers.
std::array<std::uint32_t, 256> table(std::uint32_t (*entry)(std::uint32_t)) {
  // One entry for each possible channel value 0-255.
  std::array<std::uint32_t, 256> t{};
  for (std::uint32_t i = 0; i < 256; ++i) t[i] = entry(i);
  return t;
}

TEST(PaletteMap, LooksUpEachChannelAndSumsTheEntries) {
  ScriptBitmap src = filled(1, 1, true, 0xff102030);
  ScriptBitmap dst(1, 1, true, 0);
  Palettes p;
  // Red's entries land in blue, blue's in red; green and alpha pass unchanged.
  p.red = table([](std::uint32_t c) { return c; });
  // Only the value 0x30, the source's blue, has a non-zero entry, and that entry sits in red's
  // position.
  p.blue = table([](std::uint32_t c) { return c == 0x30 ? 0x00400000u : 0u; });
  paletteMap(dst, src, {0, 0, 1, 1}, 0, 0, p);
  // 0x10 (red's entry) + 0x2000 (green) + 0x400000 (blue's entry) + 0xff000000 (alpha).
  EXPECT_EQ(pixel32(dst, 0, 0), 0xff402010u) << std::hex << pixel32(dst, 0, 0);
}

TEST(PaletteMap, WorksOnUnmultipliedColoursAndKeepsUntabledChannels) {
  ScriptBitmap src = filled(1, 1, true, 0x80ff0000);
  ScriptBitmap dst(1, 1, true, 0);
  Palettes p;
  p.red = table([](std::uint32_t c) { return c == 0xff ? 0x00000022u : 0x00000077u; });
  paletteMap(dst, src, {0, 0, 1, 1}, 0, 0, p);
  // Red 0xff at alpha 0x80 is taken back to 0xff before the lookup, since entry 0x22, not 0x77,
  // shows up. Alpha, which has no table, stays 0x80.
  EXPECT_EQ(pixel32(dst, 0, 0), 0x80000022u) << std::hex << pixel32(dst, 0, 0);
}

TEST(PaletteMap, ClipsToBothBitmaps) {
  ScriptBitmap src = filled(3, 3, false, 0xff000001);
  ScriptBitmap dst = filled(3, 3, false, 0xff000000);
  Palettes p;
  p.blue = table([](std::uint32_t c) { return c * 0x80u; });
  // From (2,2), only the destination's corner (2,2) lies inside. The second call, from (-1,-1),
  // reaches only (0,0). Blue 1 maps to 1*0x80 = 0x80.
  paletteMap(dst, src, {0, 0, 10, 10}, 2, 2, p);
  paletteMap(dst, src, {0, 0, 2, 2}, -1, -1, p);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x)
      EXPECT_EQ(pixel32(dst, x, y), (x == 2 && y == 2) || (x == 0 && y == 0) ? 0xff000080u : 0xff000000u)
          << x << "," << y;
  // Far outside: nothing happens.
  paletteMap(dst, src, {0, 0, 3, 3}, 2147483647, -2147483647 - 1, p);
}

PerlinOptions perlin(int seed) {
  PerlinOptions o;
  // A fixed base of 8, 3 octaves and fractal mode, so only the seed varies between callers.
  o.baseX = 8, o.baseY = 8, o.octaves = 3, o.seed = seed, o.fractal = true;
  return o;
}

TEST(PerlinNoise, SameSeedSamePictureOtherSeedAnother) {
  ScriptBitmap a(16, 16, true, 0), b(16, 16, true, 0), c(16, 16, true, 0);
  perlinNoise(a, perlin(7));
  perlinNoise(b, perlin(7));
  perlinNoise(c, perlin(8));
  EXPECT_EQ(a.pixels, b.pixels);
  EXPECT_NE(a.pixels, c.pixels);
}

TEST(PerlinNoise, ChannelsFollowTheOptions) {
  struct Case {
    int channels;
    bool gray, fractal;
  };
  // As the checks below read it, bit 8 is alpha, bit 2 green and bit 4 blue; 8 | 7 is 15, so all
  // four channels at once.
  for (Case k : {Case{7, false, true}, Case{1, false, false}, Case{15, false, true}, Case{7, true, true},
                 Case{8 | 7, true, false}}) {
    ScriptBitmap b(12, 12, true, 0);
    PerlinOptions o = perlin(3);
    o.channels = k.channels, o.gray = k.gray, o.fractal = k.fractal;
    perlinNoise(b, o);
    bool varies = false;
    for (int y = 0; y < b.height; ++y) {
      for (int x = 0; x < b.width; ++x) {
        std::uint32_t p = pixel32(b, x, y);
        varies |= p != pixel32(b, 0, 0);
        if (!(k.channels & 8)) EXPECT_EQ(p >> 24, 255u);
        if (k.gray) {
          EXPECT_EQ(p >> 16 & 0xff, p >> 8 & 0xff) << k.channels;
          EXPECT_EQ(p >> 8 & 0xff, p & 0xff) << k.channels;
        } else {
          if (!(k.channels & 2)) EXPECT_EQ(p >> 8 & 0xff, 0u);
          if (!(k.channels & 4)) EXPECT_EQ(p & 0xff, 0u);
        }
      }
    }
    // At least one pixel must differ from (0,0), so a flat picture fails even when every channel
    // check passes.
    EXPECT_TRUE(varies) << k.channels;
  }
}

// Fractal noise centres on middle grey; turbulence, summing magnitudes, starts from black.
TEST(PerlinNoise, FractalCentresOnGreyTurbulenceOnBlack) {
  auto mean = [](bool fractal) {
    ScriptBitmap b(32, 32, false, 0);
    PerlinOptions o = perlin(11);
    o.fractal = fractal, o.channels = 1;
    perlinNoise(b, o);
    double sum = 0;
    for (int y = 0; y < b.height; ++y)
      for (int x = 0; x < b.width; ++x) sum += pixel32(b, x, y) >> 16 & 0xff;
    return sum / (b.width * b.height);
  };
  // The mean red value of 32x32 fractal noise must lie within 30 of 127.5; turbulence must average
  // below 100.
  EXPECT_NEAR(mean(true), 127.5, 30);
  EXPECT_LT(mean(false), 100);
}

// Stitched noise tiles: the last column runs on into the first as smoothly as neighbours do.
TEST(PerlinNoise, StitchingJoinsTheEdges) {
  auto edgeJump = [](bool stitch) {
    ScriptBitmap b(24, 24, false, 0);
    PerlinOptions o = perlin(5);
    o.octaves = 1, o.channels = 1, o.stitch = stitch;
    perlinNoise(b, o);
    auto red = [&](int x, int y) { return static_cast<int>(pixel32(b, x, y) >> 16 & 0xff); };
    double edge = 0, inner = 0;
    for (int y = 0; y < b.height; ++y) {
      edge += std::abs(red(0, y) - red(b.width - 1, y));
      for (int x = 0; x + 1 < b.width; ++x) inner += std::abs(red(x, y) - red(x + 1, y));
    }
    // The mean jump across the edge is divided by the mean jump between neighbours, plus 1 so that
    // flat noise cannot divide by zero. Example: an edge jump of 6 and a neighbour jump of 3 give
    // 6 / 4 = 1.5.
    return (edge / b.height) / (inner / (b.height * (b.width - 1)) + 1);
  };
  EXPECT_LT(edgeJump(true), 1.5);
  EXPECT_GT(edgeJump(false), edgeJump(true));
}

TEST(PerlinNoise, ExtremeArgumentsStayBounded) {
  ScriptBitmap b(8, 8, true, 0);
  // NaN, huge, tiny and negative bases, together with the most negative seed, the largest octave
  // count and infinite offsets; the loop checks only that each call returns.
  for (double base : {0.0, -3.0, 1e-300, 1e300, std::numeric_limits<double>::quiet_NaN()}) {
    PerlinOptions o = perlin(-2147483647 - 1);
    o.baseX = base, o.baseY = -base, o.octaves = 2147483647, o.stitch = true;
    o.offsets = {{1e308, -1e308}, {std::numeric_limits<double>::infinity(), 0}};
    perlinNoise(b, o);
  }
  PerlinOptions none = perlin(1);
  none.octaves = -5;
  perlinNoise(b, none);
  // Negative octaves add no noise, so every pixel is 0x80 in each colour channel with alpha 0xff.
  EXPECT_EQ(pixel32(b, 3, 3), 0xff808080u) << "no octaves: flat middle grey";
}

}  // namespace
