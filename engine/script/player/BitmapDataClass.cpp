/*
 * Implements the script class flash.display.BitmapData. installBitmapData builds its constructor
 * and prototype under _global.flash.display, read-only accessors, the pixel methods, the static
 * loadBitmap and MovieClip.attachBitmap. Each instance keeps its pixels in a BitmapDataState
 * stored as the script object's hostData. Every new pixel buffer is charged to one PixelBudget,
 * which the constructor, clone, compare and loadBitmap share. Methods go through a common wrapper:
 * it answers -1 for a disposed or foreign receiver and, when the body bumps the bitmap's revision,
 * tells the player's context that something changed. The argument helpers accept any object that
 * has the needed fields and read those fields through the Vm's conversions.
 */
#include "engine/script/player/BitmapDataClass.h"

#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "engine/core/Timeline.h"
#include "engine/render/Effects.h"
#include "engine/render/ScriptBitmapDrawing.h"
#include "engine/script/player/BitmapOps.h"
#include "engine/script/player/ClipObject.h"
#include "engine/script/player/FilterClasses.h"
#include "engine/script/player/PlayerScripts.h"

namespace plavex::script {

namespace {

using engine::ScriptBitmap;
using bitmap::IntRect;

// The key the prototype is registered under, so newInstance can find it with only the Vm at hand.
constexpr const char* kProtoName = "flash.display.BitmapData";
// Status numbers the reference player's methods answer with.
constexpr double kUnusable = -1;

// Null for primitives, for objects without host data and for objects whose host data is another
// kind; a disposed bitmap still has a state, but its pixels are null.
std::shared_ptr<BitmapDataState> stateOf(const Value& v) {
  Object* o = v.object();
  return o ? std::dynamic_pointer_cast<BitmapDataState>(o->hostData) : nullptr;
}

int intOf(Vm& vm, const Value& v) { return toInt32(vm.toNumber(v)); }
// Colors are read as 32-bit integers and reinterpreted as unsigned, so -1 and 0xffffffff name the
// same color.
std::uint32_t colorOf(Vm& vm, const Value& v) { return static_cast<std::uint32_t>(toInt32(vm.toNumber(v))); }
// The reverse of colorOf, so getPixel32 answers a signed number: 0xff000000 gives -16777216.
double signedColor(std::uint32_t c) { return static_cast<double>(static_cast<std::int32_t>(c)); }

// The field is read through getters and the prototype chain; a field holding undefined counts as
// missing.
bool has(Vm& vm, const Value& v, const char* name) { return !vm.getMember(v, name).isUndefined(); }

// A rectangle argument: any object with the four fields.
std::optional<IntRect> rectOf(Vm& vm, const Value& v) {
  // All four fields must be present or the argument is no rectangle; the sign of width and height
  // is not checked here.
  if (!v.object()) return std::nullopt;
  for (const char* n : {"x", "y", "width", "height"})
    if (!has(vm, v, n)) return std::nullopt;
  return IntRect{intOf(vm, vm.getMember(v, "x")), intOf(vm, vm.getMember(v, "y")), intOf(vm, vm.getMember(v, "width")),
                 intOf(vm, vm.getMember(v, "height"))};
}

// A point argument: any object with x and y.
std::optional<std::pair<int, int>> pointOf(Vm& vm, const Value& v) {
  // Unlike loosePoint, a missing x or y makes the whole point invalid, and the caller answers its
  // error status.
  if (!v.object() || !has(vm, v, "x") || !has(vm, v, "y")) return std::nullopt;
  return std::pair{intOf(vm, vm.getMember(v, "x")), intOf(vm, vm.getMember(v, "y"))};
}

// Points the copying methods take without checking: missing fields count as 0.
std::pair<int, int> loosePoint(Vm& vm, const Value& v) {
  return {intOf(vm, vm.getMember(v, "x")), intOf(vm, vm.getMember(v, "y"))};
}

// 128 million pixels: half a gigabyte.
constexpr long long kPixelBudget = 128LL * 1024 * 1024;

// The state for new pixels, or null when the budget has no room for them.
std::shared_ptr<BitmapDataState> reserve(const std::shared_ptr<PixelBudget>& budget,
                                         std::shared_ptr<ScriptBitmap> pixels) {
  // Counted in long long because 8191 × 8191 overflows nothing there. When the budget refuses, the
  // pixels are dropped with the shared pointer.
  const long long n = static_cast<long long>(pixels->width) * pixels->height;
  if (!budget->take(n)) return nullptr;
  auto state = std::make_shared<BitmapDataState>();
  state->pixels = std::move(pixels);
  state->budget = budget;
  // Records the charge taken from the budget along with the pixels it paid for.
  state->reserved = n;
  return state;
}

// Undefined when the budget is full. Without a registered BitmapData prototype the object falls
// back to Object's prototype, so it still has the basic methods.
Value newInstance(Vm& vm, const std::shared_ptr<PixelBudget>& budget, std::shared_ptr<ScriptBitmap> pixels) {
  auto state = reserve(budget, std::move(pixels));
  if (!state) return Value();
  Object* proto = vm.protoOf(kProtoName);
  Object* o = vm.make(ObjectKind::Plain, proto ? proto : vm.protoOf("Object"));
  o->hostData = std::move(state);
  return Value(o);
}

// The fields are own properties, so rectOf and scripts read them even when no Rectangle prototype
// is registered.
Value newRectangle(Vm& vm, double x, double y, double w, double h) {
  Object* proto = vm.protoOf("flash.geom.Rectangle");
  Object* o = vm.make(ObjectKind::Plain, proto ? proto : vm.protoOf("Object"));
  o->setOwn("x", x);
  o->setOwn("y", y);
  o->setOwn("width", w);
  o->setOwn("height", h);
  return Value(o);
}

// The sizes a bitmap may have: SWF 9 and earlier 2880 a side, later 8191 a side and
// 16777215 pixels in all.
bool sizeAllowed(int swfVersion, int w, int h) {
  // For example, SWF 9 allows 2880 × 2880 but not 2881 × 1. SWF 10 allows 8191 × 2048 (16,775,168
  // pixels) but refuses 8191 × 2049 (16,783,359).
  if (w <= 0 || h <= 0) return false;
  if (swfVersion <= 9) return w <= 2880 && h <= 2880;
  return w <= 8191 && h <= 8191 && static_cast<long long>(w) * h <= 16777215;
}

// Fills in `self` from the constructor's arguments; false when they do not make a bitmap.
bool initialise(Vm& vm, Object* self, const CallArgs& a, const std::shared_ptr<PixelBudget>& budget) {
  // Fewer than two arguments make no bitmap. A plain call then leaves `this` untouched, and `new`
  // answers undefined.
  if (!self || a.size() < 2) return false;
  int w = intOf(vm, a[0]), h = intOf(vm, a[1]);
  if (!sizeAllowed(vm.version(), w, h)) return false;
  // Transparency defaults to true and the fill to 0xffffffff. storedColor turns the fill into this
  // bitmap's stored form once, and that value is copied to every pixel.
  bool transparent = a.size() < 3 || vm.toBool(a[2]);
  std::uint32_t fill = a.size() < 4 ? 0xffffffffu : colorOf(vm, a[3]);
  auto pixels = std::make_shared<ScriptBitmap>(w, h, transparent, 0);
  std::fill(pixels->pixels.begin(), pixels->pixels.end(), bitmap::storedColor(*pixels, fill));
  // The buffer is allocated before the budget is asked; when the budget refuses, it is freed here
  // and the caller gets false.
  auto state = reserve(budget, std::move(pixels));
  if (!state) return false;
  self->hostData = std::move(state);
  return true;
}

// A source bitmap argument: -2 when it is none, -3 when it was disposed.
struct Source {
  // A status of 0 goes with valid pixels; the methods answer any other status directly as their
  // result.
  std::shared_ptr<ScriptBitmap> pixels;
  double status = 0;
};
// The shared pointer keeps the source's pixels alive even if a getter run while reading later
// arguments disposes it.
Source sourceOf(const Value& v) {
  auto state = stateOf(v);
  if (!state) return {nullptr, -2};
  if (!state->pixels) return {nullptr, -3};
  return {state->pixels, 0};
}

// Missing fields take the identity values (multiplier 1, offset 0), so an empty object changes
// nothing.
bitmap::ColorMix mixOf(Vm& vm, const Value& ct) {
  auto n = [&](const char* name, double fallback) {
    Value v = vm.getMember(ct, name);
    return v.isUndefined() ? fallback : vm.toNumber(v);
  };
  return {n("redMultiplier", 1), n("greenMultiplier", 1), n("blueMultiplier", 1), n("alphaMultiplier", 1),
          n("redOffset", 0),     n("greenOffset", 0),     n("blueOffset", 0),     n("alphaOffset", 0)};
}

// Walks the prototype chain, not the constructor, so any object whose chain reaches the registered
// prototype counts. The guard stops after 256 links, so a cyclic chain cannot loop forever.
bool isInstance(Vm& vm, const Value& v, const char* protoName) {
  Object* proto = vm.protoOf(protoName);
  int guard = 0;
  for (Object* p = v.object() ? v.object()->proto() : nullptr; p && guard < 256; p = p->proto(), ++guard)
    if (p == proto) return true;
  return false;
}

// A non-object gives the identity matrix. The fields a, b, c, d, tx, ty go to QTransform's m11,
// m12, m21, m22, dx, dy, and missing ones take their identity values.
QTransform matrixOf(Vm& vm, const Value& m) {
  if (!m.object()) return QTransform();
  auto n = [&](const char* name, double fallback) {
    Value v = vm.getMember(m, name);
    return v.isUndefined() ? fallback : vm.toNumber(v);
  };
  return QTransform(n("a", 1), n("b", 0), n("c", 0), n("d", 1), n("tx", 0), n("ty", 0));
}

// The most pixels applyFilter works on at once: a full-size bitmap and its spread.
constexpr long long kFilterWorkLimit = 2LL * 16777215;

// Filters `area` of `src` (the part inside it) onto `dst` with the area's corner at (px, py).
// The result covers the area and what the filter spreads around it; pixels beyond either
// bitmap are transparent. False when the work would be too large.
bool applyFilter(ScriptBitmap& dst, const ScriptBitmap& src, IntRect area, int px, int py, const swf::Filter& filter) {
  // How far the filter spreads on each side, in pixels at scale 1; applyFilters below also runs at
  // scale 1, so the margins match.
  const QMargins reach = engine::render::filterReach(filter, 1.0);
  // In source coordinates: the area inside the source, and what its spread covers of the destination.
  const long long inLeft = std::max<long long>(area.x, 0), inTop = std::max<long long>(area.y, 0);
  // Arithmetic in long long, so x + width cannot overflow int.
  const long long inRight = std::min<long long>(static_cast<long long>(area.x) + area.w, src.width);
  const long long inBottom = std::min<long long>(static_cast<long long>(area.y) + area.h, src.height);
  // When no part of the area lies inside the source there is nothing to filter, and the call still
  // counts as done.
  if (inRight <= inLeft || inBottom <= inTop) return true;
  // Destination coordinates are source coordinates plus the shift: area.x 10 with px 0 gives
  // shiftX -10.
  const long long shiftX = static_cast<long long>(px) - area.x, shiftY = static_cast<long long>(py) - area.y;
  // The working image starts where the area's spread starts, or where source pixels can first
  // reach destination column 0, whichever comes later.
  const long long left = std::max(inLeft - reach.left(), -shiftX - reach.right());
  const long long top = std::max(inTop - reach.top(), -shiftY - reach.bottom());
  // The same on the right: beyond the last destination column plus the reach, no result pixel is
  // needed.
  const long long right = std::min(inRight + reach.right(), dst.width - shiftX + reach.left());
  const long long bottom = std::min(inBottom + reach.bottom(), dst.height - shiftY + reach.top());
  if (right <= left || bottom <= top) return true;
  // A working image over the limit makes the method answer -1 and leaves the destination
  // untouched.
  if ((right - left) * (bottom - top) > kFilterWorkLimit) return false;
  QImage image(static_cast<int>(right - left), static_cast<int>(bottom - top), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  // Only the overlap of the clipped area and the working image gets source pixels; the margins
  // stay transparent for the filter to spread into.
  for (long long y = std::max(inTop, top); y < std::min(inBottom, bottom); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(y - top)));
    for (long long x = std::max(inLeft, left); x < std::min(inRight, right); ++x) {
      std::uint32_t p = src.at(static_cast<int>(x), static_cast<int>(y));
      // Opaque bitmaps have alpha forced full, so the filter sees solid pixels.
      line[x - left] = src.transparent ? p : (p | 0xff000000u);
    }
  }
  engine::render::applyFilters(image, {filter}, 1.0);
  // Result pixels replace destination pixels without blending; those that fall outside the
  // destination are skipped.
  for (int y = 0; y < image.height(); ++y) {
    const long long dy = top + y + shiftY;
    if (dy < 0 || dy >= dst.height) continue;
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const long long dx = left + x + shiftX;
      if (dx < 0 || dx >= dst.width) continue;
      const std::uint32_t p = line[x];
      // Transparent destinations take the filtered pixel as it is; opaque ones take it
      // unpremultiplied with alpha forced full.
      dst.at(static_cast<int>(dx), static_cast<int>(dy)) = dst.transparent ? p : (bitmap::unpremultiply(p) | 0xff000000u);
    }
  }
  // The revision bump lets the method wrapper notice the change and ask for a redraw.
  ++dst.revision;
  return true;
}

}  // namespace

