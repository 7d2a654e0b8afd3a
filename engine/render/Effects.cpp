/*
 * Applies bitmap filters to premultiplied ARGB images and blends finished layers onto a target.
 * Shadow, glow and bevel filters copy the image's alpha into integer Planes, shift them by whole
 * pixels, box-blur them in repeated row and column passes, then turn the coverage into colours and
 * composite them with the object as its Placing directs. applyFilters runs a list of filters in
 * order on one image, so each filter works on what the previous ones left. filterReach and
 * filterLayerMargin give how far the filters can spread beyond the object, and filterLayerWorld
 * snaps a transform's translation to whole pixels. blendInto puts a layer onto a target, through a
 * QPainter composition mode or through its own loop for modes 9 to 12.
 */
#include "engine/render/Effects.h"

#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>

namespace plavex::engine::render {

namespace {

// One channel of coverage, 0..255 a pixel, row after row.
struct Plane {
  int width = 0, height = 0;
  std::vector<int> values;
  // The values start zeroed, and the size_t casts keep the w * h product from overflowing int on
  // large layers.
  Plane(int w, int h) : width(w), height(h), values(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0) {}
  // No bounds check: callers keep 0 <= x < width and 0 <= y < height.
  int& at(int x, int y) { return values[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)]; }
  int at(int x, int y) const {
    return values[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
  }
};

// The image's alpha (or its complement), moved by (dx, dy) whole pixels.
Plane alphaPlane(const QImage& image, bool inverted, int dx, int dy) {
  // Pixels shifted in from outside the image count as alpha 0, so they read as 255 when inverted.
  // With dx = 2, out(x) = image(x - 2): the shape moves two pixels right, and the first two
  // columns come from outside.
  Plane out(image.width(), image.height());
  for (int y = 0; y < out.height; ++y) {
    const int sy = y - dy;
    // Reads each pixel as a QRgb, so the image must hold 32-bit pixels; applyFilters converts it
    // to ARGB32 premultiplied before any filter runs.
    const auto* s = sy >= 0 && sy < out.height ? reinterpret_cast<const QRgb*>(image.constScanLine(sy)) : nullptr;
    for (int x = 0; x < out.width; ++x) {
      const int sx = x - dx;
      const int a = s && sx >= 0 && sx < out.width ? qAlpha(s[sx]) : 0;
      out.at(x, y) = inverted ? 255 - a : a;
    }
  }
  return out;
}

// The box a blur of `size` pixels averages over: `size` pixels wide and centred on its
// pixel, so that it takes the whole pixels inside it in full and the two it reaches into
// at its ends in part (an even size half of each).
struct Box {
  int radius = 0;      // whole pixels on each side of the centre
  int edgeWeight = 0;  // of each end pixel, in 1/256
  int reach() const { return radius + (edgeWeight > 0 ? 1 : 0); }
  std::int64_t divisor() const { return 256LL * (2 * radius + 1) + 2LL * edgeWeight; }
};

Box boxFor(double size) {
  // Written as !(size >= 1) so that a NaN size also gives the empty box, which leaves the line
  // unblurred.
  if (!(size >= 1)) return {};
  // The cap keeps the radius at 511 or less.
  size = std::min(size, 1023.0);
  Box box;
  box.radius = static_cast<int>(std::floor((size - 1) / 2));
  // For size 4: radius = floor(1.5) = 1 and edgeWeight = lround(0.5 * 256) = 128, so the divisor
  // is 256 * 3 + 256 = 1024 and the reach is 2. For size 3 the edge weight is 0.
  box.edgeWeight = static_cast<int>(std::lround((size - (2 * box.radius + 1)) / 2 * 256));
  // Rounding can reach 256 when the size is just under an odd number. For 4.999: radius 1, and
  // (1.999 / 2) * 256 rounds to 256, so the box becomes a full 5-pixel box.
  if (box.edgeWeight >= 256) ++box.radius, box.edgeWeight = 0;
  return box;
}

// Averages every line of `count` values `stride` apart over `box`; the averages truncate.
void boxLine(int* data, int count, int stride, const Box& box, std::vector<int>& copy) {
  if (box.reach() == 0 || count <= 1) return;
  copy.resize(static_cast<std::size_t>(count));
  // The line is averaged in place, so each average reads from this copy of the unchanged values.
  for (int i = 0; i < count; ++i) copy[static_cast<std::size_t>(i)] = data[i * stride];
  // Values past either end count as 0, so the blur fades the edges of the plane toward nothing.
  auto value = [&](int i) -> std::int64_t { return i < 0 || i >= count ? 0 : copy[static_cast<std::size_t>(i)]; };
  const int r = box.radius;
  const std::int64_t divisor = box.divisor();
  std::int64_t whole = 0;  // the values from i - r to i + r
  for (int i = -r; i <= r; ++i) whole += value(i);
  for (int i = 0; i < count; ++i) {
    const std::int64_t ends = value(i - r - 1) + value(i + r + 1);
    // With size 4 over a run of 255s: whole = 765 and ends = 510, so (765 * 256 + 510 * 128) /
    // 1024 = 255. A full run stays full.
    data[i * stride] = static_cast<int>((whole * 256 + ends * box.edgeWeight) / divisor);
    // Slides the window one step: adds the value entering on the right and drops the one leaving
    // on the left.
    whole += value(i + r + 1) - value(i - r);
  }
}

// Each pass blurs every row, then every column, the columns stepping a whole row apart. Every
// extra pass widens the spread by another reach.
void blurPlane(Plane& plane, double sizeX, double sizeY, int passes) {
  const Box bx = boxFor(sizeX), by = boxFor(sizeY);
  std::vector<int> copy;
  for (int pass = 0; pass < passes; ++pass) {
    for (int y = 0; y < plane.height; ++y) boxLine(&plane.at(0, y), plane.width, 1, bx, copy);
    for (int x = 0; x < plane.width; ++x) boxLine(&plane.values[static_cast<std::size_t>(x)], plane.height, plane.width, by, copy);
  }
}

QRgb premultiplied(const swf::Rgba& c, int coverage) {
  // Coverage scales the colour's alpha, and the channels are then premultiplied by that alpha. For
  // (255, 0, 0, 128) at coverage 255, the result is (128, 0, 0, 128).
  const int a = c.a * coverage / 255;
  return qRgba(c.r * a / 255, c.g * a / 255, c.b * a / 255, a);
}

// The colours of a gradient filter at 256 positions, premultiplied.
std::array<QRgb, 256> gradientPalette(const std::vector<swf::Rgba>& colors, const std::vector<std::uint8_t>& ratios) {
  // For each position i, the search finds the first stop whose ratio is at least i. Positions
  // before the first stop take the first colour, positions after the last stop take the last, and
  // the ones between interpolate with truncation. Empty lists leave every entry transparent black.
  std::array<QRgb, 256> out{};
  const std::size_t n = std::min(colors.size(), ratios.size());
  if (n == 0) return out;
  for (int i = 0; i < 256; ++i) {
    std::size_t next = 0;
    while (next < n && ratios[next] < i) ++next;
    if (next == 0) {
      out[static_cast<std::size_t>(i)] = premultiplied(colors[0], 255);
    } else if (next == n) {
      out[static_cast<std::size_t>(i)] = premultiplied(colors[n - 1], 255);
    } else {
      const swf::Rgba &a = colors[next - 1], &b = colors[next];
      const int span = std::max(1, ratios[next] - ratios[next - 1]), t = i - ratios[next - 1];
      // With black at ratio 0 and white at 255, i = 128 gives t = 128 and span = 255, so each
      // channel is 255 * 128 / 255 = 128.
      auto mix = [&](int from, int to) { return from + (to - from) * t / span; };
      const swf::Rgba c{static_cast<std::uint8_t>(mix(a.r, b.r)), static_cast<std::uint8_t>(mix(a.g, b.g)),
                        static_cast<std::uint8_t>(mix(a.b, b.b)), static_cast<std::uint8_t>(mix(a.a, b.a))};
      out[static_cast<std::size_t>(i)] = premultiplied(c, 255);
    }
  }
  return out;
}

QRgb scaled(QRgb p, int by) {
  // Scales all four premultiplied channels alike, so the result stays premultiplied.
  return qRgba(qRed(p) * by / 255, qGreen(p) * by / 255, qBlue(p) * by / 255, qAlpha(p) * by / 255);
}

QRgb over(QRgb top, QRgb below) {
  // Premultiplied source-over: the lower colour is kept in proportion to what the top colour's
  // alpha leaves uncovered.
  const int k = 255 - qAlpha(top);
  return qRgba(qRed(top) + qRed(below) * k / 255, qGreen(top) + qGreen(below) * k / 255,
               qBlue(top) + qBlue(below) * k / 255, qAlpha(top) + qAlpha(below) * k / 255);
}

// Where an effect goes relative to the object's own shape, and whether the object stays.
enum class Side { Outer, Inner, Both };
struct Placing {
  Side side = Side::Outer;
  bool knockout = false;  // only the effect remains, cut to its side
  bool hideObject = false;  // the effect alone
};

// Puts `effect(x, y)` (a premultiplied colour) with the object in `image`.
template <typename Effect>
void composite(QImage& image, const Placing& placing, Effect effect) {
  for (int y = 0; y < image.height(); ++y) {
    auto* d = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const QRgb source = d[x];
      const int a = qAlpha(source);
      QRgb e = effect(x, y);
      // An inner effect shows only where the object has alpha; an outer knockout effect shows only
      // where it has none.
      if (placing.side == Side::Inner) e = scaled(e, a);
      else if (placing.side == Side::Outer && placing.knockout) e = scaled(e, 255 - a);
      // Without knockout or hideObject, an outer effect goes under the object and an inner or
      // both-sided effect goes over it. An outer effect is not cut here, but the object drawn over
      // it covers it.
      if (placing.knockout || placing.hideObject) d[x] = e;
      else if (placing.side == Side::Outer) d[x] = over(source, e);
      else d[x] = over(e, source);
    }
  }
}

int strengthened(int value, double strength) {
  // The result is the palette index, so it must stay within 0..255.
  return std::clamp(static_cast<int>(value * strength), 0, 255);
}

// Drop shadow, glow and gradient glow: the blurred (moved) shape, coloured.
void shadowLike(QImage& image, const swf::Filter& f, double scale, const std::array<QRgb, 256>& palette) {
  // The angle and distance are 16.16 fixed point; the distance and blur sizes are multiplied by
  // `scale`.
  const double angle = f.angle / 65536.0, distance = f.distance / 65536.0 * scale;
  // An inner shadow starts from the inverted alpha, so the coverage lies outside the shape and the
  // offset carries it inward.
  Plane plane = alphaPlane(image, f.innerShadow, static_cast<int>(std::lround(std::cos(angle) * distance)),
                           static_cast<int>(std::lround(std::sin(angle) * distance)));
  blurPlane(plane, f.blurX / 65536.0 * scale, f.blurY / 65536.0 * scale, std::max(1, int(f.passes)));
  const double strength = f.strength / 256.0;
  // When compositeSource is off, only the effect remains.
  Placing placing{f.innerShadow ? Side::Inner : Side::Outer, f.knockout, !f.compositeSource};
  composite(image, placing, [&](int x, int y) {
    // With a single-colour palette, the strengthened coverage is the index and so becomes the
    // shadow's alpha.
    return palette[static_cast<std::size_t>(strengthened(plane.at(x, y), strength))];
  });
}

// Bevels: light falls from the side opposite `angle`, lighting the shape on one side and
// shading it on the other. `colourOf` turns a difference of shade and light (-255 all
// light .. 255 all shade) into a premultiplied colour.
template <typename ColourOf>
void bevelLike(QImage& image, const swf::Filter& f, double scale, ColourOf colourOf) {
  const double angle = f.angle / 65536.0, distance = f.distance / 65536.0 * scale;
  const int dx = static_cast<int>(std::lround(std::cos(angle) * distance)),
            dy = static_cast<int>(std::lround(std::sin(angle) * distance));
  // The shade plane moves along the angle and the light plane moves against it, by the same whole
  // pixels.
  Plane shade = alphaPlane(image, false, dx, dy), light = alphaPlane(image, false, -dx, -dy);
  const double bx = f.blurX / 65536.0 * scale, by = f.blurY / 65536.0 * scale;
  const int passes = std::max(1, int(f.passes));
  blurPlane(shade, bx, by, passes);
  blurPlane(light, bx, by, passes);
  const double strength = f.strength / 256.0;
  // onTop places the bevel over the whole object; otherwise it is inner or outer, like a shadow.
  const Side side = f.onTop ? Side::Both : f.innerShadow ? Side::Inner : Side::Outer;
  Placing placing{side, f.knockout, !f.compositeSource};
  composite(image, placing, [&](int x, int y) {
    // Positive where the shade covers more than the light. With strength 1, shade 200 and light 50
    // give 150.
    return colourOf(std::clamp(static_cast<int>((shade.at(x, y) - light.at(x, y)) * strength), -255, 255));
  });
}

std::array<QRgb, 256> singleColourPalette(const swf::Rgba& colour) {
  std::array<QRgb, 256> out{};
  // Entry i is the colour at coverage i, premultiplied.
  for (int i = 0; i < 256; ++i) out[static_cast<std::size_t>(i)] = premultiplied(colour, i);
  return out;
}

void convolve(QImage& image, const swf::Filter& f) {
  const int mx = f.matrixX, my = f.matrixY;
  // A zero-size matrix, or one with fewer weights than matrixX * matrixY, leaves the image
  // unchanged.
  if (mx == 0 || my == 0 || f.matrix.size() < static_cast<std::size_t>(mx) * static_cast<std::size_t>(my)) return;
  const int w = image.width(), h = image.height();
  // The weights apply to straight (not premultiplied) colours.
  std::vector<QRgb> source(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y) {
    const auto* s = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < w; ++x) source[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] = qUnpremultiply(s[x]);
  }
  // A divisor of 0 counts as 1.
  const float divisor = f.divisor == 0 ? 1.0f : f.divisor;
  const QRgb outside = qRgba(f.defaultColor.r, f.defaultColor.g, f.defaultColor.b, f.defaultColor.a);
  auto straight = [&](int x, int y) -> QRgb {
    // Pixels outside the image take defaultColor, used as a straight colour. When clamp is set,
    // they take the nearest edge pixel instead.
    if (x < 0 || y < 0 || x >= w || y >= h) {
      if (!f.clamp) return outside;
      x = std::clamp(x, 0, w - 1), y = std::clamp(y, 0, h - 1);
    }
    return source[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)];
  };
  // Only the weights that count; a matrix too big to work through in reasonable time
  // leaves the picture as it is rather than stall the player.
  struct Tap {
    int dx, dy;
    float weight;
  };
  std::vector<Tap> taps;
  for (int j = 0; j < my; ++j)
    for (int i = 0; i < mx; ++i)
      if (const float k = f.matrix[static_cast<std::size_t>(j * mx + i)]; k != 0) taps.push_back({i - mx / 2, j - my / 2, k});
  constexpr double kMostWork = 2e8;
  // For a 1000 x 1000 image with 201 nonzero weights, the work is 2.01e8, which is over the limit,
  // so the image stays as it is.
  if (static_cast<double>(taps.size()) * w * h > kMostWork) return;
  for (int y = 0; y < h; ++y) {
    auto* d = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < w; ++x) {
      float r = 0, g = 0, b = 0, a = 0;
      for (const Tap& t : taps) {
        const QRgb p = straight(x + t.dx, y + t.dy);
        r += t.weight * qRed(p), g += t.weight * qGreen(p), b += t.weight * qBlue(p), a += t.weight * qAlpha(p);
      }
      auto channel = [&](float v) { return std::clamp(static_cast<int>(v / divisor + f.bias), 0, 255); };
      // d[x] still holds the unfiltered pixel here, because the sums read from the copy and d[x]
      // is written only afterwards.
      const int na = f.preserveAlpha ? qAlpha(d[x]) : channel(a);
      const int nr = channel(r), ng = channel(g), nb = channel(b);
      // The results are straight colours, so they are premultiplied again before storing.
      d[x] = qRgba(nr * na / 255, ng * na / 255, nb * na / 255, na);
    }
  }
}

