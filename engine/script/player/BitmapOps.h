#pragma once
// Pixel operations of BitmapData on premultiplied pixels, with the reference player's
// rounding: colours go in and out unmultiplied, and an opaque bitmap keeps alpha at 255.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/ScriptBitmap.h"

namespace plavex::script::bitmap {

using engine::ScriptBitmap;

// 0xAARRGGBB as scripts give it, to and from the stored form.
std::uint32_t premultiply(std::uint32_t argb);
std::uint32_t unpremultiply(std::uint32_t stored);
// What a bitmap stores for a script colour (an opaque one drops the alpha).
std::uint32_t storedColor(const ScriptBitmap& b, std::uint32_t argb);
// The colour scripts read for a stored value.
std::uint32_t readable(const ScriptBitmap& b, std::uint32_t stored);
// The unmultiplied colour at a pixel; 0 outside.
std::uint32_t pixel32(const ScriptBitmap& b, int x, int y);

struct IntRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool empty() const { return w <= 0 || h <= 0; }
};

// Channel multipliers and offsets as flash.geom.ColorTransform holds them.
struct ColorMix {
  double mr = 1, mg = 1, mb = 1, ma = 1, ar = 0, ag = 0, ab = 0, aa = 0;
};

void fillRect(ScriptBitmap& b, IntRect r, std::uint32_t argb);
// Copies `area` of `src` to (dx, dy); the alpha bitmap's alpha (from its point) masks the
// source, and with `mergeAlpha` the result lies over what was there.
void copyPixels(ScriptBitmap& dst, const ScriptBitmap& src, IntRect area, int dx, int dy,
                const ScriptBitmap* alpha, int ax, int ay, bool mergeAlpha);
// Channels are the flags 1 red, 2 green, 4 blue, 8 alpha.
void copyChannel(ScriptBitmap& dst, const ScriptBitmap& src, IntRect area, int dx, int dy, int srcChannel,
                 int dstChannel);
void colorTransform(ScriptBitmap& b, IntRect r, const ColorMix& mix);
// Weights 0..256 per channel, the source's share.
void merge(ScriptBitmap& dst, const ScriptBitmap& src, IntRect area, int dx, int dy, int mr, int mg, int mb, int ma);
// Whether anything was filled.
bool floodFill(ScriptBitmap& b, int x, int y, std::uint32_t argb);
// Smallest box around the pixels whose masked colour is (or, without `find`, is not) `color`.
IntRect colorBounds(const ScriptBitmap& b, std::uint32_t mask, std::uint32_t color, bool find);
void scroll(ScriptBitmap& b, int dx, int dy);
// The operator ("<", "<=", ">", ">=", "==", "!=") or none when it is not one.
enum class Compare { Less, LessEqual, Greater, GreaterEqual, Equal, NotEqual };
std::optional<Compare> compareOperator(std::string_view op);
// Sets the pixels whose masked source colour passes the test to `color`; the others get the
// source's when `copySource`. The count of pixels set.
int threshold(ScriptBitmap& dst, const ScriptBitmap& src, IntRect area, int dx, int dy, Compare op,
              std::uint32_t threshold, std::uint32_t color, std::uint32_t mask, bool copySource);
// Random channels from `seed` between low and high; `channels` as in copyChannel.
void noise(ScriptBitmap& b, int seed, int low, int high, int channels, bool gray);
// Moves `count` pixels of `src` (or the fill colour, when src is dst) into dst in a
// pseudo-random order; the next seed.
int pixelDissolve(ScriptBitmap& dst, const ScriptBitmap& src, IntRect area, int dx, int dy, int seed, int count,
                  std::uint32_t fill);
// paletteMap(): a 256-entry table per channel; a channel without one passes unchanged.
struct Palettes {
  std::optional<std::array<std::uint32_t, 256>> red, green, blue, alpha;
};
// Each source channel looks up its table; the sum of the entries (as ARGB, wrapping) is the
// new colour at (dx, dy).
void paletteMap(ScriptBitmap& dst, const ScriptBitmap& src, IntRect area, int dx, int dy, const Palettes& palettes);

// perlinNoise(): gradient noise of `octaves` octaves (each twice the frequency, half the
// weight of the one before), cells of baseX by baseY pixels; `offsets` move the octaves in
// pixels. Fractal noise sums the signed noise, turbulence its magnitude.
struct PerlinOptions {
  double baseX = 0, baseY = 0;
  int octaves = 0;
  int seed = 0;
  bool stitch = false, fractal = false;
  int channels = 7;
  bool gray = false;
  std::vector<std::pair<double, double>> offsets;
};
void perlinNoise(ScriptBitmap& b, const PerlinOptions& options);

// compare(): none when equal, else the difference bitmap.
std::optional<ScriptBitmap> difference(const ScriptBitmap& a, const ScriptBitmap& b);

}  // namespace plavex::script::bitmap
