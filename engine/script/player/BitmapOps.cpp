/*
 * Pixel operations on engine::ScriptBitmap, where a transparent bitmap stores premultiplied ARGB
 * and an opaque one keeps alpha at 255. Script colours enter through storedColor and leave through
 * readable, so callers always work in unmultiplied 0xAARRGGBB. Operations between two bitmaps
 * first find the overlapping Span with clipCopy, then snapshot the source before writing, which
 * keeps a copy correct when dst and src are the same bitmap. The random operations share the
 * MinimalStandard generator, so the order in which they draw numbers fixes their output. Each
 * function that changes a bitmap increments its revision once it has written.
 */
#include "engine/script/player/BitmapOps.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace plavex::script::bitmap {

namespace {

// Shift 16 gives red, 8 green, 0 blue and 24 alpha.
std::uint32_t channel(std::uint32_t v, int shift) { return v >> shift & 0xff; }
// Nothing is masked here, so each part must already be 0..255 or it spills into the channel above.
std::uint32_t pack(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return a << 24 | r << 16 | g << 8 | b;
}

// The part of `area` (in src) that lands inside both bitmaps at (dx, dy), as the source
// box and the destination corner.
struct Span {
  // Source corner, destination corner and a size that is zero in both directions when nothing
  // overlaps.
  int sx = 0, sy = 0, dx = 0, dy = 0, w = 0, h = 0;
};
// Each axis is trimmed on its own. For example, area.x 2, dx -4, width 10, a 20-wide source and a
// 10-wide destination: `to` is negative, so `from` becomes 6, `len` 6 and `to` 0, and min(6, 14,
// 10) leaves source columns 6..11 landing on destination columns 0..5.
Span clipCopy(const ScriptBitmap& dst, const ScriptBitmap& src, IntRect area, int dx, int dy) {
  // In 64 bits: scripts may pass any 32-bit numbers.
  auto trim = [](long long from, long long to, long long len, long long fromLimit, long long toLimit, int& outFrom,
                 int& outTo, int& outLen) {
    if (from < 0) { to -= from; len += from; from = 0; }
    if (to < 0) { from -= to; len += to; to = 0; }
    // A start past a bitmap's edge makes its limit negative, and the next line turns that into an
    // empty span.
    len = std::min({len, fromLimit - from, toLimit - to});
    // Zeroed corners keep a later snapshot or write from using an out-of-range start when the
    // length is 0.
    if (len <= 0) len = 0, from = 0, to = 0;
    outFrom = static_cast<int>(from), outTo = static_cast<int>(to), outLen = static_cast<int>(len);
  };
  Span s;
  trim(area.x, dx, area.w, src.width, dst.width, s.sx, s.dx, s.w);
  trim(area.y, dy, area.h, src.height, dst.height, s.sy, s.dy, s.h);
  return s;
}

// The corners are clamped separately, so x -5 with w 10 on an 8-wide bitmap gives left 0 and width
// 5, and a negative size gives width 0.
IntRect clipTo(const ScriptBitmap& b, long long x, long long y, long long w, long long h) {
  long long left = std::clamp<long long>(x, 0, b.width), top = std::clamp<long long>(y, 0, b.height);
  long long right = std::clamp<long long>(x + w, 0, b.width), bottom = std::clamp<long long>(y + h, 0, b.height);
  return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(std::max(0LL, right - left)),
          static_cast<int>(std::max(0LL, bottom - top))};
}
IntRect clipTo(const ScriptBitmap& b, IntRect r) { return clipTo(b, r.x, r.y, r.w, r.h); }

// Rows of the source read before any writing: copies within one bitmap may overlap.
std::vector<std::uint32_t> snapshot(const ScriptBitmap& src, const Span& s) {
  // Row-major with a stride of s.w; the callers index it as y * s.w + x.
  std::vector<std::uint32_t> out(static_cast<std::size_t>(s.w) * s.h);
  for (int y = 0; y < s.h; ++y)
    for (int x = 0; x < s.w; ++x) out[static_cast<std::size_t>(y) * s.w + x] = src.at(s.sx + x, s.sy + y);
  return out;
}