void colourMatrix(QImage& image, const std::vector<float>& m) {
  // Needs a 4x5 row-major matrix. Rows give red, green, blue and alpha; each row weights r, g, b
  // and a (all 0..255) and adds its fifth entry.
  if (m.size() < 20) return;
  for (int y = 0; y < image.height(); ++y) {
    auto* d = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      QRgb p = d[x];
      int a = qAlpha(p);
      // Unpremultiplies before applying the weights; a fully transparent pixel counts as black.
      double r = a ? qRed(p) * 255.0 / a : 0, g = a ? qGreen(p) * 255.0 / a : 0, b = a ? qBlue(p) * 255.0 / a : 0;
      auto ch = [&](int row) {
        const float* k = &m[static_cast<std::size_t>(row) * 5];
        return std::clamp(static_cast<int>(k[0] * r + k[1] * g + k[2] * b + k[3] * a + k[4]), 0, 255);
      };
      int nr = ch(0), ng = ch(1), nb = ch(2), na = ch(3);
      d[x] = qRgba(nr * na / 255, ng * na / 255, nb * na / 255, na);
    }
  }
}

}  // namespace

void blurImage(QImage& image, double sizeX, double sizeY, int passes) {
  if (image.isNull()) return;
  if (image.format() != QImage::Format_ARGB32_Premultiplied)
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const int w = image.width(), h = image.height();
  // The number of passes is clamped to 1..15, the same range filterReach assumes.
  passes = std::clamp(passes, 1, 15);
  // Each channel on its own plane, blurred like an alpha.
  std::array<Plane, 4> planes{Plane(w, h), Plane(w, h), Plane(w, h), Plane(w, h)};
  for (int y = 0; y < h; ++y) {
    const auto* s = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      planes[0].at(x, y) = qAlpha(s[x]), planes[1].at(x, y) = qRed(s[x]);
      planes[2].at(x, y) = qGreen(s[x]), planes[3].at(x, y) = qBlue(s[x]);
    }
  }
  // Blurs each premultiplied channel on its own plane.
  for (auto& plane : planes) blurPlane(plane, sizeX, sizeY, passes);
  for (int y = 0; y < h; ++y) {
    auto* d = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const int a = planes[0].at(x, y);
      // Truncation can leave a colour channel above its blurred alpha, so each colour is capped at
      // the alpha to keep the pixel validly premultiplied.
      d[x] = qRgba(std::min(a, planes[1].at(x, y)), std::min(a, planes[2].at(x, y)), std::min(a, planes[3].at(x, y)), a);
    }
  }
}

