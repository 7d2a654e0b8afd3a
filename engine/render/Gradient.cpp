#include "engine/render/Gradient.h"

#include <QLinearGradient>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

#include "engine/core/Geometry.h"

namespace plavex::engine::render {

namespace {

double toLinear(double c) {
  c /= 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
int fromLinear(double c) {
  c = c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
  return std::clamp(static_cast<int>(std::lround(c * 255)), 0, 255);
}

// A translucent entry of a linear-light ramp is weighted by its alpha in linear light:
// the channel premultiplied as stored, taken to linear light, divided by the alpha there
// and brought back. Translucent colours thus come out darker than the straight colour.
int linearLightChannel(int channel, int alpha) {
  if (alpha <= 0 || alpha >= 255) return channel;
  const double a = alpha / 255.0;
  return fromLinear(toLinear(channel * a) / a);
}

}  // namespace

GradientRamp buildRamp(const swf::Gradient& gradient, const CxForm& cx) {
  GradientRamp ramp{};
  const auto& recs = gradient.records;
  if (recs.empty()) {
    ramp.fill(0);
    return ramp;
  }
  std::vector<std::pair<int, QColor>> stops;
  for (const auto& r : recs) stops.emplace_back(r.ratio, cx.apply(r.color));
  const bool linear = gradient.interpolationMode == 1;
  // The linear values are whole steps of 1/255, rounded down: dark channels lose the most
  // on the way there and back, the records' own colours included.
  auto quantized = [](int channel) { return std::floor(toLinear(channel) * 255.0) / 255.0; };
  auto mixColour = [&](const QColor& c0, const QColor& c1, double t) {
    auto mix = [&](int a, int b) { return a + (b - a) * t; };
    const int alpha = static_cast<int>(std::lround(mix(c0.alpha(), c1.alpha())));
    if (linear) {
      auto ch = [&](int a, int b) {
        const double la = quantized(a), lb = quantized(b);
        return linearLightChannel(fromLinear(la + (lb - la) * t), alpha);
      };
      return QColor(ch(c0.red(), c1.red()), ch(c0.green(), c1.green()), ch(c0.blue(), c1.blue()), alpha);
    }
    return QColor(static_cast<int>(std::lround(mix(c0.red(), c1.red()))),
                  static_cast<int>(std::lround(mix(c0.green(), c1.green()))),
                  static_cast<int>(std::lround(mix(c0.blue(), c1.blue()))), alpha);
  };
  auto own = [&](const QColor& c) { return mixColour(c, c, 0).rgba(); };
  // Before the first record and after the last: their colours. In between, each pair of
  // neighbouring records paints its span, later pairs over earlier ones; records sharing
  // a ratio thus leave a hard step.
  const QRgb first = own(stops.front().second), last = own(stops.back().second);
  for (int i = 0; i < 256; ++i) ramp[static_cast<std::size_t>(i)] = i < stops.front().first ? first : last;
  for (std::size_t k = 0; k + 1 < stops.size(); ++k) {
    const auto& [r0, c0] = stops[k];
    const auto& [r1, c1] = stops[k + 1];
    if (r1 < r0) continue;
    for (int i = r0; i <= r1; ++i) {
      double t = r1 == r0 ? 0.0 : double(i - r0) / (r1 - r0);
      ramp[static_cast<std::size_t>(i)] = mixColour(c0, c1, t).rgba();
    }
  }
  // Records sharing a ratio each keep an entry of their own: all but the last of such a
  // run take the entries from that ratio on, one apiece, over whatever span lay there;
  // the last one still starts the span to the next ratio at the shared ratio.
  for (std::size_t k = 0; k + 1 < stops.size();) {
    std::size_t end = k + 1;
    while (end < stops.size() && stops[end].first == stops[k].first) ++end;
    for (std::size_t j = k; j + 1 < end; ++j) {
      const int index = stops[k].first + static_cast<int>(j - k);
      if (index > 255) break;
      ramp[static_cast<std::size_t>(index)] = own(stops[j].second);
    }
    k = end;
  }
  return ramp;
}

namespace {

// Where a point of the gradient square (in units of its half width) lies on the gradient,
// before spreading: 0 at the start, 1 at the end.
double gradientPosition(std::uint8_t type, double focal, double u, double v) {
  if (type == swf::fill::kLinear) return (u + 1) / 2;
  // On the ray from the focal point through the point: the point's share of the way to
  // the circle.
  const double dx = u - focal, dy = v;
  const double a = dx * dx + dy * dy;
  if (a <= 0) return 0;
  const double b = 2 * focal * dx, c = focal * focal - 1;
  const double k = (-b + std::sqrt(std::max(0.0, b * b - 4 * a * c))) / (2 * a);
  return k > 0 ? 1 / k : 0;
}

double spreadPosition(std::uint8_t spreadMode, double t) {
  if (!std::isfinite(t)) return 0;
  if (spreadMode == 1) {  // reflect
    t = std::fmod(std::abs(t), 2.0);
    return t > 1 ? 2 - t : t;
  }
  if (spreadMode == 2) return t - std::floor(t);  // repeat
  return std::clamp(t, 0.0, 1.0);
}

}  // namespace

QImage paintedGradient(std::uint8_t type, const swf::Gradient& gradient, const QTransform& squareToDevice,
                       const CxForm& cx, const QRect& area) {
  QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  bool invertible = false;
  const QTransform toSquare = squareToDevice.inverted(&invertible);
  if (!invertible || area.isEmpty()) return image;
  const GradientRamp ramp = buildRamp(gradient, cx);
  // The entries as straight colour in the space the gradient mixes in.
  const bool linear = gradient.interpolationMode == 1;
  auto toMixing = [linear](int channel) { return linear ? toLinear(channel) : channel / 255.0; };
  auto fromMixing = [linear](double v) {
    return linear ? fromLinear(v) : std::clamp(static_cast<int>(std::lround(v * 255)), 0, 255);
  };
  std::array<std::array<double, 4>, 256> mixing{};
  for (std::size_t i = 0; i < 256; ++i)
    mixing[i] = {toMixing(qRed(ramp[i])), toMixing(qGreen(ramp[i])), toMixing(qBlue(ramp[i])), qAlpha(ramp[i]) / 255.0};
  const double focal =
      type == swf::fill::kFocal ? std::clamp(gradient.focalPoint / 256.0, -0.98, 0.98) : 0.0;
  constexpr double kHalfSquare = 16384;
  for (int y = 0; y < area.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < area.width(); ++x) {
      const QPointF p = toSquare.map(QPointF(area.x() + x + 0.5, area.y() + y + 0.5));
      const double t = spreadPosition(gradient.spreadMode, gradientPosition(type, focal, p.x() / kHalfSquare,
                                                                              p.y() / kHalfSquare));
      // Entry i sits at the middle of its 1/256 of the gradient.
      const double at = std::clamp(t * 256 - 0.5, 0.0, 255.0);
      const auto low = static_cast<std::size_t>(at);
      const std::size_t high = std::min<std::size_t>(low + 1, 255);
      const double f = at - double(low);
      const auto& c0 = mixing[low];
      const auto& c1 = mixing[high];
      const double alpha = c0[3] + (c1[3] - c0[3]) * f;
      auto channel = [&](int k) { return fromMixing(c0[k] + (c1[k] - c0[k]) * f) * alpha; };
      const int a = std::clamp(static_cast<int>(std::lround(alpha * 255)), 0, 255);
      row[x] = qRgba(std::min(a, static_cast<int>(std::lround(channel(0)))),
                     std::min(a, static_cast<int>(std::lround(channel(1)))),
                     std::min(a, static_cast<int>(std::lround(channel(2)))), a);
    }
  }
  return image;
}

QBrush gradientBrush(std::uint8_t type, const swf::Gradient& gradient, const swf::Matrix& matrix, const CxForm& cx) {
  QGradientStops stops;
  bool sharedRatios = false;
  for (std::size_t k = 1; k < gradient.records.size(); ++k)
    sharedRatios |= gradient.records[k].ratio <= gradient.records[k - 1].ratio;
  // The painter blends stops in premultiplied colour; the movie's ramp mixes straight colour.
  bool translucent = !cx.onlyAlpha() || cx.ma != 1;
  for (const auto& r : gradient.records) translucent |= r.color.a != 255;
  sharedRatios |= translucent;
  if (gradient.interpolationMode == 1 || sharedRatios) {
    // The ramp itself, entry by entry.
    // Entry i covers positions [i / 256, (i + 1) / 256), without blending into the next.
    GradientRamp ramp = buildRamp(gradient, cx);
    for (int i = 0; i < 256; ++i) {
      const QColor colour = QColor::fromRgba(ramp[static_cast<std::size_t>(i)]);
      stops.append({i / 256.0, colour});
      stops.append({(i + 1) / 256.0 - 1e-7, colour});
    }
  } else {
    // Straight interpolation between the records: the ramp's own stops.
    double last = -1;
    for (const auto& r : gradient.records) {
      double pos = r.ratio / 255.0;
      if (pos <= last) pos = std::min(1.0, last + 1e-6);
      stops.append({pos, cx.apply(r.color)});
      last = pos;
    }
    if (stops.isEmpty()) stops.append({0.0, QColor(0, 0, 0, 0)});
  }
  QGradient::Spread spread = gradient.spreadMode == 1   ? QGradient::ReflectSpread
                             : gradient.spreadMode == 2 ? QGradient::RepeatSpread
                                                        : QGradient::PadSpread;
  Affine m = Affine::from(matrix);
  QTransform t(m.a, m.b, m.c, m.d, m.tx, m.ty);
  if (type == swf::fill::kLinear) {
    QLinearGradient g(-16384, 0, 16384, 0);
    g.setStops(stops);
    g.setSpread(spread);
    QBrush brush(g);
    brush.setTransform(t);
    return brush;
  }
  double focal = type == swf::fill::kFocal ? std::clamp(gradient.focalPoint / 256.0, -0.98, 0.98) : 0.0;
  QRadialGradient g(QPointF(0, 0), 16384, QPointF(focal * 16384, 0));
  g.setStops(stops);
  g.setSpread(spread);
  QBrush brush(g);
  brush.setTransform(t);
  return brush;
}

}  // namespace plavex::engine::render