std::uint32_t clampByte(double v) {
  // Written as !(v > 0) so that NaN also gives 0. Fractions are truncated, so 254.9 gives 254.
  if (!(v > 0)) return 0;
  return v >= 255 ? 255 : static_cast<std::uint32_t>(v);
}

}  // namespace

std::uint32_t premultiply(std::uint32_t argb) {
  std::uint32_t a = argb >> 24;
  if (a == 255) return argb;
  // Rounds to nearest. Channel 255 at alpha 128 gives (32640 + 127) / 255 = 128.
  auto m = [a](std::uint32_t c) { return (c * a + 127) / 255; };
  return pack(a, m(channel(argb, 16)), m(channel(argb, 8)), m(channel(argb, 0)));
}

std::uint32_t unpremultiply(std::uint32_t stored) {
  std::uint32_t a = stored >> 24;
  if (a == 255) return stored;
  // A fully transparent pixel reads as 0 in every channel.
  if (a == 0) return 0;
  // c * 255 / a, rounded up only from five eighths on.
  auto u = [a](std::uint32_t c) { return std::min<std::uint32_t>(255, (c * 255 * 8 + 3 * a) / (8 * a)); };
  return pack(a, u(channel(stored, 16)), u(channel(stored, 8)), u(channel(stored, 0)));
}

std::uint32_t storedColor(const ScriptBitmap& b, std::uint32_t argb) {
  // An opaque bitmap keeps the straight colour and forces alpha to 255.
  return b.transparent ? premultiply(argb) : (argb | 0xff000000u);
}

// An opaque bitmap hands out what it holds: only threshold's copies put other alphas there.
std::uint32_t readable(const ScriptBitmap& b, std::uint32_t stored) { return b.transparent ? unpremultiply(stored) : stored; }

std::uint32_t pixel32(const ScriptBitmap& b, int x, int y) { return b.contains(x, y) ? readable(b, b.at(x, y)) : 0; }

void fillRect(ScriptBitmap& b, IntRect r, std::uint32_t argb) {
  // A negative size reaches back from the corner.
  long long x = r.x, y = r.y, w = r.w, h = r.h;
  // Done in 64 bits so x + w cannot overflow. For example {10, 10, -4, 3} covers columns 6..9.
  if (w < 0) x += w, w = -w;
  if (h < 0) y += h, h = -h;
  IntRect c = clipTo(b, x, y, w, h);
  std::uint32_t v = storedColor(b, argb);
  for (int y = c.y; y < c.y + c.h; ++y) std::fill_n(&b.at(c.x, y), c.w, v);
  ++b.revision;
}

namespace {
// A premultiplied pixel seen through a mask of alpha m: the alpha scales down by a shift,
// and the colour, taken back to its straight value, is multiplied by the new alpha.
std::uint32_t throughMask(std::uint32_t premultiplied, std::uint32_t m) {
  // Worked example: stored alpha 200 with mask 128 gives masked alpha 25600 >> 8 = 100. A straight
  // red of 255 (stored 200) then becomes (255 * 100 + 127) / 255 = 100.
  const std::uint32_t a = premultiplied >> 24;
  if (a == 0) return 0;
  // The shift divides by 256, so even m 255 would lower the alpha slightly. That is why the caller
  // skips the mask when m is 255.
  const std::uint32_t masked = (a * m) >> 8;
  auto colour = [a, masked](std::uint32_t c) {
    const std::uint32_t straight = std::min<std::uint32_t>(255, (c * 255 + a / 2) / a);
    return (straight * masked + 127) / 255;
  };
  return pack(masked, colour(channel(premultiplied, 16)), colour(channel(premultiplied, 8)),
              colour(channel(premultiplied, 0)));
}
}  // namespace