QMargins filterReach(const swf::Filter& f, double scale) {
  const int passes = std::clamp(int(f.passes), 1, 15);
  // The spread is one box reach per pass. A size of 4 has reach 2, so three passes spread 6
  // pixels.
  auto blurReach = [&](std::int32_t size) { return boxFor(size / 65536.0 * scale).reach() * passes; };
  const int bx = blurReach(f.blurX), by = blurReach(f.blurY);
  const double angle = f.angle / 65536.0, distance = f.distance / 65536.0 * scale;
  // Clamping the rounded offset to ±65536 keeps it within int range.
  auto offset = [](double v) { return static_cast<int>(std::clamp(std::lround(v), -65536L, 65536L)); };
  const int dx = offset(std::cos(angle) * distance), dy = offset(std::sin(angle) * distance);
  switch (f.type) {
    case swf::filter::kBlur: return QMargins(bx, by, bx, by);
    case swf::filter::kGlow: return f.innerShadow ? QMargins() : QMargins(bx, by, bx, by);
    case swf::filter::kDropShadow:
    case swf::filter::kGradientGlow:
      // The moved shadow spreads on the side it moves to.
      if (f.innerShadow) return QMargins();
      // A shadow moved right spreads on the right. With bx = 2 and dx = 5, the left margin is 2
      // and the right margin is 7.
      return QMargins(bx + std::max(0, -dx), by + std::max(0, -dy), bx + std::max(0, dx), by + std::max(0, dy));
    case swf::filter::kBevel:
    case swf::filter::kGradientBevel: {
      // Light and shade move both ways.
      if (f.innerShadow && !f.onTop) return QMargins();
      const int ex = bx + std::abs(dx), ey = by + std::abs(dy);
      return QMargins(ex, ey, ex, ey);
    }
    // The convolution and colour matrix filters, and unknown types, need no margin.
    default: return QMargins();
  }
}

