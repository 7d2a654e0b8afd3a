// The MovieClip drawing methods: fills (solid, gradient and bitmap), line styles (coloured or
// painted with a gradient), moves, lines and curves into the clip's drawing, which shows
// under its children.
#include <algorithm>
#include <cmath>

#include "engine/core/Timeline.h"
#include "engine/script/player/BitmapDataClass.h"
#include "engine/script/player/ClipObject.h"
#include "engine/script/player/PlayerScripts.h"

namespace plavex::script {

namespace {

// A coordinate in pixels as twips; what is no number counts as 0.
std::int32_t twips(Vm& vm, const Value& v) {
  double n = vm.toNumber(v) * 20.0;
  if (!std::isfinite(n)) return 0;
  return static_cast<std::int32_t>(std::clamp(std::trunc(n), -2147483647.0, 2147483647.0));
}

swf::Rgba colorOf(Vm& vm, const Value& rgb, const Value& alpha) {
  const std::uint32_t c = static_cast<std::uint32_t>(toInt32(vm.toNumber(rgb)));
  double a = alpha.isUndefined() ? 100.0 : vm.toNumber(alpha);
  if (std::isnan(a)) a = 0;
  a = std::clamp(a, 0.0, 100.0);
  return {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c),
          static_cast<std::uint8_t>(a * 255.0 / 100.0)};
}

std::int32_t fixed16(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<std::int32_t>(std::clamp(v * 65536.0, -2147483647.0, 2147483647.0));
}

std::int32_t pixelsToTwips(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<std::int32_t>(std::clamp(std::round(v * 20.0), -2147483647.0, 2147483647.0));
}

// A gradient's matrix maps the gradient square (819.2 pixels each way from its centre)
// into the clip. Scripts give it as a box (position, size, rotation), as a
// flash.geom.Matrix (a, b, c, d, tx, ty) or as the older 3x3 form (a, b, d, e, g, h).
swf::Matrix gradientMatrix(Vm& vm, const Value& m) {
  swf::Matrix out;
  if (!m.isObject()) return out;
  auto number = [&](const char* name) { return vm.toNumber(vm.getMember(m, name)); };
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  if (vm.toString(vm.getMember(m, "matrixType")) == "box") {
    const double w = number("w"), h = number("h"), r = number("r");
    const double cosR = std::cos(r), sinR = std::sin(r);
    a = w / 1638.4 * cosR;
    b = w / 1638.4 * sinR;
    c = -h / 1638.4 * sinR;
    d = h / 1638.4 * cosR;
    tx = number("x") + w / 2;
    ty = number("y") + h / 2;
  } else if (!vm.getMember(m, "tx").isUndefined()) {
    a = number("a"), b = number("b"), c = number("c"), d = number("d"), tx = number("tx"), ty = number("ty");
  } else {
    a = number("a"), b = number("b"), c = number("d"), d = number("e"), tx = number("g"), ty = number("h");
  }
  out.scaleX = fixed16(a);
  out.rotateSkew0 = fixed16(b);
  out.rotateSkew1 = fixed16(c);
  out.scaleY = fixed16(d);
  out.translateX = pixelsToTwips(tx);
  out.translateY = pixelsToTwips(ty);
  return out;
}

// A bitmap fill's matrix maps the bitmap's pixels into the clip: a flash.geom.Matrix in
// pixels, kept in twips; anything else leaves the pixels at their size, at the origin.
swf::Matrix bitmapMatrix(Vm& vm, const Value& m) {
  swf::Matrix out;
  out.scaleX = out.scaleY = fixed16(20.0);
  if (!m.isObject()) return out;
  auto number = [&](const char* name) { return vm.toNumber(vm.getMember(m, name)); };
  out.scaleX = fixed16(number("a") * 20.0);
  out.rotateSkew0 = fixed16(number("b") * 20.0);
  out.rotateSkew1 = fixed16(number("c") * 20.0);
  out.scaleY = fixed16(number("d") * 20.0);
  out.translateX = pixelsToTwips(number("tx"));
  out.translateY = pixelsToTwips(number("ty"));
  return out;
}

// beginGradientFill(type, colors, alphas, ratios, matrix[, spread, interpolation, focal]);
// none when the type, the arrays or the matrix are not usable.
std::optional<swf::FillStyle> gradientFill(Vm& vm, const CallArgs& a) {
  if (a.size() > 8) return std::nullopt;
  const std::string type = vm.toString(a[0]);
  if (type != "linear" && type != "radial") return std::nullopt;
  if (!a[1].isObject() || !a[2].isObject() || !a[3].isObject() || !a[4].isObject()) return std::nullopt;
  auto length = [&](const Value& array) {
    double n = vm.toNumber(vm.getMember(array, "length"));
    return std::isfinite(n) && n > 0 ? static_cast<std::size_t>(std::min(n, 1e6)) : std::size_t{0};
  };
  const std::size_t count = length(a[1]);
  if (count == 0 || count != length(a[2]) || count != length(a[3])) return std::nullopt;
  swf::FillStyle fill;
  fill.type = type == "linear" ? swf::fill::kLinear : swf::fill::kRadial;
  constexpr std::size_t kMaxStops = 15;
  for (std::size_t i = 0; i < std::min(count, kMaxStops); ++i) {
    const std::string index = std::to_string(i);
    swf::GradientRecord stop;
    stop.color = colorOf(vm, vm.getMember(a[1], index), vm.getMember(a[2], index));
    // Ratios count in whole steps; NaN passes as 0.
    double ratio = std::trunc(vm.toNumber(vm.getMember(a[3], index)));
    if (ratio < 0 || ratio > 255) return std::nullopt;
    stop.ratio = static_cast<std::uint8_t>(std::isnan(ratio) ? 0.0 : ratio);
    fill.gradient.records.push_back(stop);
  }
  fill.matrix = gradientMatrix(vm, a[4]);
  const std::string spread = vm.toString(a[5]);
  fill.gradient.spreadMode = spread == "reflect" ? 1 : spread == "repeat" ? 2 : 0;
  fill.gradient.interpolationMode = vm.toString(a[6]) == "linearRGB" ? 1 : 0;
  if (fill.type == swf::fill::kRadial && !a[7].isUndefined()) {
    double focal = vm.toNumber(a[7]);
    if (std::isfinite(focal) && focal != 0) {
      fill.type = swf::fill::kFocal;
      fill.gradient.focalPoint = static_cast<std::int16_t>(std::clamp(focal, -1.0, 1.0) * 256.0);
    }
  }
  return fill;
}

// lineStyle(thickness, rgb, alpha, pixelHinting, noScale, caps, joints, miterLimit);
// no thickness: no line.
std::optional<swf::LineStyle> lineStyleOf(Vm& vm, const CallArgs& a) {
  if (a[0].isUndefined()) return std::nullopt;
  double thickness = vm.toNumber(a[0]);
  if (std::isnan(thickness)) thickness = 0;
  swf::LineStyle line;
  line.width = static_cast<std::uint16_t>(std::clamp(thickness, 0.0, 255.0) * 20.0);
  line.color = colorOf(vm, a[1], a[2]);
  line.pixelHinting = vm.toBool(a[3]);
  const std::string noScale = vm.toString(a[4]);
  line.noHScale = noScale == "none" || noScale == "horizontal";
  line.noVScale = noScale == "none" || noScale == "vertical";
  const std::string caps = vm.toString(a[5]);
  line.startCapStyle = line.endCapStyle = caps == "none" ? 1 : caps == "square" ? 2 : 0;
  const std::string joints = vm.toString(a[6]);
  line.joinStyle = joints == "bevel" ? 1 : joints == "miter" ? 2 : 0;
  double miter = a[7].isUndefined() ? 3.0 : vm.toNumber(a[7]);
  if (std::isnan(miter)) miter = 3.0;
  line.miterLimitFactor = static_cast<std::uint16_t>(std::clamp(miter, 1.0, 255.0) * 256.0);
  return line;
}

}  // namespace

