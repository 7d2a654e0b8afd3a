// The MovieClip and Button methods that act on the stage: timeline control, instances
// made and removed by scripts, depths, bounds, hit tests and coordinate conversion.
#include <cmath>
#include <limits>

#include "engine/core/Timeline.h"
#include "engine/script/player/ClipObject.h"
#include "engine/script/player/PlayerScripts.h"
#include "engine/script/player/TextFieldObject.h"

namespace plavex::script {

namespace {

// A depth argument as a whole number, or none when it is not a finite number.
std::optional<int> depthArg(Vm& vm, const Value& v) {
  // An undefined argument gives no depth, so a call that leaves out the depth places, finds or
  // moves nothing.
  if (v.isUndefined()) return std::nullopt;
  double n = vm.toNumber(v);
  // Only NaN and the infinities are rejected here; range checks, where there are any, are left to
  // each caller.
  if (!std::isfinite(n)) return std::nullopt;
  return toInt32(n);  // wraps, as the reference player's depths do
}

// Copies each name that vm.enumerate lists on the source onto the new instance, reading each value
// through getMember; a non-object source or a null target copies nothing.
void copyProperties(Vm& vm, const Value& from, Object* to) {
  Object* source = from.object();
  if (!source || !to) return;
  for (const auto& name : vm.enumerate(source)) vm.setMember(Value(to), name, vm.getMember(from, name));
}

// The clip or text field a setMask argument names: the object itself, or a target path
// read from the masked clip's parent ("mask", "holder.mask", "/holder/mask").
engine::DisplayObject* maskArgument(Vm& vm, ClipObject& masked, const Value& v) {
  // Any argument other than a string is used as given; a string is first resolved to an object by
  // walking its path.
  Value found = v;
  if (v.isString()) {
    const std::string& path = v.string();
    // A relative path starts at the masked clip's parent, so a plain "mask" names a sibling of the
    // masked clip.
    StageObject* start = masked.parent();
    // A leading slash climbs to the top of the parent chain before the walk starts.
    if (path.starts_with("/"))
      while (start && start->parent()) start = start->parent();
    // A clip with no parent starts the walk from itself.
    found = Value(vm.scriptObject(start ? start : &masked));
    std::size_t i = 0;
    // Walks the segments split on '.', '/' or ':'. For "/holder/mask": i=0 finds '/' at 0, an
    // empty segment that is skipped; then "holder" and "mask" are read in turn. The walk stops as
    // soon as a segment names no object.
    while (i <= path.size() && found.isObject()) {
      std::size_t j = path.find_first_of("./:", i);
      if (j == std::string::npos) j = path.size();
      // Empty segments, from leading or doubled separators, are skipped rather than read as
      // members.
      if (j > i) found = vm.getMember(found, path.substr(i, j - i));
      i = j + 1;
    }
  }
  // A clip gives its display object, and a stage text field gives its own; anything else gives
  // null, which takes the mask away.
  if (ClipObject* clip = clipOf(found)) return clip->object();
  Object* o = found.object();
  if (auto* field = o && o->kind() == ObjectKind::Stage ? dynamic_cast<TextFieldObject*>(o->stage) : nullptr)
    return field->object();
  return nullptr;
}

// Divides each edge by 20, converting twips to pixels: an xMin of 200 twips reads as 10.
Value boundsObject(Vm& vm, const engine::Box& box) {
  Object* o = vm.newObject();
  // An empty clip reports this fixed box, as the reference player does.
  const double empty = 6710886.35;
  o->setOwn("xMin", box.empty ? empty : box.xMin / 20.0);
  o->setOwn("xMax", box.empty ? empty : box.xMax / 20.0);
  o->setOwn("yMin", box.empty ? empty : box.yMin / 20.0);
  o->setOwn("yMax", box.empty ? empty : box.yMax / 20.0);
  return Value(o);
}

}  // namespace

// Adds the stage methods to the MovieClip prototype already registered with the VM, then creates
// the Button prototype and constructor and gives both classes a tabIndex accessor.
void installMovieClipMethods(PlayerScripts& scripts) {
  Vm& vm = scripts.vm();
  Object* proto = vm.protoOf("MovieClip");
  PlayerScripts* owner = &scripts;

  // Each method defined through this wrapper returns undefined without running its body when this
  // is not a clip or the clip is no longer alive, so every body can rely on a live clip.
  auto method = [&](Object* on, const char* name, std::function<Value(Vm&, ClipObject&, const CallArgs&)> fn) {
    vm.defineMethod(on, name, [fn](Vm& vm, const CallArgs& a) -> Value {
      ClipObject* c = clipOf(a.thisValue);
      if (!c || !c->alive()) return Value();
      return fn(vm, *c, a);
    });
  };

  // Defaults every clip inherits until a script sets its own.
  proto->setOwn("enabled", true, prop::kDontEnum);
  // kDontEnum keeps these defaults out of for..in over a clip; Button lists enabled, as set
  // further down.
  proto->setOwn("useHandCursor", true, prop::kDontEnum);
  proto->setOwn("_lockroot", false, prop::kDontEnum);

  method(proto, "play", [](Vm&, ClipObject& c, const CallArgs&) { c.setPlaying(true); return Value(); });
  method(proto, "stop", [](Vm&, ClipObject& c, const CallArgs&) { c.setPlaying(false); return Value(); });
  // Moves one frame forward and stops, even when the clip was playing.
  method(proto, "nextFrame", [](Vm&, ClipObject& c, const CallArgs&) {
    c.gotoFrame(c.currentFrame() + 1);
    c.setPlaying(false);
    return Value();
  });
  method(proto, "prevFrame", [](Vm&, ClipObject& c, const CallArgs&) {
    // Clamped at 0, so prevFrame on the first frame stays there and still stops.
    c.gotoFrame(std::max(c.currentFrame() - 1, 0));
    c.setPlaying(false);
    return Value();
  });
  // Builds gotoAndPlay and gotoAndStop. Script frame numbers start at 1 and gotoFrame takes them
  // from 0: gotoAndStop(5) calls gotoFrame(4).
  auto go = [](bool play) {
    return [play](Vm& vm, ClipObject& c, const CallArgs& a) -> Value {
      // gotoAndPlay(scene, frame): the frame counts within the movie.
      const Value& frame = a.size() >= 2 ? a[1] : a[0];
      if (frame.isString()) {
        // A string that reads as a number is a frame number, so "3" goes to gotoFrame(2); any
        // other string is a label, and an unknown label leaves both the frame and the playing
        // state as they were.
        double n = stringToNumber(frame.string(), 5);
        if (std::isfinite(n)) c.gotoFrame(clampToInt(n) - 1);
        else if (!c.gotoLabel(frame.string())) return Value();
      } else {
        double n = vm.toNumber(frame);
        // A NaN or infinite frame does nothing at all, not even a play or stop.
        if (!std::isfinite(n)) return Value();
        c.gotoFrame(clampToInt(n) - 1);
      }
      // Reached only after a jump was made, so a failed jump never changes the playing state.
      c.setPlaying(play);
      return Value();
    };
  };
  method(proto, "gotoAndPlay", go(true));
  method(proto, "gotoAndStop", go(false));


  // ---- instances ----
  auto placeNew = [owner](Vm& vm, ClipObject& c, std::shared_ptr<const engine::Character> character,
                          const std::string& name, int depth, const Value& init) -> Value {
    // Shared by attachMovie and createEmptyMovieClip: places the character on this clip's own
    // timeline and returns its script object, or undefined on any failure.
    engine::Timeline* t = c.timeline();
    if (!t || !character) return Value();
    // Script depths from -kScriptDepthOffset to kMaxScriptDepth are accepted and shifted by
    // kScriptDepthOffset, so script depth -kScriptDepthOffset lands at internal depth 0.
    if (depth < -engine::kScriptDepthOffset || depth > kMaxScriptDepth) return Value();
    engine::DisplayObject* made =
        t->placeScripted(depth + engine::kScriptDepthOffset, std::move(character), name, owner->player()->context());
    if (!made) return Value();
    StageObject* stage = owner->objectFor(*made);
    if (!stage) return Value();
    // The init object's properties are copied through the callback constructNow is given, so they
    // are set as part of constructing the new instance.
    owner->constructNow(*stage, [&](Object& self) { copyProperties(vm, init, &self); });
    Object* self = vm.scriptObject(stage);
    return self ? Value(self) : Value();
  };
  method(proto, "attachMovie", [owner, placeNew](Vm& vm, ClipObject& c, const CallArgs& a) -> Value {
    // attachMovie(id, name, depth, init): the depth comes from the third argument.
    auto depth = depthArg(vm, a[2]);
    if (!depth || a.size() < 3) return Value();
    // Each loaded movie exports its own symbols.
    const engine::MovieData& movie = c.object() ? owner->player()->movieOf(*c.object()) : owner->player()->movie();
    auto character = movie.exported(vm.toString(a[0]));
    // Only sprite exports can be attached; an id naming any other kind of character places
    // nothing.
    if (!character || !std::holds_alternative<engine::SpriteDefinition>(character->body)) return Value();
    return placeNew(vm, c, character, vm.toString(a[1]), *depth, a[3]);
  });
  method(proto, "createEmptyMovieClip", [owner, placeNew](Vm& vm, ClipObject& c, const CallArgs& a) -> Value {
    auto depth = depthArg(vm, a[1]);
    if (!depth || a.size() < 2) return Value();
    // createEmptyMovieClip(name, depth) places the owner's empty sprite, with no init object.
    return placeNew(vm, c, owner->emptySprite(), vm.toString(a[0]), *depth, Value());
  });
  method(proto, "duplicateMovieClip", [owner](Vm& vm, ClipObject& c, const CallArgs& a) -> Value {
    std::string name = vm.toString(a[0]);  // the name converts before the depth
    auto depth = depthArg(vm, a[1]);
    // The root has no parent list to place a copy in, so it cannot be duplicated.
    if (!depth || c.isRoot()) return Value();
    // duplicate returns nothing, so the copy is found at the target depth in the parent's list; an
    // object there under another name means no copy was made, and undefined is returned.
    c.duplicate(name, *depth);
    engine::Timeline* parent = c.parentTimeline();
    if (!parent) return Value();
    engine::DisplayObject* made = parent->displayList().at(*depth + engine::kScriptDepthOffset);
    if (!made || made->placement.name != name) return Value();
    StageObject* stage = owner->objectFor(*made);
    if (!stage) return Value();
    // The third argument is the init object, copied during construction as in placeNew.
    owner->constructNow(*stage, [&](Object& self) { copyProperties(vm, a[2], &self); });
    Object* self = vm.scriptObject(stage);
    return self ? Value(self) : Value();
  });
  method(proto, "startDrag", [owner](Vm& vm, ClipObject& c, const CallArgs& a) -> Value {
    // startDrag(lockCenter, left, top, right, bottom): bounds are used only when all five
    // arguments are given; with fewer the drag has no limits.
    std::optional<MovieHost::DragBounds> bounds;
    if (a.size() >= 5)
      bounds = MovieHost::DragBounds{vm.toNumber(a[1]), vm.toNumber(a[2]), vm.toNumber(a[3]), vm.toNumber(a[4])};
    owner->startDrag(&c, vm.toBool(a[0]), bounds);
    return Value();
  });
  method(proto, "stopDrag", [owner](Vm&, ClipObject&, const CallArgs&) -> Value {
    owner->stopDrag();
    return Value();
  });
  method(proto, "removeMovieClip", [](Vm&, ClipObject& c, const CallArgs&) {
    c.removeSelf();
    return Value();
  });

  // ---- depths ----
  auto getDepth = [](Vm&, ClipObject& c, const CallArgs&) -> Value { return static_cast<double>(c.scriptDepth()); };
  method(proto, "getDepth", getDepth);
  method(proto, "getNextHighestDepth", [](Vm&, ClipObject& c, const CallArgs&) -> Value {
    engine::DisplayList* list = c.children();
    // A clip with no child list gives undefined.
    return list ? static_cast<double>(list->nextFreeDepth()) : Value();
  });
  method(proto, "getInstanceAtDepth", [owner](Vm& vm, ClipObject& c, const CallArgs& a) -> Value {
    engine::DisplayList* list = c.children();
    auto depth = depthArg(vm, a[0]);
    // The upper guard keeps depth + kScriptDepthOffset from overflowing an int.
    if (!list || !depth || *depth > std::numeric_limits<int>::max() - engine::kScriptDepthOffset) return Value();
    engine::DisplayObject* o = list->at(*depth + engine::kScriptDepthOffset);
    if (!o) return Value();
    // A shape there has no script object: the clip answers for it.
    StageObject* s = owner->objectFor(*o);
    // Returns this clip itself when the object at that depth has no script object.
    return Value(vm.scriptObject(s ? s : &c));
  });
  // swapDepths takes either a clip under the same parent, whose internal depth is used as is, or a
  // script depth in the placeNew range, which is shifted by kScriptDepthOffset; a clip under
  // another parent or a depth out of range does nothing.
  auto swapDepths = [owner](Vm& vm, ClipObject& c, const CallArgs& a) -> Value {
    engine::DisplayObject* self = c.object();
    engine::Timeline* parent = c.parentTimeline();
    if (!self || !parent || a.size() < 1) return Value();
    int to = 0;
    if (ClipObject* other = clipOf(a[0])) {
      if (!other->object() || other->parentTimeline() != parent) return Value();
      to = other->object()->depth;
    } else {
      auto depth = depthArg(vm, a[0]);
      if (!depth || *depth < -engine::kScriptDepthOffset || *depth > kMaxScriptDepth) return Value();
      to = *depth + engine::kScriptDepthOffset;
    }
    engine::DisplayList& list = parent->displayList();
    // The object already at the target depth moves too, so it is marked scripted as well.
    if (engine::DisplayObject* there = list.at(to)) there->scripted = true;
    self->scripted = true;  // the timeline no longer places or removes it
    list.swap(self->depth, to);
    // Tells the player's context that the display changed.
    owner->player()->context().changed();
    return Value();
  };
  method(proto, "swapDepths", swapDepths);

  // ---- masks ----
  method(proto, "setMask", [owner](Vm& vm, ClipObject& c, const CallArgs& a) -> Value {
    engine::DisplayObject* self = c.object();
    if (!self || a.size() < 1) return Value();
    // null and undefined clear the mask without resolving anything.
    engine::DisplayObject* maskObject = a[0].isNull() || a[0].isUndefined() ? nullptr : maskArgument(vm, c, a[0]);
    // Anything that names no clip on the stage just takes the mask away.
    engine::setScriptMask(*self, maskObject);
    if (engine::Player* player = owner->player()) player->context().changed();
    return Value();
  });

  // ---- geometry ----
  // A point is converted only when it holds x and y itself, as numbers: anything else
  // (text, null, a value its prototype gives) leaves it as it is.
  auto stagePoint = [](Vm&, const Value& point, double& x, double& y) {
    auto twips = [&](const char* name, double& out) {
      const Property* p = point.object() ? point.object()->findOwn(name) : nullptr;
      if (!p || p->isAccessor() || !p->value.isNumber()) return false;
      out = p->value.number() * 20.0;
      return std::isfinite(out);
    };
    return twips("x", x) && twips("y", y);
  };
  method(proto, "localToGlobal", [stagePoint](Vm& vm, ClipObject& c, const CallArgs& a) -> Value {
    double x = 0, y = 0;
    if (!a[0].isObject() || !stagePoint(vm, a[0], x, y)) return Value();
    double gx = 0, gy = 0;
    // The result is rounded to whole twips before going back to pixels: 200.26 twips rounds to
    // 200, so x reads 10.
    c.worldMatrix().map(x, y, gx, gy);
    vm.setMember(a[0], "x", std::round(gx) / 20.0);
    vm.setMember(a[0], "y", std::round(gy) / 20.0);
    return Value();
  });
  method(proto, "globalToLocal", [stagePoint](Vm& vm, ClipObject& c, const CallArgs& a) -> Value {
    double x = 0, y = 0;
    if (!a[0].isObject() || !stagePoint(vm, a[0], x, y)) return Value();
    // A matrix with no inverse, such as one scaled to zero, leaves the point unchanged.
    auto inverse = c.worldMatrix().inverted();
    if (!inverse) return Value();
    double lx = 0, ly = 0;
    inverse->map(x, y, lx, ly);
    vm.setMember(a[0], "x", std::round(lx) / 20.0);
    vm.setMember(a[0], "y", std::round(ly) / 20.0);
    return Value();
  });
  // Builds getBounds and getRect. Without an argument the default-constructed matrix is used; with
  // a target clip, the space is the target's inverse world matrix times this clip's, mapping this
  // clip's coordinates into the target's.
  auto bounds = [owner](bool rect) {
    return [owner, rect](Vm& vm, ClipObject& c, const CallArgs& a) -> Value {
      engine::Affine space;
      if (a.size() >= 1) {
        ClipObject* target = clipOf(a[0]);
        // An argument that is not a clip, or a target whose matrix cannot be inverted, gives
        // undefined.
        if (!target) return Value();
        auto inverse = target->worldMatrix().inverted();
        if (!inverse) return Value();
        space = *inverse * c.worldMatrix();
      }
      engine::Box box;
      // A clip with a display object is measured through it; one with only a timeline, such as the
      // root, is measured through its timeline; one with neither gives an empty box.
      if (engine::DisplayObject* o = c.object()) {
        (void)rect;  // strokes are not told apart from fills yet
        box = engine::objectBounds(*o, space, owner->player()->movie());
      } else if (engine::Timeline* t = c.timeline()) {
        box = engine::timelineBounds(*t, space, owner->player()->movie());
      }
      return boundsObject(vm, box);
    };
  };
  method(proto, "getBounds", bounds(false));
  method(proto, "getRect", bounds(true));
  // Two forms: hitTest(x, y, shapeFlag) tests a stage point, and hitTest(target) tests whether two
  // bounding boxes overlap.
  method(proto, "hitTest", [owner](Vm& vm, ClipObject& c, const CallArgs& a) -> Value {
    engine::Player& player = *owner->player();
    const auto& stage = player.movie().header().stage;
    engine::DisplayObject* self = c.object();
    if (a.size() >= 2) {
      // Stage pixels become twips offset by the stage rectangle's top-left corner.
      double x = vm.toNumber(a[0]) * 20.0 + stage.xMin, y = vm.toNumber(a[1]) * 20.0 + stage.yMin;
      if (!std::isfinite(x) || !std::isfinite(y)) return false;
      engine::Affine world = c.worldMatrix();
      if (a.size() >= 3 && vm.toBool(a[2])) {
        if (!self) return false;
        // A masked clip is only there where its mask is.
        if (engine::DisplayObject* mask = engine::resolve(self->scriptMask))
          if (!player.objectHit(*mask, engine::worldMatrixOf(*mask), x, y)) return false;
        // The point is tested against the clip as placed on its level: moving or scaling
        // the root by script does not move the shapes under the point.
        return player.objectHit(*self, engine::worldMatrixOf(*self), x, y);
      }
      // Without shapeFlag the point is tested against the world-space bounding box, edges
      // included; a clip with no display object uses the root timeline's bounds.
      engine::Box box = self ? engine::objectBounds(*self, world, player.movie())
                             : engine::timelineBounds(player.root(), engine::Affine{}, player.movie());
      return !box.empty && x >= box.xMin && x <= box.xMax && y >= box.yMin && y <= box.yMax;
    }
    ClipObject* other = clipOf(a[0]);
    // A target that is not a clip, or is no longer alive, never hits.
    if (!other || !other->alive()) return false;
    auto boxOf = [&](ClipObject& clip) {
      if (engine::DisplayObject* o = clip.object())
        return engine::objectBounds(*o, clip.worldMatrix(), player.movie());
      return engine::timelineBounds(player.root(), engine::Affine{}, player.movie());
    };
    engine::Box p = boxOf(c), q = boxOf(*other);
    if (p.empty || q.empty) return false;
    // Touching edges count as overlap: a p.xMax of 100 and a q.xMin of 100 hit.
    return p.xMin <= q.xMax && q.xMin <= p.xMax && p.yMin <= q.yMax && q.yMin <= p.yMax;
  });

  // ---- buttons ----
  Object* buttonProto = vm.newObject();
  vm.registerPrototype("Button", buttonProto);
  Object* buttonCtor = vm.newFunction([](Vm&, const CallArgs&) -> Value { return Value(); }, buttonProto);
  vm.global()->setOwn("Button", buttonCtor, prop::kDontEnum);
  method(buttonProto, "getDepth", getDepth);
  buttonProto->setOwn("enabled", true);  // for..in lists it on buttons
  buttonProto->setOwn("useHandCursor", true, prop::kDontEnum);
  // tabIndex: a whole number kept by the instance; what does not fit reads as the lowest.
  auto tabIndexAccessor = [&](Object* on, std::uint16_t flags) {
    Object* get = vm.newFunction([](Vm&, const CallArgs& a) -> Value {
      ClipObject* c = clipOf(a.thisValue);
      // An instance that never set tabIndex, or cleared it, reads undefined.
      return c && c->tabIndex ? Value(*c->tabIndex) : Value();
    });
    Object* set = vm.newFunction([](Vm& vm, const CallArgs& a) -> Value {
      ClipObject* c = clipOf(a.thisValue);
      if (!c) return Value();
      // Assigning undefined clears the value rather than storing a number.
      if (a[0].isUndefined()) {
        c->tabIndex.reset();
        return Value();
      }
      double n = vm.toNumber(a[0]);
      // Values inside the 32-bit range truncate toward zero: 3.9 becomes 3 and -0.5 becomes 0;
      // NaN, the infinities and 2147483648 or more become the lowest int32.
      c->tabIndex = std::isfinite(n) && n > -2147483649.0 && n < 2147483648.0 ? static_cast<std::int32_t>(n)
                                                                                 : std::numeric_limits<std::int32_t>::min();
      return Value();
    });
    on->defineAccessor("tabIndex", get, set);
    on->setFlags("tabIndex", flags, 0);
  };
  tabIndexAccessor(proto, prop::kDontEnum);
  tabIndexAccessor(buttonProto, 0);
  vm.defineMethod(buttonProto, "toString", [](Vm& vm, const CallArgs& a) -> Value {
    Object* o = a.thisValue.object();
    // A button on the stage gives its target path and a removed one gives an empty string; any
    // object not on the stage gives "[object Object]".
    if (o && o->kind() == ObjectKind::Stage) return o->stage && !o->stage->removed() ? Value(vm.targetPath(o->stage)) : Value("");
    return Value("[object Object]");
  });
}

}  // namespace plavex::script