int filterLayerMargin(const std::vector<swf::Filter>& filters, double scale) {
  constexpr int kWidest = 512;
  int margin = 0;
  for (const auto& f : filters) {
    const QMargins m = filterReach(f, scale);
    // Each filter can spread what the filters before it spread, so the largest side of each
    // filter's reach is added to the total.
    margin += std::max({m.left(), m.top(), m.right(), m.bottom()});
    // The margin is capped at 512 pixels.
    if (margin >= kWidest) return kWidest;
  }
  return margin;
}

QTransform filterLayerWorld(const QTransform& world, bool aliased) {
  const double corner = aliased ? 0.5 : 0.0;
  // Floors the translation to whole pixels and adds half a pixel when aliased, leaving the rest of
  // the transform as it is.
  return QTransform(world.m11(), world.m12(), world.m21(), world.m22(), std::floor(world.dx()) + corner,
                    std::floor(world.dy()) + corner);
}

void applyFilters(QImage& image, const std::vector<swf::Filter>& filters, double scale) {
  if (image.isNull()) return;
  if (image.format() != QImage::Format_ARGB32_Premultiplied)
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  for (const auto& f : filters) {
    switch (f.type) {
      case swf::filter::kBlur:
        blurImage(image, f.blurX / 65536.0 * scale, f.blurY / 65536.0 * scale, std::max(1, int(f.passes)));
        break;
      case swf::filter::kDropShadow:
        // A drop shadow with no colour is black; a glow with no colour is red.
        shadowLike(image, f, scale, singleColourPalette(f.colors.empty() ? swf::Rgba{0, 0, 0, 255} : f.colors[0]));
        break;
      case swf::filter::kGlow: {
        swf::Filter glow = f;
        // A glow is a shadow that is not offset.
        glow.angle = glow.distance = 0;  // a glow does not move
        shadowLike(image, glow, scale, singleColourPalette(f.colors.empty() ? swf::Rgba{255, 0, 0, 255} : f.colors[0]));
        break;
      }
      case swf::filter::kGradientGlow: shadowLike(image, f, scale, gradientPalette(f.colors, f.ratios)); break;
      case swf::filter::kBevel:
        // A bevel needs both a highlight and a shadow colour; with fewer colours it draws nothing.
        if (f.colors.size() >= 2)
          bevelLike(image, f, scale, [highlight = f.colors[0], shadow = f.colors[1]](int difference) {
            // The absolute difference becomes the coverage of the shadow colour (positive) or of
            // the highlight colour (negative).
            return difference > 0 ? premultiplied(shadow, difference) : premultiplied(highlight, -difference);
          });
        break;
      case swf::filter::kGradientBevel:
        // Highlight at ratio 0, nothing at 128, shadow at 255.
        bevelLike(image, f, scale, [palette = gradientPalette(f.colors, f.ratios)](int difference) {
          // A difference of -255 maps to index 0 and 0 maps to 128. A difference of 255 gives 256,
          // which is clamped to 255.
          return palette[static_cast<std::size_t>(std::clamp(128 + difference * 128 / 255, 0, 255))];
        });
        break;
      case swf::filter::kConvolution: convolve(image, f); break;
      case swf::filter::kColorMatrix: colourMatrix(image, f.matrix); break;
      default: break;
    }
  }
}