void copyPixels(ScriptBitmap& dst, const ScriptBitmap& src, IntRect area, int dx, int dy, const ScriptBitmap* alpha,
                int ax, int ay, bool mergeAlpha) {
  Span s = clipCopy(dst, src, area, dx, dy);
  std::vector<std::uint32_t> from = snapshot(src, s);
  for (int y = 0; y < s.h; ++y) {
    for (int x = 0; x < s.w; ++x) {
      std::uint32_t p = from[static_cast<std::size_t>(y) * s.w + x];
      // An opaque source is read as fully opaque whatever alpha bits it holds.
      if (!src.transparent) p |= 0xff000000u;
      if (alpha) {
        // The mask's alpha scales the premultiplied source; pixels beyond the mask stay as they are.
        long long mxl = static_cast<long long>(ax) + (s.sx + x - area.x), myl = static_cast<long long>(ay) + (s.sy + y - area.y);
        if (mxl < 0 || myl < 0 || mxl >= alpha->width || myl >= alpha->height) continue;
        int mx = static_cast<int>(mxl), my = static_cast<int>(myl);
        // An opaque mask lets everything through.
        std::uint32_t m = alpha->transparent ? alpha->at(mx, my) >> 24 : 255;
        if (m != 255) p = throughMask(p, m);
      }
      std::uint32_t& d = dst.at(s.dx + x, s.dy + y);
      // An opaque destination has nothing to let through: the source always lies over it.
      if (mergeAlpha || !dst.transparent) {
        // Premultiplied source over destination: result = src + dst * (255 - srcAlpha) / 255. Red
        // 128 at alpha 128 over an opaque red 255 gives 128 + 255 * 127 / 255 = 255, and the alpha
        // also reaches 255.
        std::uint32_t inv = 255 - (p >> 24);
        auto over = [inv](std::uint32_t sc, std::uint32_t dc) { return std::min<std::uint32_t>(255, sc + dc * inv / 255); };
        p = pack(over(p >> 24, d >> 24), over(channel(p, 16), channel(d, 16)), over(channel(p, 8), channel(d, 8)),
                 over(channel(p, 0), channel(d, 0)));
      }
      // Alpha is forced to 255 again for an opaque destination, because the blend may leave it
      // below 255.
      d = dst.transparent ? p : (p | 0xff000000u);
    }
  }
  ++dst.revision;
}

void copyChannel(ScriptBitmap& dst, const ScriptBitmap& src, IntRect area, int dx, int dy, int srcChannel,
                 int dstChannel) {
  // Only single flags are known, so a combination such as 3 maps to -1.
  auto shiftOf = [](int flag) -> int {
    switch (flag) {
      case 1: return 16;
      case 2: return 8;
      case 4: return 0;
      case 8: return 24;
    }
    return -1;
  };
  // An unknown source channel reads as zeros; an unknown destination changes nothing.
  int from = shiftOf(srcChannel), to = shiftOf(dstChannel);
  if (to < 0) return;
  // An opaque bitmap has no alpha to write.
  if (to == 24 && !dst.transparent) return;
  Span s = clipCopy(dst, src, area, dx, dy);
  std::vector<std::uint32_t> pixels = snapshot(src, s);
  for (int y = 0; y < s.h; ++y) {
    for (int x = 0; x < s.w; ++x) {
      std::uint32_t sp = readable(src, pixels[static_cast<std::size_t>(y) * s.w + x]);
      std::uint32_t& d = dst.at(s.dx + x, s.dy + y);
      // The channel is swapped in the unmultiplied colour and then stored again. Writing alpha 0
      // into a transparent destination therefore also clears its colour channels.
      std::uint32_t dp = readable(dst, d);
      dp = (dp & ~(0xffu << to)) | ((from < 0 ? 0 : channel(sp, from)) << to);
      d = storedColor(dst, dp);
    }
  }
  ++dst.revision;
}

