/*
 * Adapts a display object, or the root timeline when the handle is null, to the StageObject
 * interface that scripts use. It covers reading and writing the underscore properties, timeline
 * navigation, child lookup, removal and duplication. Each method resolves the handle through
 * object() first, so a clip whose display object is gone answers with empty values instead of
 * touching it. Transform properties are read from the placement's matrix, which holds 16.16 fixed
 * point and twips. Scale and rotation writes go through setMatrixParts, which caches the
 * script-given values in scriptedScale so they read back exactly.
 */
#include "engine/script/player/ClipObject.h"

#include <cmath>
#include <limits>

#include "engine/core/Button.h"
#include "engine/core/Timeline.h"
#include "engine/script/player/PlayerScripts.h"
#include "engine/script/player/ScriptInput.h"

namespace plavex::script {

namespace {

constexpr double kPi = 3.14159265358979323846;

// A default weak handle has no owner, so a handle ordered neither before nor after it has no owner
// either; the test compares owners, not what they point at, so a handle whose object has expired
// does not count as empty here.
bool isEmpty(const engine::WeakObjectHandle& h) {
  engine::WeakObjectHandle none;
  return !h.owner_before(none) && !none.owner_before(h);
}

// Converts to 16.16 fixed point, rounding to nearest; values beyond the int32 range saturate and
// infinity or NaN gives 0, e.g. 1.5 becomes 98304.
std::int32_t toFixed(double v) {
  double f = std::round(v * 65536.0);
  if (!std::isfinite(f)) return 0;
  return static_cast<std::int32_t>(std::clamp(f, -2147483648.0, 2147483647.0));
}

// Pixels to twips, 20 per pixel, truncated toward zero: 1.23 px is 24.6 and gives 24, -1.23 gives
// -24; a non-finite value becomes the int32 minimum rather than zero.
std::int32_t toTwips(double pixels) {
  double t = pixels * 20.0;
  if (!std::isfinite(t)) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(std::clamp(std::trunc(t), -2147483648.0, 2147483647.0));
}

}  // namespace

// wasSprite_ is taken once here, so isMovieClip keeps its answer after the display object is gone;
// the root, with a null handle, keeps the default true.
ClipObject::ClipObject(PlayerScripts& owner, engine::ObjectHandle handle) : owner_(owner), handle_(std::move(handle)) {
  if (engine::DisplayObject* o = object()) wasSprite_ = o->sprite != nullptr;
}

// The root counts as alive while the player exists, any other clip only while its handle still
// resolves.
bool ClipObject::alive() const { return isRoot() ? owner_.player() != nullptr : object() != nullptr; }

bool ClipObject::leaving() const {
  // Walks up the parent chain, counting steps so that a chain longer than kMaxNesting, or one that
  // loops, ends the walk; the clip is leaving if it or any ancestor is marked so.
  int guard = 0;
  for (engine::DisplayObject* o = object(); o && guard <= engine::kMaxNesting; o = engine::resolve(o->parent), ++guard)
    if (o->leaving) return true;
  return false;
}

engine::Timeline* ClipObject::timeline() const {
  // The root answers with the player's root timeline; a button has no sprite and gets null.
  if (isRoot()) return owner_.player() ? &owner_.player()->root() : nullptr;
  engine::DisplayObject* o = object();
  return o && o->sprite ? o->sprite.get() : nullptr;
}

engine::DisplayList* ClipObject::children() const {
  // Sprites and the root keep their children in the timeline's display list; buttons fall back to
  // their own children list.
  if (engine::Timeline* t = timeline()) return &t->displayList();
  engine::DisplayObject* o = object();
  return o && o->button ? &o->button->children : nullptr;
}

engine::Timeline* ClipObject::parentTimeline() const {
  engine::DisplayObject* o = object();
  if (!o) return nullptr;
  // An object with no parent at all sits directly in the root movie, unless it is a loaded level,
  // which has no parent timeline.
  if (isEmpty(o->parent)) return owner_.player() && !owner_.player()->isLevel(*o) ? &owner_.player()->root() : nullptr;
  engine::DisplayObject* p = engine::resolve(o->parent);
  return p && p->sprite ? p->sprite.get() : nullptr;
}

engine::Affine ClipObject::worldMatrix() const {
  // Starts from the object's own world matrix. It then climbs to the outermost object, at most 64
  // steps, so enclosingRootPlacement can decide whether the root's script-set placement goes on
  // top. For the root itself m starts as the identity and top stays null, which picks the root
  // placement.
  engine::DisplayObject* o = object();
  engine::Affine m = o ? engine::worldMatrixOf(*o) : engine::Affine{};
  engine::DisplayObject* top = o;
  for (int guard = 0; top && guard < 64 && engine::resolve(top->parent); ++guard) top = engine::resolve(top->parent);
  if (const engine::Placement* root = enclosingRootPlacement(owner_, top)) m = engine::Affine::from(root->matrix) * m;
  return m;
}

const engine::Placement* enclosingRootPlacement(PlayerScripts& scripts, const engine::DisplayObject* top) {
  engine::Player* player = scripts.player();
  // A top object that is a loaded level, or any object while there is no player, gets nothing
  // applied; a null top, the root itself, always reaches the root clip's placement.
  if (top && (!player || player->isLevel(*top))) return nullptr;
  return scripts.rootClip() ? scripts.rootClip()->placement() : nullptr;
}

int ClipObject::scriptDepth() const {
  engine::DisplayObject* o = object();
  // Display depths carry kScriptDepthOffset, and subtracting it gives the depth scripts see; a
  // dead clip reads as minus the offset.
  return o ? o->depth - engine::kScriptDepthOffset : -engine::kScriptDepthOffset;
}

std::string ClipObject::name() const {
  engine::DisplayObject* o = object();
  if (o) return o->placement.name;
  return isRoot() && owner_.player() ? owner_.player()->rootPlacement().name : std::string();
}

engine::Placement* ClipObject::placement() {
  if (engine::DisplayObject* o = object()) return &o->placement;
  return isRoot() && owner_.player() ? &owner_.player()->rootPlacement() : nullptr;
}

StageObject* ClipObject::parent() {
  if (isRoot()) return nullptr;
  engine::DisplayObject* o = object();
  if (!o) return nullptr;
  // A parentless object that is not a level belongs to the root movie, so its parent is the root
  // clip; a level has none.
  if (isEmpty(o->parent)) return owner_.player() && owner_.player()->isLevel(*o) ? nullptr : owner_.rootClip();
  engine::DisplayObject* p = engine::resolve(o->parent);
  return p ? owner_.objectFor(*p) : nullptr;
}

StageObject* ClipObject::child(std::string_view name, bool caseSensitive) {
  engine::DisplayList* list = children();
  if (!list) return nullptr;
  bool namedShape = false;
  // Unnamed entries are skipped and names are compared with the requested case rule. The first
  // match that has a script object wins. A match without one, such as a named shape, is
  // remembered, and if nothing better follows, the lookup answers with this clip.
  for (auto& [depth, object] : list->objects()) {
    if (object.placement.name.empty() || !namesEqual(object.placement.name, name, caseSensitive)) continue;
    if (StageObject* s = owner_.objectFor(object)) return s;
    namedShape = true;
  }
  // A named shape has no script object of its own: scripts reach its clip instead.
  return namedShape ? this : nullptr;
}

std::vector<std::string> ClipObject::childNames() {
  std::vector<std::string> names;
  engine::DisplayList* list = children();
  if (!list) return names;
  for (auto& [depth, object] : list->objects()) {
    // Only named children that have a script object are listed, so named shapes stay out even
    // though child() finds them.
    if (!object.placement.name.empty() && owner_.objectFor(object)) names.push_back(object.placement.name);
  }
  return names;
}

Value ClipObject::property(StageProperty p) {
  // A dead clip reads undefined for every property.
  if (!alive()) return Value();
  engine::DisplayObject* o = object();
  engine::Player* player = owner_.player();
  // With no display object this is the root, and alive() has already ensured a player, so the root
  // placement is used.
  const engine::Placement& place = o ? o->placement : player->rootPlacement();
  const swf::Matrix& m = place.matrix;
  // The matrix entries are 16.16 fixed point; dividing by 65536 gives the first column (a, b) and
  // the second (c, d).
  const double a = m.scaleX / 65536.0, b = m.rotateSkew0 / 65536.0, c = m.rotateSkew1 / 65536.0,
               d = m.scaleY / 65536.0;
  // Bounds in twips in the parent's space: the object's through its own matrix, or for the root
  // the root timeline's bounds with no matrix applied.
  auto bounds = [&] {
    if (!o) return engine::timelineBounds(player->root(), engine::Affine{}, player->movie());
    return engine::objectBounds(*o, engine::Affine::from(m), player->movie());
  };
  switch (p) {
    case StageProperty::X: return m.translateX / 20.0;
    case StageProperty::Y: return m.translateY / 20.0;
    case StageProperty::XScale:
      // Once a script has set scale or rotation the cached values answer, so an xscale set to -50
      // reads back as -50 rather than the column length 50.
      if (place.scriptedScale) return place.scriptedScale->xscale;
      return std::hypot(a, b) * 100.0;
    case StageProperty::YScale:
      if (place.scriptedScale) return place.scriptedScale->yscale;
      return std::hypot(c, d) * 100.0;
    case StageProperty::Rotation: {
      if (place.scriptedScale) return place.scriptedScale->rotation;
      // The angle of the first column in degrees, -180 to 180; a = 0, b = 1 gives 90.
      double r = std::atan2(b, a) * 180.0 / kPi;
      return r;
    }
    case StageProperty::Width: {
      auto box = bounds();
      // The box is in twips and is rounded to whole twips before turning into pixels, so 1005
      // twips reads as 50.25.
      return box.empty ? 0.0 : std::round(box.xMax - box.xMin) / 20.0;
    }
    case StageProperty::Height: {
      auto box = bounds();
      return box.empty ? 0.0 : std::round(box.yMax - box.yMin) / 20.0;
    }
    // multA counts 256 as fully opaque, so 128 reads as 50.
    case StageProperty::Alpha: return place.cxform.multA / 256.0 * 100.0;
    case StageProperty::Visible: return place.visible;
    case StageProperty::CurrentFrame:
      if (!timeline()) return Value();
      // Timelines count frames from zero, scripts from one.
      return currentFrame() + 1;
    case StageProperty::TotalFrames:
      if (!timeline()) return Value();
      return totalFrames();
    case StageProperty::FramesLoaded:
      if (!timeline()) return Value();
      return framesLoaded();
    case StageProperty::Name: return name();
    case StageProperty::DropTarget: {
      engine::Player* player = owner_.player();
      // The player finds the drop target for this object, reported as a slash path; no target, or
      // one without a script object, gives the empty string.
      engine::DisplayObject* target = player && object() ? player->dropTarget(*object()) : nullptr;
      StageObject* clip = target ? owner_.objectFor(*target) : nullptr;
      return Value(clip ? slashPath(clip) : std::string());
    }
    case StageProperty::Url: {
      // A clip holding a loaded movie or picture answers with that file's address.
      engine::Player* player = owner_.player();
      if (player && object()) {
        const engine::MovieData& movie = player->movieOf(*object());
        // The main movie's own data, or a loaded movie with no address, falls back to the movie's
        // address.
        if (&movie != &player->movie() && !movie.url().empty()) return Value(movie.url());
      }
      return Value(owner_.movieUrl());
    }
    case StageProperty::HighQuality: return owner_.movieSettings().highQuality;
    case StageProperty::Quality: {
      static constexpr const char* names[] = {"LOW", "HIGH", "BEST"};
      // The clamp keeps any stored quality level inside the three-name table.
      return Value(names[std::clamp(owner_.movieSettings().highQuality, 0, 2)]);
    }
    case StageProperty::FocusRect:
      // The root holds the movie-wide setting; a clip of a version 6 movie has none of its own until set.
      if (focusRect_) return *focusRect_;
      // The root, or any clip in a movie before version 6, falls back to true; a version 6 clip
      // with no value of its own reads null.
      if (isRoot() || owner_.vm().version() < 6) return true;
      return Value::null();
    case StageProperty::SoundBufTime: return owner_.movieSettings().soundBufTime;
    case StageProperty::XMouse:
    case StageProperty::YMouse: {
      // The mouse position is taken from the stage's top-left corner and mapped through the
      // inverse world matrix into this clip's twips. It is rounded to a whole twip and then turned
      // into pixels. A matrix with no inverse, such as a zero scale, gives 0.
      auto inverse = worldMatrix().inverted();
      if (!inverse) return 0.0;
      double x = 0, y = 0;
      inverse->map(player->mouseX() - player->movie().header().stage.xMin,
                   player->mouseY() - player->movie().header().stage.yMin, x, y);
      return std::round(p == StageProperty::XMouse ? x : y) / 20.0;
    }
    default: return Value();
  }
}

std::optional<double> ClipObject::number(const Value& v) {
  // Undefined, null and anything converting to NaN count as no number, so such writes leave the
  // property as it was; infinities pass through.
  if (v.isUndefined() || v.isNull()) return std::nullopt;
  double n = owner_.vm().toNumber(v);
  if (std::isnan(n)) return std::nullopt;
  return n;
}

void ClipObject::setMatrixParts(std::optional<double> xscale, std::optional<double> yscale,
                                std::optional<double> rotation) {
  engine::Placement* place = placement();
  if (!place) return;
  swf::Matrix& m = place->matrix;
  const double a = m.scaleX / 65536.0, b = m.rotateSkew0 / 65536.0, c = m.rotateSkew1 / 65536.0,
               d = m.scaleY / 65536.0;
  auto& parts = place->scriptedScale;
  // The first scripted change seeds the cache from the matrix exactly as property() reads it.
  if (!parts)
    parts = engine::Placement::ScaleRotation{std::hypot(a, b) * 100.0, std::hypot(c, d) * 100.0, std::atan2(b, a) * 180.0 / kPi};
  // The skew stays as the matrix has it; a negative scale turns its column around.
  const double xSign = parts->xscale < 0 ? -1.0 : 1.0, ySign = parts->yscale < 0 ? -1.0 : 1.0;
  // The skew is the second column's angle minus the first's, each column turned around when its
  // cached scale is negative, so a negative scale does not show up as skew; a pure rotation gives
  // skew 0.
  const double oldRot = std::atan2(b * xSign, a * xSign);
  const double skew = std::atan2(-c * ySign, d * ySign) - oldRot;
  if (xscale) parts->xscale = *xscale;
  if (yscale) parts->yscale = *yscale;
  if (rotation) parts->rotation = *rotation;
  // A rotation that is no angle leaves the matrix's as it was (and reads back as it was set).
  const double sx = parts->xscale / 100.0, sy = parts->yscale / 100.0;
  const double rot = std::isfinite(parts->rotation) ? parts->rotation * kPi / 180.0 : oldRot;
  // With an identity matrix and xscale set to 200, sx is 2 and rot 0, so scaleX becomes 131072 and
  // the other entries keep the identity's values.
  m.scaleX = toFixed(sx * std::cos(rot));
  m.rotateSkew0 = toFixed(sx * std::sin(rot));
  m.rotateSkew1 = toFixed(-sy * std::sin(rot + skew));
  m.scaleY = toFixed(sy * std::cos(rot + skew));
}

void ClipObject::setMovieSetting(StageProperty p, const Value& v) {
  auto n = number(v);
  if (!n) return;
  auto& settings = owner_.movieSettings();
  if (p == StageProperty::HighQuality) {
    // Zero is low quality, two and more best, anything else high.
    settings.highQuality = *n == 0 ? 0 : *n >= 2 ? 2 : 1;
  } else {
    // Truncated toward zero and saturated to int32; an infinite value stores the int32 minimum.
    settings.soundBufTime = std::isfinite(*n) ? static_cast<std::int32_t>(std::clamp(std::trunc(*n), -2147483648.0, 2147483647.0))
                                              : std::numeric_limits<std::int32_t>::min();
  }
}

bool ClipObject::focusRectFlag(const Value& v) {
  // Anything but zero turns it on, a string or NaN that reads as no number included.
  if (v.isString() || v.isNumber() || v.isBoolean()) return owner_.vm().toNumber(v) != 0;
  return false;
}

void ClipObject::setProperty(StageProperty p, const Value& v) {
  if (p == StageProperty::FocusRect) {
    if (!alive()) return;
    if (isRoot() || owner_.vm().version() < 6) {
      // The movie-wide setting keeps its value when given null or undefined.
      if (!v.isNullish()) focusRect_ = focusRectFlag(v);
    } else if (v.isNullish()) {
      focusRect_.reset();  // back to following the root's
    } else {
      // A version 6 or later clip's own flag uses the ordinary boolean conversion, not the number
      // rule the root uses.
      focusRect_ = owner_.vm().toBool(v);
    }
    return;
  }
  if (p == StageProperty::HighQuality || p == StageProperty::SoundBufTime) {
    setMovieSetting(p, v);
    return;
  }
  engine::DisplayObject* o = object();
  engine::Player* player = owner_.player();
  engine::Placement* place = placement();
  // placement() also serves the root, so position and transform writes work on it; without a
  // player nothing changes.
  if (!place || !player) return;
  auto& placement = *place;
  bool transform = true;
  switch (p) {
    case StageProperty::X:
      if (auto n = number(v)) placement.matrix.translateX = toTwips(*n);
      break;
    case StageProperty::Y:
      if (auto n = number(v)) placement.matrix.translateY = toTwips(*n);
      break;
    case StageProperty::XScale:
      if (auto n = number(v)) setMatrixParts(*n, std::nullopt, std::nullopt);
      break;
    case StageProperty::YScale:
      if (auto n = number(v)) setMatrixParts(std::nullopt, *n, std::nullopt);
      break;
    case StageProperty::Rotation:
      if (auto n = number(v)) {
        // Folded into -180 to 180: 270 becomes -90, and so does -450.
        double deg = std::fmod(*n, 360.0);
        if (deg > 180) deg -= 360;
        if (deg < -180) deg += 360;
        setMatrixParts(std::nullopt, std::nullopt, deg);
      }
      break;
    case StageProperty::Width:
    case StageProperty::Height:
      if (auto n = number(v); n && o) {
        // The object's own bounds in twips, without its matrix.
        auto own = engine::objectBounds(*o, engine::Affine{}, player->movie());
        const bool wide = p == StageProperty::Width;
        // Nothing to stretch: the clip's box is mapped onto one of zero size, which squeezes
        // an empty clip flat both ways and anything it gets later with it.
        if (own.empty) {
          setMatrixParts(0.0, 0.0, std::nullopt);
          break;
        }
        double extent = wide ? own.xMax - own.xMin : own.yMax - own.yMin;
        // A box of zero extent in the chosen direction cannot be stretched, so the write is
        // ignored.
        if (extent <= 0) break;
        // Pixels to twips, then the percent of the own box: a box 2000 twips wide set to 50 pixels
        // gives a scale of 50.
        double scale = *n * 20.0 / extent * 100.0;
        if (wide) setMatrixParts(scale, std::nullopt, std::nullopt);
        else setMatrixParts(std::nullopt, scale, std::nullopt);
      }
      break;
    case StageProperty::Alpha:
      if (auto n = number(v)) {
        // An infinite alpha reads as fully transparent.
        double mult = std::isfinite(*n) ? std::clamp(std::trunc(*n * 2.56), -32768.0, 32767.0) : 0.0;
        placement.cxform.multA = static_cast<std::int16_t>(mult);
      }
      break;
    case StageProperty::Visible:
      transform = false;
      // The value counts as a number, whatever the movie's version: a string or object
      // that reads as no number leaves the flag as it was.
      if (auto n = number(v)) placement.visible = *n != 0;
      // A hidden object loses the focus at once.
      if (!placement.visible && o) owner_.input().objectHidden(*o);
      break;
    case StageProperty::Name:
      transform = false;
      // From version 7 a NaN names the clip "0".
      if (v.isNumber() && std::isnan(v.number()) && owner_.vm().version() >= 7) placement.name = "0";
      else placement.name = owner_.vm().toString(v);
      break;
    case StageProperty::Quality: {
      // The value is read as a name; one the player does not know changes nothing.
      const std::string name = owner_.vm().toString(v);
      static constexpr const char* names[] = {"LOW", "HIGH", "BEST"};
      for (int level = 0; level < 3; ++level)
        if (namesEqual(name, names[level], false)) owner_.movieSettings().highQuality = level;
      return;
    }
    default: return;
  }
  // Only transform writes mark the object as script-transformed; visibility and name do not, and
  // the root has no object to mark.
  if (transform && o) o->transformedByScript = true;
  player->context().changed();
}

void ClipObject::gotoFrame(int frame) {
  engine::Timeline* t = timeline();
  if (!t || !owner_.player()) return;
  // Negative frames are clamped to the first.
  t->gotoFrame(std::max(frame, 0), owner_.player()->context());
}

bool ClipObject::gotoLabel(std::string_view label) {
  engine::Timeline* t = timeline();
  if (!t) return false;
  // An unknown label leaves the timeline where it is and returns false.
  auto frame = t->definition().findLabel(std::string(label));
  if (!frame) return false;
  gotoFrame(*frame);
  return true;
}

void ClipObject::setPlaying(bool playing) {
  if (engine::Timeline* t = timeline()) t->setPlaying(playing);
}

int ClipObject::currentFrame() const {
  engine::Timeline* t = timeline();
  // A negative frame from the timeline reads as 0.
  return t ? std::max(t->currentFrame(), 0) : 0;
}

int ClipObject::framesLoaded() const {
  engine::Timeline* t = timeline();
  return t ? t->loadedFrames() : 0;
}

int ClipObject::totalFrames() const {
  engine::Timeline* t = timeline();
  if (!t) return 0;
  // The root reports the movie's frame count; a sprite reports the larger of its declared count
  // and the frames loaded.
  if (isRoot() && owner_.player()) return owner_.player()->movie().totalFrames();
  return std::max(t->definition().declaredFrameCount, t->loadedFrames());
}

void ClipObject::removeSelf() {
  engine::DisplayObject* o = object();
  engine::Timeline* parent = parentTimeline();
  if (!o || !parent || !owner_.player()) return;
  const int depth = scriptDepth();
  // The check uses the script depth, while the removal goes by the display depth.
  if (depth < 0 || depth >= 2130706416) return;  // timeline instances stay
  parent->removeAt(o->depth, owner_.player()->context());
}

void ClipObject::duplicate(std::string_view newName, int depth) {
  engine::DisplayObject* o = object();
  engine::Timeline* parent = parentTimeline();
  if (!o || !parent || !owner_.player()) return;
  // The new depth is in script terms, from -kScriptDepthOffset to kMaxScriptDepth inclusive.
  if (depth < -engine::kScriptDepthOffset || depth > kMaxScriptDepth) return;
  // The copy of the placement carries the original's matrix, colour transform and other settings
  // into placeScripted.
  engine::Placement like = o->placement;
  const bool transformed = o->transformedByScript;
  auto character = like.character;
  engine::DisplayObject* made = parent->placeScripted(depth + engine::kScriptDepthOffset, character, std::string(newName),
                                                      owner_.player()->context(), &like);
  if (!made) return;
  made->transformedByScript = transformed;
  // The copy starts with what the original's drawing methods drew (the original may
  // have been the one it replaced).
  if (engine::DisplayObject* source = object(); source && source->sprite && made->sprite)
    made->sprite->drawing() = source->sprite->drawing();
}

std::vector<std::span<const std::uint8_t>> ClipObject::frameScripts(int frame) {
  std::vector<std::span<const std::uint8_t>> out;
  engine::Timeline* t = timeline();
  // Frames not yet loaded give nothing; each DoAction tag of the frame adds its action bytes in
  // tag order.
  if (!t || frame < 0 || frame >= t->loadedFrames()) return out;
  for (const auto& tag : t->definition().frames[static_cast<std::size_t>(frame)].tags)
    if (const auto* action = std::get_if<swf::DoAction>(&tag.body)) out.emplace_back(action->actions);
  return out;
}

int ClipObject::frameOfLabel(std::string_view label) {
  engine::Timeline* t = timeline();
  if (!t) return -1;
  auto frame = t->definition().findLabel(std::string(label));
  // -1 stands for no such label or no timeline.
  return frame ? *frame : -1;
}

ClipObject* clipOf(const Value& v) {
  Object* o = v.object();
  // Only stage-kind objects carrying a stage object qualify, and the dynamic_cast turns away stage
  // objects of other classes.
  if (!o || o->kind() != ObjectKind::Stage || !o->stage) return nullptr;
  return dynamic_cast<ClipObject*>(o->stage);
}

}  // namespace plavex::script
