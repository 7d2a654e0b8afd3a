// flash.geom.Transform (SWF 8), MovieClip.transform and the older Color class: the
// matrix and colour transform of a clip, read and written through script objects.
#include <cmath>
#include <memory>

#include "engine/core/Bounds.h"
#include "engine/core/Timeline.h"
#include "engine/script/player/ClipObject.h"
#include "engine/script/player/PlayerScripts.h"

namespace plavex::script {

namespace {

// The name the Transform prototype is registered under; newTransform and isInstance look it up
// again by this name.
constexpr const char* kTransformProto = "flash.geom.Transform";

// The clip a Transform or Color object stands for; it may have gone.
struct ClipLink : HostData {
  // Held weakly, so a Transform or Color never keeps a clip alive; resolve gives null once the
  // clip has gone.
  engine::WeakObjectHandle clip;
  // The root is marked by this flag and holds no handle; placementOf reaches it through
  // scripts.rootClip() instead.
  bool root = false;
};

std::shared_ptr<ClipLink> linkTo(ClipObject& clip) {
  auto link = std::make_shared<ClipLink>();
  link->root = clip.isRoot();
  if (!clip.isRoot()) link->clip = clip.handle();
  return link;
}

// The display object behind a link; null for the root and for clips that have gone.
engine::DisplayObject* objectOf(const Value& self, bool* isRoot = nullptr) {
  Object* o = self.object();
  // An object whose host data is not a ClipLink counts as unlinked: the result is null and the
  // root flag is false.
  auto link = o ? std::dynamic_pointer_cast<ClipLink>(o->hostData) : nullptr;
  if (isRoot) *isRoot = link && link->root;
  return link && !link->root ? engine::resolve(link->clip) : nullptr;
}

bool linked(const Value& self) {
  Object* o = self.object();
  return o && std::dynamic_pointer_cast<ClipLink>(o->hostData);
}

// Walks the chain from v's prototype upward, so objects of a derived class match too; a primitive
// never matches.
bool isInstance(Vm& vm, const Value& v, const char* protoName) {
  Object* proto = vm.protoOf(protoName);
  for (Object* p = v.object() ? v.object()->proto() : nullptr; p; p = p->proto())
    if (p == proto) return true;
  return false;
}

Value makeOf(Vm& vm, const char* protoName, std::initializer_list<std::pair<const char*, double>> fields) {
  Object* proto = vm.protoOf(protoName);
  // If the class was never registered, the object falls back to Object.prototype but still gets
  // the fields.
  Object* o = vm.make(ObjectKind::Plain, proto ? proto : vm.protoOf("Object"));
  for (const auto& [name, value] : fields) o->setOwn(name, value);
  return Value(o);
}

Value matrixValue(Vm& vm, const engine::Affine& m) {
  // Translation is stored in twips and reported in pixels: a tx of 300 twips reads as 15.
  return makeOf(vm, "flash.geom.Matrix", {{"a", m.a}, {"b", m.b}, {"c", m.c}, {"d", m.d}, {"tx", m.tx / 20.0}, {"ty", m.ty / 20.0}});
}

struct Mix {
  double mr = 1, mg = 1, mb = 1, ma = 1, ar = 0, ag = 0, ab = 0, aa = 0;
  // Stored multipliers are 8.8 fixed point, so 256 reads as 1 and 128 as 0.5; offsets pass through
  // unscaled.
  static Mix from(const swf::ColorTransform& c) {
    return {c.multR / 256.0, c.multG / 256.0, c.multB / 256.0, c.multA / 256.0,
            double(c.addR), double(c.addG), double(c.addB), double(c.addA)};
  }
};

Value colorTransformValue(Vm& vm, const Mix& m) {
  return makeOf(vm, "flash.geom.ColorTransform",
                {{"redMultiplier", m.mr}, {"greenMultiplier", m.mg}, {"blueMultiplier", m.mb}, {"alphaMultiplier", m.ma},
                 {"redOffset", m.ar}, {"greenOffset", m.ag}, {"blueOffset", m.ab}, {"alphaOffset", m.aa}});
}

// Stored terms are 8.8 multipliers and whole offsets, as a PlaceObject carries them.
std::int16_t multiplierTerm(double v) {
  // Scales, truncates toward zero, then keeps only the low 16 bits. 0.5 gives 128 and 1.5 gives
  // 384, but 200 gives 51200, which wraps to -14336. NaN and infinities give 0.
  double t = std::trunc(v * 256.0);
  if (!std::isfinite(t)) return 0;
  return static_cast<std::int16_t>(static_cast<std::int32_t>(std::clamp(t, -2147483648.0, 2147483647.0)));
}
std::int16_t offsetTerm(double v) {
  // Same as multiplierTerm but unscaled: -3.7 gives -3.
  double t = std::trunc(v);
  if (!std::isfinite(t)) return 0;
  return static_cast<std::int16_t>(static_cast<std::int32_t>(std::clamp(t, -2147483648.0, 2147483647.0)));
}
std::int32_t fixedTerm(double v) {
  // Matrix scale and skew terms are 16.16 fixed point, rounded to nearest: 1 gives 65536 and 0.5
  // gives 32768. Values past the 32-bit range clamp instead of wrapping.
  double t = std::round(v * 65536.0);
  if (!std::isfinite(t)) return 0;
  return static_cast<std::int32_t>(std::clamp(t, -2147483648.0, 2147483647.0));
}
std::int32_t twipsTerm(double v) {
  // Pixels to twips, rounded: 1.53 gives 31.
  double t = std::round(v * 20.0);
  if (!std::isfinite(t)) return 0;
  return static_cast<std::int32_t>(std::clamp(t, -2147483648.0, 2147483647.0));
}

void changed(PlayerScripts& scripts, engine::DisplayObject* o) {
  // Marks the object as moved by script, then asks the player's context to redraw. A null object
  // still triggers the redraw.
  if (o) o->transformedByScript = true;
  if (engine::Player* p = scripts.player()) p->context().changed();
}

// The placement a transform reads and writes: its clip's, or the root timeline's own.
engine::Placement* placementOf(PlayerScripts& scripts, const Value& self) {
  bool root = false;
  if (engine::DisplayObject* o = objectOf(self, &root)) return &o->placement;
  // A root link has no display object, so it reaches the root clip's own placement; the result is
  // null when there is no root clip.
  return root && scripts.rootClip() ? scripts.rootClip()->placement() : nullptr;
}

engine::Affine worldOf(PlayerScripts& scripts, engine::DisplayObject* o) {
  engine::Affine m;
  engine::DisplayObject* top = nullptr;
  int guard = 0;
  // Each parent's matrix multiplies on the left, so the child's matrix applies first and the
  // outermost ancestor's last. The walk stops after 256 levels whatever the parent chain holds.
  // The placement that enclosingRootPlacement finds for the topmost object is then applied
  // outermost.
  for (; o && guard < 256; o = engine::resolve(o->parent), ++guard) {
    m = engine::Affine::from(o->placement.matrix) * m;
    top = o;
  }
  if (const engine::Placement* root = enclosingRootPlacement(scripts, top)) m = engine::Affine::from(root->matrix) * m;
  return m;
}

// `outer` applied after `inner`, in the stored terms: 8.8 multipliers and offsets that keep
// 16 bits, so large products wrap as the player's do.
swf::ColorTransform composeColor(const swf::ColorTransform& outer, const swf::ColorTransform& inner) {
  // Products are shifted back by 8 and cast to 16 bits: an outer 128 (0.5) with an inner 256 gives
  // 128. An inner offset is scaled by the outer multiplier and then the outer offset is added:
  // outer mult 128, inner add 100 and outer add 10 give (12800 >> 8) + 10 = 60.
  auto mult = [](int a, int b) { return static_cast<std::int16_t>((a * b) >> 8); };
  auto add = [](int m, int inAdd, int outAdd) { return static_cast<std::int16_t>(((m * inAdd) >> 8) + outAdd); };
  swf::ColorTransform c;
  c.multR = mult(outer.multR, inner.multR);
  c.multG = mult(outer.multG, inner.multG);
  c.multB = mult(outer.multB, inner.multB);
  c.multA = mult(outer.multA, inner.multA);
  c.addR = add(outer.multR, inner.addR, outer.addR);
  c.addG = add(outer.multG, inner.addG, outer.addG);
  c.addB = add(outer.multB, inner.addB, outer.addB);
  c.addA = add(outer.multA, inner.addA, outer.addA);
  return c;
}

Mix concatenatedMix(PlayerScripts& scripts, engine::DisplayObject* o) {
  swf::ColorTransform m;
  engine::DisplayObject* top = nullptr;
  int guard = 0;
  for (; o && guard < 256; o = engine::resolve(o->parent), ++guard) {
    // Starts from a default-constructed transform and folds in each ancestor as the outer one, in
    // the same child-to-root order as worldOf.
    m = composeColor(o->placement.cxform, m);
    top = o;
  }
  if (const engine::Placement* root = enclosingRootPlacement(scripts, top)) m = composeColor(root->cxform, m);
  return Mix::from(m);
}

void setMatrixFrom(Vm& vm, engine::Placement& place, const Value& m) {
  // Each field is read with getMember and number coercion; a field that coerces to NaN is stored
  // as 0.
  auto n = [&](const char* name) { return vm.toNumber(vm.getMember(m, name)); };
  auto& t = place.matrix;
  // scriptedScale is cleared before the new terms are written, so no earlier scripted scale stays
  // beside the new matrix.
  place.scriptedScale.reset();
  t.scaleX = fixedTerm(n("a"));
  t.rotateSkew0 = fixedTerm(n("b"));
  t.rotateSkew1 = fixedTerm(n("c"));
  t.scaleY = fixedTerm(n("d"));
  t.translateX = twipsTerm(n("tx"));
  t.translateY = twipsTerm(n("ty"));
}

void setColorFrom(Vm& vm, engine::Placement& place, const Value& c) {
  auto n = [&](const char* name) { return vm.toNumber(vm.getMember(c, name)); };
  auto& x = place.cxform;
  x.multR = multiplierTerm(n("redMultiplier"));
  x.multG = multiplierTerm(n("greenMultiplier"));
  x.multB = multiplierTerm(n("blueMultiplier"));
  x.multA = multiplierTerm(n("alphaMultiplier"));
  x.addR = offsetTerm(n("redOffset"));
  x.addG = offsetTerm(n("greenOffset"));
  x.addB = offsetTerm(n("blueOffset"));
  x.addA = offsetTerm(n("alphaOffset"));
}

Object* newTransform(Vm& vm, ClipObject& clip) {
  Object* proto = vm.protoOf(kTransformProto);
  Object* o = vm.make(ObjectKind::Plain, proto ? proto : vm.protoOf("Object"));
  // The object carries only the link to the clip; every accessor resolves the clip again on each
  // read.
  o->hostData = linkTo(clip);
  return o;
}

void installTransform(PlayerScripts& scripts) {
  Vm& vm = scripts.vm();
  PlayerScripts* owner = &scripts;
  Object* flash = nullptr;
  if (Property* p = vm.global()->findOwn("flash")) flash = p->value.object();
  Object* geom = nullptr;
  if (flash)
    if (Property* p = flash->findOwn("geom")) geom = p->value.object();
  // Without an existing flash.geom package, neither the Transform class nor MovieClip.transform is
  // installed.
  if (!geom) return;

  Object* proto = vm.newObject();
  // Run on an existing object, this links it only when the first argument is a clip. Otherwise the
  // object stays unlinked and all its accessors read undefined.
  Object* ctor = vm.newFunction([](Vm&, const CallArgs& a) -> Value {
    Object* self = a.thisValue.object();
    if (ClipObject* clip = clipOf(a[0]); self && clip) self->hostData = linkTo(*clip);
    return Value();
  }, proto);
  // Without a clip there is no transform to speak of.
  ctor->nativeConstructor = [proto](Vm& vm, const CallArgs& a) -> Value {
    ClipObject* clip = clipOf(a[0]);
    if (!clip) return Value();
    Object* self = vm.make(ObjectKind::Plain, proto);
    self->hostData = linkTo(*clip);
    return Value(self);
  };
  geom->setOwn("Transform", ctor, prop::kDontEnum);
  vm.registerPrototype(kTransformProto, proto);

  auto accessor = [&](const char* name, NativeFunction get, NativeFunction set) {
    proto->defineAccessor(name, vm.newFunction(std::move(get)), vm.newFunction(std::move(set)));
  };
  // Setter for the derived properties: assigning to them changes nothing.
  auto readOnly = [](Vm&, const CallArgs&) { return Value(); };

  accessor("matrix", [owner](Vm& vm, const CallArgs& a) -> Value {
    engine::Placement* place = placementOf(*owner, a.thisValue);
    return place ? matrixValue(vm, engine::Affine::from(place->matrix)) : Value();
  }, [owner](Vm& vm, const CallArgs& a) -> Value {
    engine::Placement* place = placementOf(*owner, a.thisValue);
    // Only a flash.geom.Matrix, or an object inheriting from it, is accepted; a plain object with
    // a to ty fields is ignored.
    if (!place || !isInstance(vm, a[0], "flash.geom.Matrix")) return Value();
    setMatrixFrom(vm, *place, a[0]);
    // objectOf is null for a root link, so the root's placement changes without the
    // transformedByScript flag, though a redraw is still requested.
    changed(*owner, objectOf(a.thisValue));
    return Value();
  });
  accessor("colorTransform", [owner](Vm& vm, const CallArgs& a) -> Value {
    engine::Placement* place = placementOf(*owner, a.thisValue);
    // Reports the placement's own colour transform, without its ancestors.
    return place ? colorTransformValue(vm, Mix::from(place->cxform)) : Value();
  }, [owner](Vm& vm, const CallArgs& a) -> Value {
    engine::Placement* place = placementOf(*owner, a.thisValue);
    if (!place || !isInstance(vm, a[0], "flash.geom.ColorTransform")) return Value();
    setColorFrom(vm, *place, a[0]);
    changed(*owner, objectOf(a.thisValue));
    return Value();
  });
  accessor("concatenatedMatrix", [owner](Vm& vm, const CallArgs& a) -> Value {
    bool root = false;
    engine::DisplayObject* o = objectOf(a.thisValue, &root);
    // For a root link o is null, so worldOf walks no display objects.
    if (!o && !root) return Value();
    return matrixValue(vm, worldOf(*owner, o));
  }, readOnly);
  accessor("concatenatedColorTransform", [owner](Vm& vm, const CallArgs& a) -> Value {
    bool root = false;
    engine::DisplayObject* o = objectOf(a.thisValue, &root);
    if (!o && !root) return Value();
    return colorTransformValue(vm, concatenatedMix(*owner, o));
  }, readOnly);
  accessor("pixelBounds", [owner](Vm& vm, const CallArgs& a) -> Value {
    bool root = false;
    engine::DisplayObject* o = objectOf(a.thisValue, &root);
    engine::Player* player = owner->player();
    if ((!o && !root) || !player) return Value();
    engine::Box box;
    if (o) {
      // Bounds come in twips in the world space that worldOf gives, using the movie the object
      // came from.
      box = engine::objectBounds(*o, worldOf(*owner, o), player->movieOf(*o));
    }
    // An empty box reads as a zero rectangle at the origin.
    if (box.empty) return makeOf(vm, "flash.geom.Rectangle", {{"x", 0.0}, {"y", 0.0}, {"width", 0.0}, {"height", 0.0}});
    // Twips become pixels with left and top floored and right and bottom ceiled, so the rectangle
    // covers every pixel touched: xMin 310 and xMax 650 give x 15 and width 33 - 15 = 18.
    double x = std::floor(box.xMin / 20.0), y = std::floor(box.yMin / 20.0);
    return makeOf(vm, "flash.geom.Rectangle",
                  {{"x", x}, {"y", y}, {"width", std::ceil(box.xMax / 20.0) - x}, {"height", std::ceil(box.yMax / 20.0) - y}});
  }, readOnly);

  // MovieClip.transform: a new Transform of the clip on every read; setting one copies its
  // matrix and colour.
  if (Object* clipProto = vm.protoOf("MovieClip")) {
    Object* get = vm.newFunction([](Vm& vm, const CallArgs& a) -> Value {
      ClipObject* clip = clipOf(a.thisValue);
      // The root clip is accepted even when alive() is false; any other clip must be alive.
      if (!clip || (!clip->isRoot() && !clip->alive())) return Value();
      return Value(newTransform(vm, *clip));
    });
    Object* set = vm.newFunction([owner](Vm& vm, const CallArgs& a) -> Value {
      ClipObject* clip = clipOf(a.thisValue);
      engine::DisplayObject* target = clip ? clip->object() : nullptr;
      // Only a linked Transform is accepted as the value; anything else leaves the clip unchanged.
      if (!target || !linked(a[0])) return Value();
      bool root = false;
      engine::DisplayObject* from = objectOf(a[0], &root);
      if (from) {
        // The matrix, scripted scale and colour transform are assigned member by member, so later
        // changes to the source clip do not follow.
        target->placement.matrix = from->placement.matrix;
        target->placement.scriptedScale = from->placement.scriptedScale;
        target->placement.cxform = from->placement.cxform;
      } else if (root) {
        // A Transform of the root resets the target to a default-constructed matrix and colour
        // transform instead of copying the root's placement.
        target->placement.matrix = {};
        target->placement.scriptedScale.reset();
        target->placement.cxform = {};
      } else {
        // A Transform whose clip has gone changes nothing and requests no redraw.
        return Value();
      }
      changed(*owner, target);
      return Value();
    });
    clipProto->defineAccessor("transform", get, set);
    // The accessor is hidden from enumeration and flagged with kVersion8.
    clipProto->setFlags("transform", prop::kDontEnum | prop::kVersion8, 0);
  }
}

// ---- Color ----

// Percent multipliers as Color reports them: the 8.8 term over 256, times 100.
double percentOf(std::int16_t term) { return term / 256.0 * 100.0; }

void installColor(PlayerScripts& scripts) {
  Vm& vm = scripts.vm();
  PlayerScripts* owner = &scripts;
  Object* proto = vm.newObject();
  // The target is a clip or a path to one, looked up on each call.
  Object* ctor = vm.newFunction([](Vm& vm, const CallArgs& a) -> Value {
    Object* self = a.thisValue.object();
    // The target is stored as given, a clip or a string, read-only and undeletable; nothing is
    // resolved until a method runs.
    if (self) self->setOwn("target", a[0], prop::kDontEnum | prop::kDontDelete | prop::kReadOnly);
    return Value();
  }, proto);
  vm.global()->setOwn("Color", ctor, prop::kDontEnum);

  auto target = [owner](Vm& vm, const Value& self) -> engine::DisplayObject* {
    Object* o = self.object();
    if (!o) return nullptr;
    Property* p = o->findOwn("target");
    if (!p) return nullptr;
    Value t = p->value;
    ClipObject* clip = clipOf(t);
    // A string is looked up as one member of the root's script object, so "mc1" finds the root's
    // member named mc1. The lookup repeats on every call. Each method returns undefined, with no
    // effect, once the target no longer resolves to a live clip.
    if (!clip && t.isString()) clip = clipOf(vm.getMember(Value(vm.scriptObject(owner->root())), t.string()));
    return clip && clip->alive() ? clip->object() : nullptr;
  };

  vm.defineMethod(proto, "setRGB", [owner, target](Vm& vm, const CallArgs& a) -> Value {
    engine::DisplayObject* o = target(vm, a.thisValue);
    if (!o) return Value();
    // The argument is coerced to a 32-bit integer and split into bytes: 0xFF8000 gives red offset
    // 255, green 128 and blue 0. Zero multipliers make the offsets the whole colour, and alpha is
    // left as it was.
    auto rgb = static_cast<std::uint32_t>(toInt32(vm.toNumber(a[0])));
    auto& c = o->placement.cxform;
    c.multR = c.multG = c.multB = 0;
    c.addR = static_cast<std::int16_t>(rgb >> 16 & 0xff);
    c.addG = static_cast<std::int16_t>(rgb >> 8 & 0xff);
    c.addB = static_cast<std::int16_t>(rgb & 0xff);
    changed(*owner, o);
    return Value();
  });
  vm.defineMethod(proto, "getRGB", [target](Vm& vm, const CallArgs& a) -> Value {
    engine::DisplayObject* o = target(vm, a.thisValue);
    if (!o) return Value();
    const auto& c = o->placement.cxform;
    // Each offset is masked to its low byte, so an offset of 300 reads back as 44 and -1 as 255.
    return static_cast<double>(((c.addR & 0xff) << 16) | ((c.addG & 0xff) << 8) | (c.addB & 0xff));
  });
  vm.defineMethod(proto, "getTransform", [target](Vm& vm, const CallArgs& a) -> Value {
    engine::DisplayObject* o = target(vm, a.thisValue);
    if (!o) return Value();
    const auto& c = o->placement.cxform;
    Object* out = vm.newObject();
    // Multipliers read back as percent: a term of 128 gives 50.
    out->setOwn("ra", percentOf(c.multR));
    out->setOwn("rb", static_cast<double>(c.addR));
    out->setOwn("ga", percentOf(c.multG));
    out->setOwn("gb", static_cast<double>(c.addG));
    out->setOwn("ba", percentOf(c.multB));
    out->setOwn("bb", static_cast<double>(c.addB));
    out->setOwn("aa", percentOf(c.multA));
    out->setOwn("ab", static_cast<double>(c.addA));
    return Value(out);
  });
  // Only the fields the object has change.
  vm.defineMethod(proto, "setTransform", [owner, target](Vm& vm, const CallArgs& a) -> Value {
    engine::DisplayObject* o = target(vm, a.thisValue);
    if (!o || !a[0].object()) return Value();
    auto& c = o->placement.cxform;
    auto apply = [&](const char* name, std::int16_t& term, bool percent) {
      Value v = vm.getMember(a[0], name);
      // An undefined field keeps its current term. Otherwise ra of 50 stores 128 and rb of -20.5
      // stores -20.
      if (v.isUndefined()) return;
      double n = vm.toNumber(v);
      term = percent ? multiplierTerm(n / 100.0) : offsetTerm(n);
    };
    apply("ra", c.multR, true);
    apply("rb", c.addR, false);
    apply("ga", c.multG, true);
    apply("gb", c.addG, false);
    apply("ba", c.multB, true);
    apply("bb", c.addB, false);
    apply("aa", c.multA, true);
    apply("ab", c.addA, false);
    changed(*owner, o);
    return Value();
  });
}

}  // namespace

void installTransformClasses(PlayerScripts& scripts) {
  // Installs the Transform class and MovieClip.transform first, then Color.
  installTransform(scripts);
  installColor(scripts);
}

}  // namespace plavex::script