void blendInto(QImage& target, const QImage& source, QPoint offset, std::uint8_t mode) {
  // Mode numbers with no case here, including 0 to 2, draw with source-over.
  QPainter::CompositionMode qt = QPainter::CompositionMode_SourceOver;
  bool own = false;
  switch (mode) {
    case 3: qt = QPainter::CompositionMode_Multiply; break;
    case 4: qt = QPainter::CompositionMode_Screen; break;
    case 5: qt = QPainter::CompositionMode_Lighten; break;
    case 6: qt = QPainter::CompositionMode_Darken; break;
    case 7: qt = QPainter::CompositionMode_Difference; break;
    case 8: qt = QPainter::CompositionMode_Plus; break;
    case 13: qt = QPainter::CompositionMode_Overlay; break;
    case 14: qt = QPainter::CompositionMode_HardLight; break;
    // Modes 9 to 12 are computed pixel by pixel below rather than through a QPainter composition
    // mode.
    case 9: case 10: case 11: case 12: own = true; break;
    default: break;
  }
  if (!own) {
    QPainter p(&target);
    p.setCompositionMode(qt);
    p.drawImage(offset, source);
    return;
  }
  // Only the part of the source that lands inside the target is visited.
  const QRect area = QRect(offset, source.size()).intersected(target.rect());
  for (int y = area.top(); y <= area.bottom(); ++y) {
    auto* d = reinterpret_cast<QRgb*>(target.scanLine(y));
    const auto* s = reinterpret_cast<const QRgb*>(source.constScanLine(y - offset.y()));
    for (int x = area.left(); x <= area.right(); ++x) {
      QRgb src = s[x - offset.x()], dst = d[x];
      int sa = qAlpha(src);
      // Fully transparent source pixels leave the destination unchanged.
      if (sa == 0) continue;
      int da = qAlpha(dst);
      switch (mode) {
        case 9: {  // subtract: destination minus source colour
          int r = std::max(0, qRed(dst) - qRed(src)), g = std::max(0, qGreen(dst) - qGreen(src)),
              b = std::max(0, qBlue(dst) - qBlue(src));
          // Keeps the destination's alpha and caps each channel at it, so the pixel stays
          // premultiplied.
          d[x] = qRgba(std::min(r, da), std::min(g, da), std::min(b, da), da);
          break;
        }
        case 10: {  // invert the destination where the source is
          // In premultiplied form, the inverse of a channel is da - c. The source's alpha then
          // blends between the inverted and the original colour.
          int r = da - qRed(dst), g = da - qGreen(dst), b = da - qBlue(dst);
          auto mix = [&](int inv, int orig) { return (inv * sa + orig * (255 - sa)) / 255; };
          d[x] = qRgba(mix(r, qRed(dst)), mix(g, qGreen(dst)), mix(b, qBlue(dst)), da);
          break;
        }
        case 11: {  // alpha: the destination takes the source's alpha
          // Multiplies the whole destination pixel by the source alpha, so the pixel keeps only as
          // much as the source covers.
          d[x] = qRgba(qRed(dst) * sa / 255, qGreen(dst) * sa / 255, qBlue(dst) * sa / 255, da * sa / 255);
          break;
        }
        case 12: {  // erase: the source's alpha cuts the destination away
          int k = 255 - sa;
          // Multiplies the destination pixel by 255 - sa: a fully opaque source pixel clears it.
          d[x] = qRgba(qRed(dst) * k / 255, qGreen(dst) * k / 255, qBlue(dst) * k / 255, da * k / 255);
          break;
        }
        default: break;
      }
    }
  }
}

}  // namespace plavex::engine::render
