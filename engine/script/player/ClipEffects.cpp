// The SWF 8 display effects of MovieClip scripts set: blendMode, scrollRect, scale9Grid and
// cacheAsBitmap.
#include <array>
#include <cmath>
#include <optional>

#include "engine/script/player/ClipObject.h"
#include "engine/script/player/PlayerScripts.h"

namespace plavex::script {

namespace {

// Blend modes by their number in PlaceObject3; 0 and 1 are both "normal".
constexpr std::array<const char*, 15> kBlendNames = {"normal", "normal",   "layer",      "multiply", "screen",
                                                     "lighten", "darken",  "difference", "add",      "subtract",
                                                     "invert",  "alpha",   "erase",      "overlay",  "hardlight"};

// The mode a script value names, or none when the reference player would leave the mode be.
std::optional<std::uint8_t> blendModeOf(Vm& vm, const Value& v) {
  if (v.isUndefined() || v.isNull()) return 1;
  if (v.isString()) {
    for (std::size_t i = 1; i < kBlendNames.size(); ++i)
      if (v.string() == kBlendNames[i]) return static_cast<std::uint8_t>(i);
    return std::nullopt;
  }
  if (v.isNumber()) {
    // Numbers count modulo 256, as the tag's byte does.
    double n = v.number();
    if (!std::isfinite(n)) return std::nullopt;
    auto mode = static_cast<std::uint8_t>(toInt32(n) & 0xff);
    if (mode >= 1 && mode < kBlendNames.size()) return mode;
  }
  return std::nullopt;
}

// A flash.geom.Rectangle in pixels for a rectangle in twips, and back.
Value rectangleValue(Vm& vm, const engine::DisplayObject::ScrollRect& r) {
  Object* proto = vm.protoOf("flash.geom.Rectangle");
  Object* rect = vm.make(ObjectKind::Plain, proto ? proto : vm.protoOf("Object"));
  rect->setOwn("x", r.x / 20.0);
  rect->setOwn("y", r.y / 20.0);
  rect->setOwn("width", r.width / 20.0);
  rect->setOwn("height", r.height / 20.0);
  return Value(rect);
}

engine::DisplayObject::ScrollRect rectangleFrom(Vm& vm, const Value& rect) {
  auto twips = [&](const char* name) {
    const double v = vm.toNumber(vm.getMember(rect, name)) * 20.0;
    return std::isfinite(v) ? v : 0.0;
  };
  return {twips("x"), twips("y"), twips("width"), twips("height")};
}

}  // namespace

void installClipEffects(PlayerScripts& scripts) {
  Vm& vm = scripts.vm();
  PlayerScripts* owner = &scripts;
  Object* proto = vm.protoOf("MovieClip");
  if (!proto) return;
  auto accessor = [&](const char* name, NativeFunction get, NativeFunction set) {
    proto->defineAccessor(name, vm.newFunction(std::move(get)), vm.newFunction(std::move(set)));
    proto->setFlags(name, prop::kDontEnum | prop::kVersion8, 0);
  };
  accessor("blendMode", [](Vm&, const CallArgs& a) -> Value {
    ClipObject* clip = clipOf(a.thisValue);
    engine::DisplayObject* o = clip ? clip->object() : nullptr;
    if (!clip || (!clip->isRoot() && !o)) return Value();
    std::uint8_t mode = o ? o->placement.blendMode : 0;
    return std::string(mode < kBlendNames.size() ? kBlendNames[mode] : "normal");
  }, [owner](Vm& vm, const CallArgs& a) -> Value {
    ClipObject* clip = clipOf(a.thisValue);
    engine::DisplayObject* o = clip ? clip->object() : nullptr;
    if (!o) return Value();
    if (auto mode = blendModeOf(vm, a[0])) {
      o->placement.blendMode = *mode;
      if (engine::Player* p = owner->player()) p->context().changed();
    }
    return Value();
  });
  // scrollRect: a rectangle (pixels) of the clip's own space that alone shows, its corner at
  // the clip's origin; anything but an object turns it off.
  accessor("scrollRect", [](Vm& vm, const CallArgs& a) -> Value {
    ClipObject* clip = clipOf(a.thisValue);
    engine::DisplayObject* o = clip ? clip->object() : nullptr;
    if (!o || !o->scrollRect) return Value();
    return rectangleValue(vm, *o->scrollRect);
  }, [owner](Vm& vm, const CallArgs& a) -> Value {
    ClipObject* clip = clipOf(a.thisValue);
    engine::DisplayObject* o = clip ? clip->object() : nullptr;
    if (!o) return Value();
    if (a[0].isObject()) o->scrollRect = rectangleFrom(vm, a[0]);
    else o->scrollRect.reset();
    if (engine::Player* p = owner->player()) p->context().changed();
    return Value();
  });
  // scale9Grid: the middle cell of nine-slice scaling (pixels), the definition's until a
  // script sets one; anything but an object turns it off.
  accessor("scale9Grid", [](Vm& vm, const CallArgs& a) -> Value {
    ClipObject* clip = clipOf(a.thisValue);
    engine::DisplayObject* o = clip ? clip->object() : nullptr;
    if (!o) return Value();
    engine::DisplayObject::ScrollRect r;
    if (o->scriptGrid) {
      r = *o->scriptGrid;
    } else if (o->placement.character && o->placement.character->scalingGrid) {
      const auto& g = *o->placement.character->scalingGrid;
      r = {double(g.xMin), double(g.yMin), double(g.xMax - g.xMin), double(g.yMax - g.yMin)};
    }
    if (!(r.width > 0 && r.height > 0)) return Value();
    return rectangleValue(vm, r);
  }, [owner](Vm& vm, const CallArgs& a) -> Value {
    ClipObject* clip = clipOf(a.thisValue);
    engine::DisplayObject* o = clip ? clip->object() : nullptr;
    if (!o) return Value();
    o->scriptGrid = a[0].isObject() ? rectangleFrom(vm, a[0]) : engine::DisplayObject::ScrollRect{};
    if (engine::Player* p = owner->player()) p->context().changed();
    return Value();
  });
  accessor("cacheAsBitmap", [](Vm&, const CallArgs& a) -> Value {
    ClipObject* clip = clipOf(a.thisValue);
    engine::DisplayObject* o = clip ? clip->object() : nullptr;
    if (!o) return Value();
    return o->placement.cacheAsBitmap;
  }, [](Vm& vm, const CallArgs& a) -> Value {
    ClipObject* clip = clipOf(a.thisValue);
    if (engine::DisplayObject* o = clip ? clip->object() : nullptr) o->placement.cacheAsBitmap = vm.toBool(a[0]);
    return Value();
  });
}

}  // namespace plavex::script