// Null both for values that are not bitmaps and for disposed bitmaps.
std::shared_ptr<engine::ScriptBitmap> bitmapPixels(const Value& v) {
  auto state = stateOf(v);
  return state ? state->pixels : nullptr;
}

// Needs _global.flash to exist already; without it nothing is installed. flash.display is created
// when missing, hidden from enumeration.
void installBitmapData(PlayerScripts& scripts) {
  Vm& vm = scripts.vm();
  PlayerScripts* owner = &scripts;
  Object* flash = nullptr;
  if (Property* p = vm.global()->findOwn("flash")) flash = p->value.object();
  if (!flash) return;
  Object* display = nullptr;
  if (Property* p = flash->findOwn("display")) display = p->value.object();
  if (!display) {
    display = vm.newObject();
    flash->setOwn("display", display, prop::kDontEnum);
  }

  // One budget per installation, captured by value in every lambda that creates pixels.
  auto budget = std::make_shared<PixelBudget>(kPixelBudget);
  Object* proto = vm.newObject();
  // Called as a plain function, it fills in `this` and answers undefined; invalid arguments leave
  // `this` unchanged.
  Object* ctor = vm.newFunction([budget](Vm& vm, const CallArgs& a) -> Value {
    initialise(vm, a.thisValue.object(), a, budget);
    return Value();
  }, proto);
  // The `new` path makes its own object on the prototype and answers undefined instead of an
  // object when the arguments or the budget refuse.
  ctor->nativeConstructor = [proto, budget](Vm& vm, const CallArgs& a) -> Value {
    Object* self = vm.make(ObjectKind::Plain, proto);
    if (!initialise(vm, self, a, budget)) return Value();
    return Value(self);
  };
  display->setOwn("BitmapData", ctor, prop::kDontEnum);
  vm.registerPrototype(kProtoName, proto);

  // Methods on a live bitmap; anything else (disposed, not a bitmap) answers -1.
  using Body = std::function<Value(Vm&, ScriptBitmap&, const CallArgs&)>;
  // `required` is the fewest arguments accepted. With fewer, the body never runs, so a body may
  // index a[0] to a[required - 1] without checks.
  auto method = [&](const char* name, std::size_t required, Body body) {
    vm.defineMethod(proto, name, [owner, required, body = std::move(body)](Vm& vm, const CallArgs& a) -> Value {
      auto state = stateOf(a.thisValue);
      if (!state || !state->pixels || a.size() < required) return kUnusable;
      auto pixels = state->pixels;  // the body may run scripts that dispose it
      // The player is looked up at call time through `owner`, as there may be none when this is
      // installed or called.
      const std::uint64_t before = pixels->revision;
      Value result = body(vm, *pixels, a);
      // Attached instances show the change with the next frame drawn.
      if (pixels->revision != before && owner->player()) owner->player()->context().changed();
      return result;
    });
  };
  // The setter does nothing, so assigning width, height, transparent or rectangle is ignored; a
  // disposed bitmap reads -1.
  auto property = [&](const char* name, std::function<Value(Vm&, ScriptBitmap&)> get) {
    Object* getter = vm.newFunction([get = std::move(get)](Vm& vm, const CallArgs& a) -> Value {
      auto state = stateOf(a.thisValue);
      if (!state || !state->pixels) return kUnusable;
      return get(vm, *state->pixels);
    });
    proto->defineAccessor(name, getter, vm.newFunction([](Vm&, const CallArgs&) { return Value(); }));
  };

  property("width", [](Vm&, ScriptBitmap& b) -> Value { return static_cast<double>(b.width); });
  property("height", [](Vm&, ScriptBitmap& b) -> Value { return static_cast<double>(b.height); });
  property("transparent", [](Vm&, ScriptBitmap& b) -> Value { return b.transparent; });
  // A fresh Rectangle on each read, so changing it never resizes the bitmap.
  property("rectangle", [](Vm& vm, ScriptBitmap& b) -> Value { return newRectangle(vm, 0, 0, b.width, b.height); });

  method("getPixel", 2, [](Vm& vm, ScriptBitmap& b, const CallArgs& a) -> Value {
    // Masking with 0xffffff drops alpha, so the answer is never negative, unlike getPixel32.
    return static_cast<double>(bitmap::pixel32(b, intOf(vm, a[0]), intOf(vm, a[1])) & 0xffffff);
  });
  method("getPixel32", 2, [](Vm& vm, ScriptBitmap& b, const CallArgs& a) -> Value {
    return signedColor(bitmap::pixel32(b, intOf(vm, a[0]), intOf(vm, a[1])));
  });
  method("setPixel", 3, [](Vm& vm, ScriptBitmap& b, const CallArgs& a) -> Value {
    int x = intOf(vm, a[0]), y = intOf(vm, a[1]);
    if (b.contains(x, y)) {
      // Keeps the pixel's current alpha and replaces only its color. Coordinates outside the
      // bitmap change nothing, but the method still answers 0.
      std::uint32_t alpha = bitmap::pixel32(b, x, y) & 0xff000000u;
      b.at(x, y) = bitmap::storedColor(b, alpha | (colorOf(vm, a[2]) & 0xffffff));
      ++b.revision;
    }
    return 0.0;
  });
  method("setPixel32", 3, [](Vm& vm, ScriptBitmap& b, const CallArgs& a) -> Value {
    int x = intOf(vm, a[0]), y = intOf(vm, a[1]);
    if (b.contains(x, y)) {
      b.at(x, y) = bitmap::storedColor(b, colorOf(vm, a[2]));
      ++b.revision;
    }
    return 0.0;
  });
  method("fillRect", 2, [](Vm& vm, ScriptBitmap& b, const CallArgs& a) -> Value {
    auto r = rectOf(vm, a[0]);
    // -2 when the first argument is no rectangle; nothing is filled.
    if (!r) return -2.0;
    bitmap::fillRect(b, *r, colorOf(vm, a[1]));
    return Value();
  });
  // Copies the size, transparency and pixels. The revision restarts at 0, and the copy is charged
  // to the budget; it is undefined when the budget is full.
  method("clone", 0, [budget](Vm& vm, ScriptBitmap& b, const CallArgs&) -> Value {
    auto copy = std::make_shared<ScriptBitmap>(b);
    copy->revision = 0;
    return newInstance(vm, budget, std::move(copy));
  });
  // Defined outside the wrapper, so releasing triggers no redraw; a second dispose answers -1.
  vm.defineMethod(proto, "dispose", [](Vm&, const CallArgs& a) -> Value {
    auto state = stateOf(a.thisValue);
    if (!state || !state->pixels) return kUnusable;
    // Attached clips keep what they showed last; the script object lets go.
    state->release();
    return Value();
  });
  method("copyPixels", 3, [](Vm& vm, ScriptBitmap& b, const CallArgs& a) -> Value {
    // Source errors come first (-2 not a bitmap, -3 disposed), then -4 for a bad rectangle.
    Source src = sourceOf(a[0]);
    if (!src.pixels) return src.status;
    auto r = rectOf(vm, a[1]);
    if (!r) return -4.0;
    auto [dx, dy] = loosePoint(vm, a[2]);
    std::shared_ptr<ScriptBitmap> alpha;
    int ax = 0, ay = 0;
    // The alpha bitmap and its point are read only when there are at least five arguments;
    // mergeAlpha is the sixth.
    if (a.size() > 4) {
      // An opaque alpha bitmap masks nothing.
      alpha = bitmapPixels(a[3]);
      if (alpha && !alpha->transparent) alpha.reset();
      std::tie(ax, ay) = loosePoint(vm, a[4]);
    }
    bool mergeAlpha = a.size() > 5 && vm.toBool(a[5]);
    bitmap::copyPixels(b, *src.pixels, *r, dx, dy, alpha.get(), ax, ay, mergeAlpha);
    return 0.0;
  });
  method("copyChannel", 5, [](Vm& vm, ScriptBitmap& b, const CallArgs& a) -> Value {
    Source src = sourceOf(a[0]);
    if (!src.pixels) return src.status;
    auto r = rectOf(vm, a[1]);
    if (!r) return -4.0;
    auto [dx, dy] = loosePoint(vm, a[2]);
    // The two channel numbers go to bitmap::copyChannel as integers, unchecked.
    bitmap::copyChannel(b, *src.pixels, *r, dx, dy, intOf(vm, a[3]), intOf(vm, a[4]));
    return kUnusable;
  });
  method("merge", 6, [](Vm& vm, ScriptBitmap& b, const CallArgs& a) -> Value {
    Source src = sourceOf(a[0]);
    if (!src.pixels) return src.status;
    auto r = rectOf(vm, a[1]);
    if (!r) return -4.0;
    auto [dx, dy] = loosePoint(vm, a[2]);
    // Weights outside 0..256 stop at the ends; a missing alpha weight takes the source's.
    auto weight = [&](std::size_t i) { return i < a.size() ? std::clamp(intOf(vm, a[i]), 0, 256) : 256; };
    bitmap::merge(b, *src.pixels, *r, dx, dy, weight(3), weight(4), weight(5), weight(6));
    return kUnusable;
  });
  method("colorTransform", 2, [](Vm& vm, ScriptBitmap& b, const CallArgs& a) -> Value {
    auto r = rectOf(vm, a[0]);
    if (!r) return -2.0;
    // Only a real ColorTransform counts; look-alike objects change nothing.
    if (!isInstance(vm, a[1], "flash.geom.ColorTransform")) return Value();
    bitmap::colorTransform(b, *r, mixOf(vm, a[1]));
    return Value();
  });
  method("floodFill", 3, [](Vm& vm, ScriptBitmap& b, const CallArgs& a) -> Value {
    // Answers 1 or 0 from bitmap::floodFill's result.
    return bitmap::floodFill(b, intOf(vm, a[0]), intOf(vm, a[1]), colorOf(vm, a[2])) ? 1.0 : 0.0;
  });
  method("getColorBoundsRect", 2, [](Vm& vm, ScriptBitmap& b, const CallArgs& a) -> Value {
    // The color search defaults to true when the third argument is missing.
    bool find = a.size() < 3 || vm.toBool(a[2]);
    IntRect r = bitmap::colorBounds(b, colorOf(vm, a[0]), colorOf(vm, a[1]), find);
    return newRectangle(vm, r.x, r.y, r.w, r.h);
  });
  method("scroll", 2, [](Vm& vm, ScriptBitmap& b, const CallArgs& a) -> Value {
    bitmap::scroll(b, intOf(vm, a[0]), intOf(vm, a[1]));
    return Value();
  });
  method("noise", 1, [](Vm& vm, ScriptBitmap& b, const CallArgs& a) -> Value {
    // Defaults: low 0, high 255, channels 7, grayscale off.
    int low = a.size() > 1 ? intOf(vm, a[1]) : 0;
    int high = a.size() > 2 ? intOf(vm, a[2]) : 255;
    int channels = a.size() > 3 ? intOf(vm, a[3]) : 7;
    bool gray = a.size() > 4 && vm.toBool(a[4]);
    bitmap::noise(b, intOf(vm, a[0]), low, high, channels, gray);
    return 0.0;
  });
  method("threshold", 5, [](Vm& vm, ScriptBitmap& b, const CallArgs& a) -> Value {
    Source src = sourceOf(a[0]);
    if (!src.pixels) return src.status;
    auto r = rectOf(vm, a[1]);
    if (!r) return -4.0;
    auto [dx, dy] = loosePoint(vm, a[2]);
    // An operation the player does not know compares as "<".
    auto op = bitmap::compareOperator(vm.toString(a[3])).value_or(bitmap::Compare::Less);
    // Defaults: color 0, mask 0xffffffff (every bit compared), copySource off; the count returned
    // is answered as a number.
    std::uint32_t color = a.size() > 5 ? colorOf(vm, a[5]) : 0;
    std::uint32_t mask = a.size() > 6 ? colorOf(vm, a[6]) : 0xffffffffu;
    bool copySource = a.size() > 7 && vm.toBool(a[7]);
    return static_cast<double>(
        bitmap::threshold(b, *src.pixels, *r, dx, dy, op, colorOf(vm, a[4]), color, mask, copySource));
  });
  method("pixelDissolve", 3, [](Vm& vm, ScriptBitmap& b, const CallArgs& a) -> Value {
    Source src = sourceOf(a[0]);
    if (!src.pixels) return src.status;
    auto r = rectOf(vm, a[1]);
    if (!r) return -4.0;
    auto [dx, dy] = loosePoint(vm, a[2]);
    // Seed, count and fill default to 0; bitmap::pixelDissolve's result is answered as a number.
    int seed = a.size() > 3 ? intOf(vm, a[3]) : 0;
    int count = a.size() > 4 ? intOf(vm, a[4]) : 0;
    std::uint32_t fill = a.size() > 5 ? colorOf(vm, a[5]) : 0;
    ScriptBitmap* from = src.pixels.get() == &b ? &b : src.pixels.get();
    return static_cast<double>(bitmap::pixelDissolve(b, *from, *r, dx, dy, seed, count, fill));
  });
  // Answers -2 for any unusable argument (disposed included), -3 and -4 for a width or height
  // mismatch, and 0 when the pixels match. Otherwise it answers a new difference bitmap charged to
  // the budget, or undefined when the budget is full.
  method("compare", 1, [budget](Vm& vm, ScriptBitmap& b, const CallArgs& a) -> Value {
    Source other = sourceOf(a[0]);
    if (!other.pixels) return -2.0;
    if (other.pixels->width != b.width) return -3.0;
    if (other.pixels->height != b.height) return -4.0;
    auto diff = bitmap::difference(b, *other.pixels);
    if (!diff) return 0.0;
    return newInstance(vm, budget, std::make_shared<ScriptBitmap>(std::move(*diff)));
  });
  method("hitTest", 3, [](Vm& vm, ScriptBitmap& b, const CallArgs& a) -> Value {
    auto first = pointOf(vm, a[0]);
    if (!first) return -2.0;
    // Thresholds compare as whole numbers: a negative one passes every pixel.
    // A fully transparent pixel never hits, whatever the threshold.
    const int threshold = std::max(intOf(vm, a[1]), 1);
    auto alphaAt = [](const ScriptBitmap& m, int x, int y) -> int {
      // Opaque bitmaps count as alpha 255 everywhere.
      return m.transparent ? static_cast<int>(m.at(x, y) >> 24) : 255;
    };
    auto hitsAt = [&](int x, int y) { return b.contains(x, y) && alphaAt(b, x, y) >= threshold; };
    const Value& second = a[2];
    if (auto other = stateOf(second)) {
      if (!other->pixels) return -3.0;
      // Without a point the other bitmap sits at the origin.
      auto where = a.size() > 3 ? pointOf(vm, a[3]) : std::optional<std::pair<int, int>>(std::pair{0, 0});
      if (!where) return -4.0;
      const int otherThreshold = a.size() > 4 ? std::max(intOf(vm, a[4]), 1) : 1;
      const ScriptBitmap& o = *other->pixels;
      // Both bitmaps' pixels over the area they share.
      long long ox = static_cast<long long>(where->first) - first->first;
      long long oy = static_cast<long long>(where->second) - first->second;
      for (long long y = std::max(0LL, oy); y < std::min<long long>(b.height, oy + o.height); ++y)
        for (long long x = std::max(0LL, ox); x < std::min<long long>(b.width, ox + o.width); ++x)
          if (alphaAt(b, static_cast<int>(x), static_cast<int>(y)) >= threshold &&
              alphaAt(o, static_cast<int>(x - ox), static_cast<int>(y - oy)) >= otherThreshold)
            return true;
      return false;
    }
    // A disposed bitmap as the second argument answered -3 above, and any primitive answers -3
    // here.
    if (!second.object()) return -3.0;
    // A width field marks the argument as a rectangle, and then all four fields are needed;
    // otherwise it is tried as a point.
    if (has(vm, second, "width")) {
      auto r = rectOf(vm, second);
      if (!r) return -3.0;
      // Only the part of the rectangle over the bitmap matters.
      long long left = std::max<long long>(static_cast<long long>(r->x) - first->first, 0);
      long long top = std::max<long long>(static_cast<long long>(r->y) - first->second, 0);
      long long right = std::min<long long>(static_cast<long long>(r->x) + r->w - first->first, b.width);
      long long bottom = std::min<long long>(static_cast<long long>(r->y) + r->h - first->second, b.height);
      for (long long y = top; y < bottom; ++y)
        for (long long x = left; x < right; ++x)
          if (hitsAt(static_cast<int>(x), static_cast<int>(y))) return true;
      return false;
    }
    auto p = pointOf(vm, second);
    if (!p) return -3.0;
    // The point is moved into bitmap coordinates the same way; outside the bitmap it never hits.
    long long px = static_cast<long long>(p->first) - first->first, py = static_cast<long long>(p->second) - first->second;
    return px >= 0 && py >= 0 && px < b.width && py < b.height && hitsAt(static_cast<int>(px), static_cast<int>(py));
  });
  method("draw", 1, [owner](Vm& vm, ScriptBitmap& b, const CallArgs& a) -> Value {
    // The matrix defaults to identity, and a color transform is read only from an object. The
    // fourth and fifth arguments are not read, and smoothing is the sixth.
    QTransform matrix = a.size() > 1 ? matrixOf(vm, a[1]) : QTransform();
    engine::render::CxForm cx;
    if (a.size() > 2 && a[2].object()) {
      bitmap::ColorMix m = mixOf(vm, a[2]);
      cx = {m.mr, m.mg, m.mb, m.ma, m.ar, m.ag, m.ab, m.aa};
    }
    bool smooth = a.size() > 5 && vm.toBool(a[5]);
    // A bitmap source is drawn directly; anything else must be a live movie clip, or the root.
    if (auto other = bitmapPixels(a[0])) {
      engine::render::drawBitmapIntoBitmap(b, *other, matrix, cx, smooth);
      return Value();
    }
    ClipObject* clip = clipOf(a[0]);
    engine::Player* player = owner->player();
    // An unknown value, a removed clip or a missing player draws nothing and answers undefined.
    if (!clip || !player || (!clip->isRoot() && !clip->alive())) return Value();
    // The content in twips: 20 to a bitmap pixel before the script's matrix.
    engine::render::drawIntoBitmap(b, *player, clip->object(), QTransform::fromScale(0.05, 0.05) * matrix, cx, smooth);
    return Value();
  });
  method("paletteMap", 3, [](Vm& vm, ScriptBitmap& b, const CallArgs& a) -> Value {
    Source src = sourceOf(a[0]);
    if (!src.pixels) return src.status;
    auto r = rectOf(vm, a[1]);
    if (!r) return -4.0;
    auto [dx, dy] = loosePoint(vm, a[2]);
    // A table is an array; anything else leaves its channel as it is.
    auto table = [&](std::size_t i) -> std::optional<std::array<std::uint32_t, 256>> {
      Object* list = i < a.size() ? a[i].object() : nullptr;
      if (!list || list->kind() != ObjectKind::Array) return std::nullopt;
      // The table starts zeroed, so entries past a short array map to 0; at most 256 elements are
      // read.
      std::array<std::uint32_t, 256> out{};
      std::vector<Value> items = list->elementValues(256);
      for (std::size_t k = 0; k < items.size() && k < out.size(); ++k) out[k] = colorOf(vm, items[k]);
      return out;
    };
    // Four optional tables from arguments 3 to 6; a missing one arrives as nullopt.
    bitmap::Palettes palettes{table(3), table(4), table(5), table(6)};
    bitmap::paletteMap(b, *src.pixels, *r, dx, dy, palettes);
    return Value();
  });
  method("perlinNoise", 6, [](Vm& vm, ScriptBitmap& b, const CallArgs& a) -> Value {
    bitmap::PerlinOptions o;
    o.baseX = vm.toNumber(a[0]);
    o.baseY = vm.toNumber(a[1]);
    o.octaves = intOf(vm, a[2]);
    o.seed = intOf(vm, a[3]);
    o.stitch = vm.toBool(a[4]);
    o.fractal = vm.toBool(a[5]);
    // Channels default to 7 and grayscale to off.
    o.channels = a.size() > 6 ? intOf(vm, a[6]) : 7;
    o.gray = a.size() > 7 && vm.toBool(a[7]);
    if (Object* list = a.size() > 8 ? a[8].object() : nullptr; list && list->kind() == ObjectKind::Array) {
      // Only as many offsets as there are octaves count.
      for (const Value& p : list->elementValues(static_cast<std::size_t>(std::clamp(o.octaves, 0, 64))))
        o.offsets.emplace_back(vm.toNumber(vm.getMember(p, "x")), vm.toNumber(vm.getMember(p, "y")));
    }
    bitmap::perlinNoise(b, o);
    return Value();
  });
  // The bitmap itself is not used. The rectangle grows by the filter's reach on each side:
  // (0,0,100,100) with a reach of 4 everywhere gives (-4,-4,108,108).
  method("generateFilterRect", 2, [](Vm& vm, ScriptBitmap&, const CallArgs& a) -> Value {
    auto r = rectOf(vm, a[0]);
    if (!r) return -2.0;
    // A filter the renderer does not draw covers the rectangle itself.
    auto filter = filterRecord(a[1]);
    const QMargins m = filter ? engine::render::filterReach(*filter, 1.0) : QMargins();
    return newRectangle(vm, static_cast<double>(r->x) - m.left(), static_cast<double>(r->y) - m.top(),
                        static_cast<double>(r->w) + m.left() + m.right(), static_cast<double>(r->h) + m.top() + m.bottom());
  });
  // Answers -2 or -3 for the source, -4 for the rectangle, -5 for the point, -6 for the filter, 0
  // when done and -1 when the work limit refuses. Unlike the copying methods, the point must be
  // complete.
  method("applyFilter", 4, [](Vm& vm, ScriptBitmap& b, const CallArgs& a) -> Value {
    Source src = sourceOf(a[0]);
    if (!src.pixels) return src.status;
    auto r = rectOf(vm, a[1]);
    if (!r) return -4.0;
    auto point = pointOf(vm, a[2]);
    if (!point) return -5.0;
    auto filter = filterRecord(a[3]);
    if (!filter) return -6.0;
    return applyFilter(b, *src.pixels, *r, point->first, point->second, *filter) ? 0.0 : kUnusable;
  });

  // Static on the constructor: looks up an exported library character by the given name. Undefined
  // when there is no player or name, no such character, no bitmap in it, or no room in the budget.
  vm.defineMethod(ctor, "loadBitmap", [owner, budget](Vm& vm, const CallArgs& a) -> Value {
    engine::Player* player = owner->player();
    if (!player || a.size() < 1) return Value();
    auto character = player->movie().exported(vm.toString(a[0]));
    if (!character) return Value();
    auto pixels = engine::render::libraryBitmap(*character);
    if (!pixels) return Value();
    return newInstance(vm, budget, std::move(pixels));
  });

  // MovieClip.attachBitmap(bitmap, depth, pixelSnapping, smoothing): an instance that shows
  // the bitmap's pixels as they change. It is no clip: scripts cannot address it.
  if (Object* clipProto = vm.protoOf("MovieClip")) {
    // One empty shape character is shared as the placeholder for every attached bitmap; what shows
    // comes from scriptBitmap.
    auto holder = std::make_shared<engine::Character>();
    holder->body = swf::DefineShape{};
    Object* attach = vm.newFunction([owner, holder](Vm& vm, const CallArgs& a) -> Value {
      ClipObject* clip = clipOf(a.thisValue);
      engine::Player* player = owner->player();
      if (!clip || !player || (!clip->isRoot() && !clip->alive()) || a.size() < 2) return Value();
      auto pixels = bitmapPixels(a[0]);
      engine::Timeline* timeline = clip->timeline();
      double depth = vm.toNumber(a[1]);
      // A NaN or infinite depth places nothing.
      if (!pixels || !timeline || !std::isfinite(depth)) return Value();
      int d = toInt32(depth);
      // The depth is checked before the offset is added, so the placed depth stays in the script
      // range.
      if (d < -engine::kScriptDepthOffset || d > kMaxScriptDepth) return Value();
      engine::DisplayObject* made =
          timeline->placeScripted(d + engine::kScriptDepthOffset, holder, "", player->context());
      if (!made) return Value();
      // The instance shares the pixel buffer, so later changes to the bitmap show on it.
      made->scriptBitmap = std::move(pixels);
      // Smoothing is the fourth argument; the third is not read.
      made->bitmapSmoothing = a.size() > 3 && vm.toBool(a[3]);
      return Value();
    });
    // kDontEnum keeps attachBitmap out of for-in over clips.
    clipProto->setOwn("attachBitmap", attach, prop::kDontEnum | prop::kVersion8);
  }
}

}  // namespace plavex::script