void colorTransform(ScriptBitmap& b, IntRect r, const ColorMix& mix) {
  IntRect c = clipTo(b, r);
  const bool alphaOnly =
      mix.mr == 1 && mix.mg == 1 && mix.mb == 1 && mix.ar == 0 && mix.ag == 0 && mix.ab == 0 && mix.aa == 0;
  for (int y = c.y; y < c.y + c.h; ++y) {
    for (int x = c.x; x < c.x + c.w; ++x) {
      if (alphaOnly && b.transparent) {
        // Scaling only the alpha up leaves the premultiplied colours as they are.
        std::uint32_t p = b.at(x, y), a = p >> 24;
        std::uint32_t raised = clampByte(std::floor(a * mix.ma + mix.aa));
        // A lower alpha falls through to the general path, which unmultiplies, scales and
        // premultiplies again.
        if (raised >= a) {
          b.at(x, y) = (p & 0xffffff) | raised << 24;
          continue;
        }
      }
      std::uint32_t p = readable(b, b.at(x, y));
      // Each channel is floored before clamping, so 100 * 1.5 + 0.7 gives 150.
      std::uint32_t a = b.transparent ? clampByte(std::floor((p >> 24) * mix.ma + mix.aa)) : 255;
      std::uint32_t red = clampByte(std::floor(channel(p, 16) * mix.mr + mix.ar));
      std::uint32_t green = clampByte(std::floor(channel(p, 8) * mix.mg + mix.ag));
      std::uint32_t blue = clampByte(std::floor(channel(p, 0) * mix.mb + mix.ab));
      b.at(x, y) = storedColor(b, pack(a, red, green, blue));
    }
  }
  ++b.revision;
}

void merge(ScriptBitmap& dst, const ScriptBitmap& src, IntRect area, int dx, int dy, int mr, int mg, int mb, int ma) {
  Span s = clipCopy(dst, src, area, dx, dy);
  std::vector<std::uint32_t> pixels = snapshot(src, s);
  auto mix = [](std::uint32_t sc, std::uint32_t dc, int w) {
    // In 64 bits because a script may pass any int weight. Source 200, destination 100 and weight
    // 128 give (25600 + 12800) / 256 = 150. Weights outside 0..256 are clamped through the 0..255
    // result.
    long long v = (static_cast<long long>(sc) * w + static_cast<long long>(dc) * (256 - w)) / 256;
    return static_cast<std::uint32_t>(std::clamp<long long>(v, 0, 255));
  };
  for (int y = 0; y < s.h; ++y) {
    for (int x = 0; x < s.w; ++x) {
      std::uint32_t sp = readable(src, pixels[static_cast<std::size_t>(y) * s.w + x]);
      std::uint32_t& d = dst.at(s.dx + x, s.dy + y);
      std::uint32_t dp = readable(dst, d);
      d = storedColor(dst, pack(mix(sp >> 24, dp >> 24, ma), mix(channel(sp, 16), channel(dp, 16), mr),
                                mix(channel(sp, 8), channel(dp, 8), mg), mix(channel(sp, 0), channel(dp, 0), mb)));
    }
  }
  ++dst.revision;
}

bool floodFill(ScriptBitmap& b, int x, int y, std::uint32_t argb) {
  if (!b.contains(x, y)) return false;
  // Stored values are compared exactly, so neighbours must match in every bit, alpha included.
  const std::uint32_t from = b.at(x, y), to = storedColor(b, argb);
  // Without this early return, a pixel repainted to `to` would still equal `from`, so pixels would
  // be queued again and the fill would never end. The revision also stays unchanged.
  if (from == to) return false;
  // Pixels are painted as they are queued, so each is queued once at most.
  std::vector<std::pair<int, int>> pending{{x, y}};
  b.at(x, y) = to;
  // Four-connected, using an explicit stack instead of recursion, so large areas cannot overflow
  // the call stack.
  auto visit = [&](int px, int py) {
    if (!b.contains(px, py) || b.at(px, py) != from) return;
    b.at(px, py) = to;
    pending.push_back({px, py});
  };
  while (!pending.empty()) {
    auto [px, py] = pending.back();
    pending.pop_back();
    visit(px + 1, py);
    visit(px - 1, py);
    visit(px, py + 1);
    visit(px, py - 1);
  }
  ++b.revision;
  return true;
}