void installDrawingMethods(PlayerScripts& scripts) {
  Vm& vm = scripts.vm();
  Object* proto = vm.protoOf("MovieClip");
  PlayerScripts* owner = &scripts;

  // Every method changes the clip's drawing and asks for a new picture.
  auto method = [&](const char* name, std::function<void(Vm&, engine::Drawing&, const CallArgs&)> fn) {
    vm.defineMethod(proto, name, [owner, fn](Vm& vm, const CallArgs& a) -> Value {
      ClipObject* c = clipOf(a.thisValue);
      if (!c || !c->alive()) return Value();
      engine::Timeline* t = c->timeline();
      if (!t) return Value();
      fn(vm, t->drawing(), a);
      if (owner->player()) owner->player()->context().changed();
      return Value();
    });
  };

  method("beginFill", [](Vm& vm, engine::Drawing& d, const CallArgs& a) {
    if (a[0].isUndefined()) {
      d.endFill();
      return;
    }
    swf::FillStyle fill;
    fill.color = colorOf(vm, a[0], a[1]);
    d.beginFill(fill);
  });
  // A call the fill cannot be made from changes nothing: a fill already begun goes on.
  // No type at all ends the fill, as beginFill without a colour does.
  method("beginGradientFill", [](Vm& vm, engine::Drawing& d, const CallArgs& a) {
    if (a[0].isUndefined())
      d.endFill();
    else if (auto fill = gradientFill(vm, a))
      d.beginFill(*fill);
  });
  // beginBitmapFill(bitmap, matrix, repeat = true, smoothing = false): no BitmapData
  // (or a disposed one) changes nothing.
  method("beginBitmapFill", [](Vm& vm, engine::Drawing& d, const CallArgs& a) {
    auto pixels = bitmapPixels(a[0]);
    if (!pixels) return;
    const bool repeat = a[2].isUndefined() || vm.toBool(a[2]);
    const bool smooth = !a[3].isUndefined() && vm.toBool(a[3]);
    d.beginBitmapFill(std::move(pixels), bitmapMatrix(vm, a[1]), repeat, smooth);
  });
  method("lineGradientStyle", [](Vm& vm, engine::Drawing& d, const CallArgs& a) {
    if (auto fill = gradientFill(vm, a)) d.lineFill(*fill);
  });
  method("endFill", [](Vm&, engine::Drawing& d, const CallArgs&) { d.endFill(); });
  method("lineStyle", [](Vm& vm, engine::Drawing& d, const CallArgs& a) { d.lineStyle(lineStyleOf(vm, a)); });
  method("moveTo", [](Vm& vm, engine::Drawing& d, const CallArgs& a) {
    if (a.size() < 2) return;
    d.moveTo(twips(vm, a[0]), twips(vm, a[1]));
  });
  method("lineTo", [](Vm& vm, engine::Drawing& d, const CallArgs& a) {
    if (a.size() < 2) return;
    d.lineTo(twips(vm, a[0]), twips(vm, a[1]));
  });
  method("curveTo", [](Vm& vm, engine::Drawing& d, const CallArgs& a) {
    if (a.size() < 4) return;
    d.curveTo(twips(vm, a[0]), twips(vm, a[1]), twips(vm, a[2]), twips(vm, a[3]));
  });
  method("clear", [](Vm&, engine::Drawing& d, const CallArgs&) { d.clear(); });
}

}  // namespace plavex::script