IntRect colorBounds(const ScriptBitmap& b, std::uint32_t mask, std::uint32_t color, bool find) {
  // The starting values mean that when nothing matches, right and bottom stay at -1 and the test
  // below returns an empty box.
  int left = b.width, top = b.height, right = -1, bottom = -1;
  // Stored colours are compared: a transparent bitmap premultiplies the wanted one first, an
  // opaque one leaves alpha out.
  const std::uint32_t wanted = b.transparent ? premultiply(color) : color & 0xffffff;
  // Alpha is left out of the comparison because an opaque bitmap's stored alpha is always 255.
  if (!b.transparent) mask &= 0xffffff;
  for (int y = 0; y < b.height; ++y) {
    for (int x = 0; x < b.width; ++x) {
      bool match = (b.at(x, y) & mask) == wanted;
      if (match != find) continue;
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  // The reference player also reports nothing when the only match is the top-left pixel.
  if (right <= 0 && bottom <= 0) return {};
  // Inclusive bounds, so a single match at (3, 5) gives {3, 5, 1, 1}.
  return {left, top, right - left + 1, bottom - top + 1};
}

void scroll(ScriptBitmap& b, int dx, int dy) {
  // A full copy is taken, because rows may overlap in either direction.
  ScriptBitmap copy = b;
  IntRect area{0, 0, b.width, b.height};
  // With dx 3 on a 10-wide bitmap, source columns 0..6 move to 3..9, and columns 0..2 keep their
  // old pixels.
  Span s = clipCopy(b, copy, area, dx, dy);
  for (int y = 0; y < s.h; ++y)
    for (int x = 0; x < s.w; ++x) b.at(s.dx + x, s.dy + y) = copy.at(s.sx + x, s.sy + y);
  ++b.revision;
}

std::optional<Compare> compareOperator(std::string_view op) {
  // Only an exact string is accepted; spaces or any other text give none.
  if (op == "<") return Compare::Less;
  if (op == "<=") return Compare::LessEqual;
  if (op == ">") return Compare::Greater;
  if (op == ">=") return Compare::GreaterEqual;
  if (op == "==") return Compare::Equal;
  if (op == "!=") return Compare::NotEqual;
  return std::nullopt;
}

int threshold(ScriptBitmap& dst, const ScriptBitmap& src, IntRect area, int dx, int dy, Compare op,
              std::uint32_t limit, std::uint32_t color, std::uint32_t mask, bool copySource) {
  Span s = clipCopy(dst, src, area, dx, dy);
  std::vector<std::uint32_t> pixels = snapshot(src, s);
  // The comparison is unsigned over all 32 bits, so alpha is the most significant part. A mask of
  // 0x0000ff00 compares green alone.
  const std::uint32_t bound = limit & mask;
  int count = 0;
  for (int y = 0; y < s.h; ++y) {
    for (int x = 0; x < s.w; ++x) {
      std::uint32_t stored = pixels[static_cast<std::size_t>(y) * s.w + x];
      // The stored (premultiplied) colour is what gets compared.
      std::uint32_t v = (src.transparent ? stored : (stored | 0xff000000u)) & mask;
      bool pass = false;
      switch (op) {
        case Compare::Less: pass = v < bound; break;
        case Compare::LessEqual: pass = v <= bound; break;
        case Compare::Greater: pass = v > bound; break;
        case Compare::GreaterEqual: pass = v >= bound; break;
        case Compare::Equal: pass = v == bound; break;
        case Compare::NotEqual: pass = v != bound; break;
      }
      std::uint32_t& d = dst.at(s.dx + x, s.dy + y);
      if (pass) {
        d = premultiply(color);  // premultiplied even into an opaque bitmap
        // Only passing pixels inside the clipped span are counted.
        ++count;
      } else if (copySource) {
        d = stored;  // the stored bits, even into an opaque bitmap
      }
    }
  }
  ++dst.revision;
  return count;
}

namespace {
// The reference player's generator: Park and Miller's minimal standard.
struct MinimalStandard {
  std::int64_t state;
  explicit MinimalStandard(int seed) {
    std::int64_t s = seed;
    // 64 bits keep INT_MIN from overflowing. Seed -5 becomes 6.
    if (s < 0) s = -s + 1;
    s %= 2147483647;
    // A state of 0 would stay 0 forever, so it is replaced by 1.
    state = s == 0 ? 1 : s;
  }
  std::uint32_t next() {
    // The state stays below 2^31, so the product fits in 64 bits. Results lie in 1..2147483646.
    state = state * 16807 % 2147483647;
    return static_cast<std::uint32_t>(state);
  }
};
}  // namespace

void noise(ScriptBitmap& b, int seed, int low, int high, int channels, bool gray) {
  if (!b.transparent) channels &= ~8;  // no alpha to draw: its numbers stay in the generator
  MinimalStandard random(seed);
  low = std::clamp(low, 0, 255);
  high = std::clamp(high, 0, 255);
  // low 10 and high 12 give three values, 10..12. A reversed pair gives a range of 1, so every
  // value equals low.
  const std::uint32_t range = high >= low ? static_cast<std::uint32_t>(high - low + 1) : 1;
  auto value = [&] { return static_cast<std::uint32_t>(low) + random.next() % range; };
  for (int y = 0; y < b.height; ++y) {
    for (int x = 0; x < b.width; ++x) {
      std::uint32_t r = 0, g = 0, bl = 0, a = 255;
      if (gray) {
        // Gray draws one number per pixel for all three colours and ignores the colour flags.
        r = g = bl = value();
      } else {
        if (channels & 1) r = value();
        if (channels & 2) g = value();
        if (channels & 4) bl = value();
      }
      // Alpha is drawn after the colours for each pixel; that order decides which number each
      // channel gets.
      if (channels & 8) a = value();
      // Noise premultiplies by a shift, not the division the other paths use.
      auto m = [a](std::uint32_t c) { return a == 255 ? c : (c * a + 128) >> 8; };
      b.at(x, y) = b.transparent ? pack(a, m(r), m(g), m(bl)) : pack(a, r, g, bl);
    }
  }
  ++b.revision;
}

int pixelDissolve(ScriptBitmap& dst, const ScriptBitmap& src, IntRect area, int dx, int dy, int seed, int count,
                  std::uint32_t fill) {
  Span s = clipCopy(dst, src, area, dx, dy);
  const long long total = static_cast<long long>(s.w) * s.h;
  // An empty span writes nothing and returns the seed unchanged.
  if (total <= 0) return seed;
  const bool self = &dst == &src;
  std::vector<std::uint32_t> pixels = snapshot(src, s);
  // A walk through every pixel once: a linear congruence modulo the area.
  long long step = 1;
  // The search looks for a step coprime with the area, so the walk visits every position once
  // before it repeats. An area of 12 takes step 7. An area of 1 takes step 1.
  for (long long candidate = total / 2 + 1; candidate < total * 2; ++candidate) {
    long long a = candidate, t = total;
    // Euclid's algorithm; `a` ends as the greatest common divisor.
    while (t) { long long r = a % t; a = t; t = r; }
    if (a == 1) { step = candidate; break; }
  }
  // The absolute value is taken in 64 bits so INT_MIN cannot overflow.
  long long at = (seed < 0 ? -static_cast<long long>(seed) : seed) % total;
  const long long n = std::clamp<long long>(count, 0, total);
  const std::uint32_t fillStored = storedColor(dst, fill);
  for (long long i = 0; i < n; ++i) {
    int x = static_cast<int>(at % s.w), y = static_cast<int>(at / s.w);
    dst.at(s.dx + x, s.dy + y) =
        self ? fillStored : storedColor(dst, readable(src, pixels[static_cast<std::size_t>(y) * s.w + x]));
    at = (at + step) % total;
  }
  ++dst.revision;
  // The next position in the walk, so a later call with it continues where this one stopped.
  return static_cast<int>(at);
}

void paletteMap(ScriptBitmap& dst, const ScriptBitmap& src, IntRect area, int dx, int dy, const Palettes& palettes) {
  Span s = clipCopy(dst, src, area, dx, dy);
  std::vector<std::uint32_t> from = snapshot(src, s);
  auto look = [](const std::optional<std::array<std::uint32_t, 256>>& table, std::uint32_t colour, int shift) {
    const std::uint32_t c = channel(colour, shift);
    // A table entry is a whole ARGB value and is not shifted. Without a table, the channel goes
    // back in its own place.
    return table ? (*table)[c] : c << shift;
  };
  for (int y = 0; y < s.h; ++y) {
    for (int x = 0; x < s.w; ++x) {
      std::uint32_t p = from[static_cast<std::size_t>(y) * s.w + x];
      // Tables are looked up with unmultiplied channels. For example, only a red table mapping 255
      // to 0x00ff0000, applied to 0xffff1020, gives 0x00ff0000 + 0x1000 + 0x20 + 0xff000000 =
      // 0xffff1020.
      p = src.transparent ? unpremultiply(p) : (p | 0xff000000u);
      const std::uint32_t sum = look(palettes.red, p, 16) + look(palettes.green, p, 8) + look(palettes.blue, p, 0) +
                                look(palettes.alpha, p, 24);
      dst.at(s.dx + x, s.dy + y) = storedColor(dst, sum);
    }
  }
  ++dst.revision;
}

namespace {

// Gradient noise on a lattice of unit cells: a shuffled table picks one of eight gradients
// for every corner. With a period, the lattice repeats so that the picture tiles.
class GradientNoise {
 public:
  explicit GradientNoise(MinimalStandard& random) {
    // The shuffle takes 255 numbers from the shared generator, so building the lattices one after
    // another gives each a different table.
    for (int i = 0; i < 256; ++i) order_[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    for (int i = 255; i > 0; --i)
      std::swap(order_[static_cast<std::size_t>(i)], order_[random.next() % static_cast<std::uint32_t>(i + 1)]);
  }

  // About -1..1; periods of 0 do not repeat.
  double at(double x, double y, long long periodX, long long periodY) const {
    const double fx = std::floor(x), fy = std::floor(y);
    const double u = x - fx, v = y - fy;
    const long long cx = static_cast<long long>(fx), cy = static_cast<long long>(fy);
    auto corner = [&](long long ix, long long iy, double ox, double oy) {
      // The period wraps negative corners too: -1 with period 4 becomes 3.
      if (periodX > 0) ix = ((ix % periodX) + periodX) % periodX;
      if (periodY > 0) iy = ((iy % periodY) + periodY) % periodY;
      // The table is applied twice, once for x and once for y, and the low three bits choose the
      // gradient.
      const std::size_t h = order_[(order_[static_cast<std::size_t>(ix & 255)] + static_cast<std::size_t>(iy & 255)) & 255];
      static constexpr double kGradients[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1},
                                                  {0.7071, 0.7071}, {-0.7071, 0.7071}, {0.7071, -0.7071}, {-0.7071, -0.7071}};
      return kGradients[h & 7][0] * ox + kGradients[h & 7][1] * oy;
    };
    // 6t^5 - 15t^4 + 10t^3 has zero slope at 0 and 1, so the cells join without creases.
    auto fade = [](double t) { return t * t * t * (t * (t * 6 - 15) + 10); };
    auto lerp = [](double a, double b, double t) { return a + (b - a) * t; };
    const double top = lerp(corner(cx, cy, u, v), corner(cx + 1, cy, u - 1, v), fade(u));
    const double bottom = lerp(corner(cx, cy + 1, u, v - 1), corner(cx + 1, cy + 1, u - 1, v - 1), fade(u));
    // A 2D gradient noise reaches at most sqrt(2)/2 in magnitude.
    return lerp(top, bottom, fade(v)) * 1.4142;
  }

 private:
  std::array<std::uint8_t, 256> order_{};
};

// Octaves past this add detail finer than a pixel of the largest bitmap.
constexpr int kMostOctaves = 16;

}  // namespace

void perlinNoise(ScriptBitmap& b, const PerlinOptions& o) {
  // Only the four channel flags are kept.
  int channels = o.channels & 15;
  if (!b.transparent) channels &= ~8;
  // With at most 16 octaves, 1 << i stays in range.
  const int octaves = std::clamp(o.octaves, 0, kMostOctaves);
  MinimalStandard random(o.seed);
  // One lattice per channel, in the order red, green, blue, alpha.
  std::vector<GradientNoise> lattices;
  for (int c = 0; c < 4; ++c) lattices.emplace_back(random);
  auto finite = [](double v) { return std::isfinite(v) ? v : 0.0; };
  // A base of 0 gives one flat cell.
  const double stepX = o.baseX != 0 && std::isfinite(o.baseX) ? 1.0 / o.baseX : 0.0;
  const double stepY = o.baseY != 0 && std::isfinite(o.baseY) ? 1.0 / o.baseY : 0.0;
  double totalWeight = 0;
  // Three octaves give 1 + 0.5 + 0.25 = 1.75, so the weighted sum is divided back to about -1..1.
  for (int i = 0; i < octaves; ++i) totalWeight += 1.0 / (1 << i);

  // Each octave's frequency, offset and (when stitching) lattice period, worked out once.
  struct Octave {
    double frequency, weight, offsetX, offsetY;
    long long periodX, periodY;
  };
  std::vector<Octave> plan;
  for (int i = 0; i < octaves; ++i) {
    const double frequency = static_cast<double>(1 << i);
    const auto offset = i < static_cast<int>(o.offsets.size()) ? o.offsets[static_cast<std::size_t>(i)]
                                                                : std::pair<double, double>{0, 0};
    // Stitching rounds the cells to fit the bitmap a whole number of times.
    const long long periodX = o.stitch ? std::max(1LL, std::llround(b.width * std::abs(stepX) * frequency)) : 0;
    const long long periodY = o.stitch ? std::max(1LL, std::llround(b.height * std::abs(stepY) * frequency)) : 0;
    plan.push_back({frequency, 1.0 / frequency, finite(offset.first), finite(offset.second), periodX, periodY});
  }

  auto value = [&](int lattice, int x, int y) -> std::uint32_t {
    // With no octaves, fractal noise is a flat mid grey and turbulence is black.
    if (octaves == 0) return o.fractal ? 128 : 0;
    double sum = 0;
    for (const Octave& k : plan) {
      // Offsets are added in pixels before the scaling, so each octave moves them by its own
      // frequency.
      const double px = (x + k.offsetX) * stepX * k.frequency, py = (y + k.offsetY) * stepY * k.frequency;
      // Coordinates of 1e15 or more, and NaN, are skipped so that the floor cast to long long
      // inside `at` stays in range.
      if (!(std::abs(px) < 1e15 && std::abs(py) < 1e15)) continue;
      const double n = lattices[static_cast<std::size_t>(lattice)].at(px, py, k.periodX, k.periodY);
      sum += (o.fractal ? n : std::abs(n)) * k.weight;
    }
    const double level = sum / totalWeight;
    // Fractal maps -1..1 onto 0..255, so a level of 0 gives 128. Turbulence maps 0..1 onto 0..255.
    return clampByte(o.fractal ? (level + 1) * 127.5 + 0.5 : level * 255 + 0.5);
  };

  for (int y = 0; y < b.height; ++y) {
    for (int x = 0; x < b.width; ++x) {
      std::uint32_t r = 0, g = 0, bl = 0, a = 255;
      if (o.gray) {
        // Gray reads only the first lattice.
        r = g = bl = value(0, x, y);
      } else {
        if (channels & 1) r = value(0, x, y);
        if (channels & 2) g = value(1, x, y);
        if (channels & 4) bl = value(2, x, y);
      }
      if (channels & 8) a = value(3, x, y);
      b.at(x, y) = storedColor(b, pack(a, r, g, bl));
    }
  }
  ++b.revision;
}

std::optional<ScriptBitmap> difference(const ScriptBitmap& a, const ScriptBitmap& b) {
  // The result has the size of `a`. Pixels of `b` outside it read as 0 through pixel32.
  ScriptBitmap out(a.width, a.height, true, 0);
  bool same = true;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      std::uint32_t p = pixel32(a, x, y), q = pixel32(b, x, y);
      if (p == q) continue;
      same = false;
      if ((p & 0xffffff) != (q & 0xffffff)) {
        // The unsigned difference wraps modulo 256. Blue 0x30 against 0x40 gives 0xf0.
        auto d = [&](int shift) { return (channel(p, shift) - channel(q, shift)) & 0xff; };
        out.at(x, y) = pack(255, d(16), d(8), d(0));
      } else {
        // When only the alpha differs, the result is white at the alpha difference, stored
        // premultiplied.
        out.at(x, y) = premultiply(pack(((p >> 24) - (q >> 24)) & 0xff, 255, 255, 255));
      }
    }
  }
  // Identical pixels everywhere give none rather than an empty bitmap.
  if (same) return std::nullopt;
  return out;
}

}  // namespace plavex::script::bitmap
