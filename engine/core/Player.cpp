/*
 * Runs one movie's playback and its pointer and keyboard input for buttons. The constructor builds
 * the play context over the movie and the script host and shows the first frame. tick runs the
 * sprites on the stage and in the levels, newest first, then the root timeline, and rechecks
 * buttons under a still mouse. The mouse and keyboard entry points track the hovered and pressed
 * buttons by serial and turn their changes into button events: condition actions, script event
 * methods, then the state shown. Most of them end with the script host's frameDone. Drag state and
 * the focus outline are weak handles, resolved each time they are used.
 */
#include "engine/core/Player.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Geometry.h"

namespace plavex::engine {

// A null script host is replaced by NoScriptHost, so scripts_ can be dereferenced everywhere. ctx_
// holds references to *movie_ and *scripts_, so those two members must be initialised before it,
// as their declaration order ensures.
Player::Player(std::shared_ptr<const MovieData> movie, std::shared_ptr<ScriptHost> scripts, SoundSink* sounds)
    : movie_(std::move(movie)),
      scripts_(scripts ? std::move(scripts) : std::make_shared<NoScriptHost>()),
      ctx_{*movie_, *scripts_},
      root_(movie_->root(), true) {
  // The sink is set before framesArrived so that it hears the first frame.
  ctx_.sounds = sounds;
  framesArrived();
}

void Player::framesArrived() {
  // Acts only while the root's current frame is negative, so once a frame has been entered, later
  // calls do nothing. The null enterFrame and the frameDone around it are the same pairing tick
  // uses for the root.
  if (root_.currentFrame() < 0) {
    ctx_.scripts.enterFrame(nullptr);
    root_.enterFirstFrame(ctx_);
    ctx_.scripts.frameDone();
  }
}

namespace {
// Depth-first and pre-order: each sprite comes before its children. Buttons are not listed
// themselves, but sprites inside them are. A leaving object is skipped together with everything it
// holds. Recursion stops past kMaxNesting.
void collectSprites(DisplayList& list, std::vector<std::pair<std::uint64_t, WeakObjectHandle>>& out, int depth) {
  if (depth > kMaxNesting) return;
  for (auto& [d, object] : list.objects()) {
    if (object.leaving) continue;  // off the stage, waiting only for its unload handlers
    if (object.sprite) {
      out.emplace_back(object.serial, object.handle);
      collectSprites(object.sprite->displayList(), out, depth + 1);
    }
    if (object.button) collectSprites(object.button->children, out, depth + 1);
  }
}
}  // namespace

std::vector<WeakObjectHandle> Player::executionOrder() {
  std::vector<std::pair<std::uint64_t, WeakObjectHandle>> sprites;
  collectSprites(root_.displayList(), sprites, 0);
  collectSprites(levels_, sprites, 0);
  // Serials come from ctx_.nextSerial++, so a larger serial means a later instance. For example,
  // serials 3, 7 and 5 run as 7, 5, 3. The root is not in the list; tick advances it after all of
  // these.
  std::sort(sprites.begin(), sprites.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<WeakObjectHandle> out;
  out.reserve(sprites.size());
  for (auto& [serial, handle] : sprites) out.push_back(std::move(handle));
  return out;
}

void Player::tick() {
  ++ctx_.tick;
  // createdThisTick counts again from zero for each tick.
  ctx_.createdThisTick = 0;
  ctx_.scripts.beginTick();
  // Every sprite gets its enterFrame event and then its next frame, the newest first;
  // instances made on the way show their first frame at once and wait for the next tick.
  for (const auto& handle : executionOrder()) {
    DisplayObject* object = resolve(handle);
    // A handle whose object is gone is skipped, as is a non-sprite. So is an instance whose
    // createdTick is this tick: it already showed its first frame when made.
    if (!object || !object->sprite || object->createdTick == ctx_.tick) continue;
    ctx_.scripts.enterFrame(object);
    object = resolve(handle);  // the event may have removed it
    // Sprites advance with true where the root passes loop_, so only the root follows the loop
    // setting.
    if (object && object->sprite) object->sprite->advance(ctx_, true);
  }
  // A null target stands for the root timeline's own enterFrame.
  ctx_.scripts.enterFrame(nullptr);
  root_.advance(ctx_, loop_);
  ctx_.scripts.frameDone();
  // The scene moved under a still mouse: buttons follow.
  if (haveMouse_ && !keyboardHover_) {
    updateButtons(mouseX_, mouseY_);
    // A second frameDone lets the host finish whatever the button events started.
    ctx_.scripts.frameDone();
  }
  // Runs last, so the places of the hovered and pressed buttons reflect the new frame.
  rememberTrackedPlaces();
}

void Player::gotoFrame(int frame) { root_.gotoFrame(frame, ctx_); }

void Player::dropLeavingObjects() {
  // The counter works as a flag. Zero skips walking both lists, and it is cleared before dropping.
  if (ctx_.leavingObjects == 0) return;
  ctx_.leavingObjects = 0;
  dropLeaving(root_.displayList(), ctx_);
  dropLeaving(levels_, ctx_);
}

bool Player::needsTicks() const {
  // A negative current frame means the first frame has not been shown yet, so ticks are still
  // needed to wait for it.
  if (root_.animates(loop_, movie_->complete()) || root_.currentFrame() < 0) return true;
  for (const auto& [number, level] : levels_.objects())
    if (objectAnimates(level)) return true;
  return false;
}

// ---- loaded movies -----------------------------------------------------------

void Player::loadIntoClip(DisplayObject& clip, std::shared_ptr<const MovieData> movie) {
  // A null movie leaves the clip as it is.
  if (!movie) return;
  if (clip.sprite) {
    // The old children hear their removal, and the sound sink hears of the old timeline, before
    // the assignment below destroys it.
    for (auto& [depth, child] : clip.sprite->displayList().objects()) announceRemoval(child, ctx_);
    if (ctx_.sounds) ctx_.sounds->timelineRemoved(*clip.sprite);
  }
  auto timeline = std::make_unique<Timeline>(movie->root(), false);
  // Owner and movie are set before enterFirstFrame, so the first frame already runs with the new
  // dictionary.
  timeline->setOwner(clip.handle);
  timeline->setMovie(std::move(movie));
  clip.sprite = std::move(timeline);
  // A clip that held a button becomes a plain sprite.
  clip.button.reset();
  // Marked as made this tick, so tick skips it until the next one.
  clip.createdTick = ctx_.tick;
  clip.sprite->enterFirstFrame(ctx_);
  ctx_.changed();
}

// Numbers below 1 give null; the root is not kept in levels_.
DisplayObject* Player::level(int number) { return number >= 1 ? levels_.at(number) : nullptr; }

DisplayObject* Player::loadLevel(int number, std::shared_ptr<const MovieData> movie) {
  if (number < 1 || !movie) return nullptr;
  // Any level already at that number is removed first, so the emplace below makes a fresh entry.
  unloadLevel(number);
  DisplayObject object;
  object.depth = number;
  object.createdTick = ctx_.tick;
  // A fresh serial puts the level among the newest in executionOrder.
  object.serial = ctx_.nextSerial++;
  auto [it, inserted] = levels_.objects().emplace(number, std::move(object));
  loadIntoClip(it->second, std::move(movie));
  return &it->second;
}

void Player::unloadLevel(int number) {
  DisplayObject* existing = level(number);
  if (!existing) return;
  // The level's handlers hear the removal before the object leaves the list.
  announceRemoval(*existing, ctx_);
  levels_.remove(number);
  ctx_.changed();
}

bool Player::isLevel(const DisplayObject& object) const {
  // Compares addresses, so an object at depth 1 of some other list is not taken for _level1.
  const DisplayObject* there = levels_.at(object.depth);
  return there == &object;
}

const MovieData& Player::movieOf(const DisplayObject& object) const {
  // movieOf and placingMovieOf call each other up the parent chain until a sprite or button
  // carries its own movie; with no parent left, the root movie is used.
  if (object.sprite && object.sprite->movie()) return *object.sprite->movie();
  if (object.button && object.button->movie) return *object.button->movie;
  return placingMovieOf(object);
}

const MovieData& Player::placingMovieOf(const DisplayObject& object) const {
  const DisplayObject* parent = resolve(object.parent);
  return parent ? movieOf(*parent) : *movie_;
}

// ---- buttons -----------------------------------------------------------------

namespace {

// DefineButton2 conditions for the pressed button leaving and coming back.
constexpr std::uint16_t kIdleToOverUp = 0x0001, kOverUpToIdle = 0x0002, kOverUpToOverDown = 0x0004,
                        kOverDownToOverUp = 0x0008, kOverDownToOutDown = 0x0010, kOutDownToOverDown = 0x0020,
                        kOutDownToIdle = 0x0040, kIdleToOverDown = 0x0080, kOverDownToIdle = 0x0100;

DisplayObject* findBySerial(DisplayList& list, std::uint64_t serial) {
  // Serial 0 stands for no object throughout this file: hovered_, pressed_ and replacements all
  // use it.
  if (serial == 0) return nullptr;
  for (auto& [depth, object] : list.objects()) {
    if (object.serial == serial) return &object;
    if (object.sprite)
      if (auto* found = findBySerial(object.sprite->displayList(), serial)) return found;
    if (object.button)
      if (auto* found = findBySerial(object.button->children, serial)) return found;
  }
  return nullptr;
}

}  // namespace

// Walks the list topmost first (highest depth). Invisible objects, mask layers (clipDepth above 0)
// and objects without a character are skipped. The first hit that also lies inside its mask layers
// decides.
bool Player::hitsContent(DisplayList& list, const Affine& parent, double x, double y, int depth) {
  if (!hitTester_ || depth > kMaxNesting) return false;
  // An object under clip layers is there only where every one of them is.
  auto insideClipLayers = [&](int objectDepth) {
    for (auto& [layerDepth, layer] : list.objects()) {
      if (layerDepth >= objectDepth) break;
      if (layer.placement.clipDepth >= objectDepth && layer.placement.character &&
          !objectHit(layer, parent * Affine::from(layer.placement.matrix), x, y))
        return false;
    }
    return true;
  };
  for (auto it = list.objects().rbegin(); it != list.objects().rend(); ++it) {
    DisplayObject& object = it->second;
    if (!object.placement.visible || object.placement.clipDepth > 0 || !object.placement.character) continue;
    Affine world = parent * Affine::from(object.placement.matrix);
    bool hit = false;
    if (object.sprite) {
      hit = drawingHit(*object.sprite, world, x, y) || hitsContent(object.sprite->displayList(), world, x, y, depth + 1);
    } else if (object.button) {
      hit = buttonHit(object, world, x, y);
    } else if (auto inverse = world.inverted()) {
      double lx = 0, ly = 0;
      inverse->map(x, y, lx, ly);
      hit = hitTester_(*object.placement.character, lx, ly, object.placement.ratio);
    }
    if (hit && insideClipLayers(it->first)) return true;
  }
  return false;
}

bool Player::drawingHit(const Timeline& timeline, const Affine& world, double x, double y) {
  // Drawn shapes have no morph ratio, so 0 is passed.
  auto drawn = timeline.drawing().shape();
  if (!drawn || !hitTester_) return false;
  auto inverse = world.inverted();
  if (!inverse) return false;
  double lx = 0, ly = 0;
  inverse->map(x, y, lx, ly);
  return hitTester_(*drawn, lx, ly, 0);
}

bool Player::objectHit(DisplayObject& object, const Affine& world, double x, double y) {
  // Starts a fresh nesting count at 0, since callers pass an object's full world matrix.
  if (object.sprite)
    return drawingHit(*object.sprite, world, x, y) || hitsContent(object.sprite->displayList(), world, x, y, 0);
  if (object.button) return buttonHit(object, world, x, y);
  if (!hitTester_ || !object.placement.character) return false;
  auto inverse = world.inverted();
  if (!inverse) return false;
  double lx = 0, ly = 0;
  inverse->map(x, y, lx, ly);
  return hitTester_(*object.placement.character, lx, ly, object.placement.ratio);
}

bool Player::buttonHit(DisplayObject& object, const Affine& world, double x, double y) {
  if (!hitTester_) return false;
  // The character must hold a DefineButton; std::get throws otherwise. Each hit record is placed
  // by its own matrix after the button's world matrix, and any one record hit is enough.
  const auto& definition = std::get<swf::DefineButton>(object.placement.character->body);
  for (const auto* record : hitRecords(definition)) {
    auto character = movie_->character(record->characterId);
    if (!character) continue;
    auto inverse = (world * Affine::from(record->matrix)).inverted();
    if (!inverse) continue;
    double lx = 0, ly = 0;
    inverse->map(x, y, lx, ly);
    if (hitTester_(*character, lx, ly, 0)) return true;
  }
  return false;
}

// Skipping `excluded` also skips all it holds, because its children are only reached through it.
bool Player::clipUnder(DisplayList& list, DisplayObject* owner, const Affine& parent, const DisplayObject& excluded,
                       double x, double y, int depth, DisplayObject*& clip) {
  if (!hitTester_ || depth > kMaxNesting) return false;
  for (auto it = list.objects().rbegin(); it != list.objects().rend(); ++it) {
    DisplayObject& object = it->second;
    if (&object == &excluded) continue;
    if (!object.placement.visible || object.placement.clipDepth > 0 || !object.placement.character) continue;
    const Affine world = parent * Affine::from(object.placement.matrix);
    if (object.sprite) {
      // A clip's children lie over its drawing.
      if (clipUnder(object.sprite->displayList(), &object, world, excluded, x, y, depth + 1, clip)) return true;
      if (drawingHit(*object.sprite, world, x, y)) {
        clip = &object;
        return true;
      }
      continue;
    }
    // A shape or button hit counts toward the list's owner, which is null at the root.
    if (objectHit(object, world, x, y)) {
      clip = owner;
      return true;
    }
  }
  return false;
}

DisplayObject* Player::dropTarget(DisplayObject& object) {
  // For an object not being dragged, this gives the target stored when its drag ended.
  if (dragged() != &object) return resolve(object.dropTarget);
  DisplayObject* clip = nullptr;
  clipUnder(root_.displayList(), nullptr, Affine{}, object, mouseX_, mouseY_, 0, clip);
  return clip;
}

void Player::stopDrag() {
  if (DisplayObject* object = dragged()) {
    DisplayObject* target = dropTarget(*object);
    // Stored as a weak handle, so a target removed later resolves to null.
    object->dropTarget = target ? WeakObjectHandle(target->handle) : WeakObjectHandle();
  }
  drag_.reset();
}

DisplayObject* Player::findButton(DisplayList& list, const Affine& parent, double x, double y, int depth) {
  if (depth > kMaxNesting) return nullptr;
  // Topmost first.
  for (auto it = list.objects().rbegin(); it != list.objects().rend(); ++it) {
    DisplayObject& object = it->second;
    // Mask layers and invisible objects never take the pointer; neither does anything inside them.
    if (!object.placement.visible || object.placement.clipDepth > 0) continue;
    // A clip masked by a script takes the pointer only where its mask is.
    if (DisplayObject* mask = resolve(object.scriptMask); mask && mask != &object &&
                                                          !objectHit(*mask, worldMatrixOf(*mask), x, y))
      continue;
    Affine world = parent * Affine::from(object.placement.matrix);
    if (object.sprite) {
      // Disabled ones still stand under the pointer; they only hear nothing.
      if (scripts_->actsAsButton(object)) {
        if (drawingHit(*object.sprite, world, x, y) || hitsContent(object.sprite->displayList(), world, x, y, depth + 1))
          return &object;
        continue;
      }
      if (auto* found = findButton(object.sprite->displayList(), world, x, y, depth + 1)) return found;
    }
    if (!object.button) continue;
    // A button shown inside a button takes the pointer first.
    if (auto* inner = findButton(object.button->children, world, x, y, depth + 1)) return inner;
    if (buttonHit(object, world, x, y)) return &object;
  }
  return nullptr;
}

void Player::setButtonState(DisplayObject& button, ButtonState state) {
  // Setting the state already shown does nothing. The character must hold a DefineButton.
  if (!button.button || button.button->state == state) return;
  const auto& definition = std::get<swf::DefineButton>(button.placement.character->body);
  showButtonState(*button.button, definition, state, ctx_);
}

void Player::runButtonConditions(DisplayObject& button, std::uint16_t bits) {
  if (!button.button || !button.placement.character) return;
  const auto& definition = std::get<swf::DefineButton>(button.placement.character->body);
  // Before version 2 a button has one action list, run only when the release bit is among `bits`.
  if (definition.version < 2) {
    // DefineButton's one action list runs on release.
    if ((bits & kOverDownToOverUp) && !definition.actions.empty()) scripts_->runButtonActions(button, definition.actions);
    return;
  }
  // Every condition record that shares any bit with `bits` runs, in record order. For example,
  // bits 0x0008 run a record with conditions 0x000C.
  for (const auto& ca : definition.condActions)
    if (ca.conditions & bits) scripts_->runButtonActions(button, ca.actions);
}

bool Player::tracksAsMenu(const DisplayObject& target) {
  // The script host's answer, when it gives one, wins over the button's trackAsMenu flag. A clip
  // without a button definition counts as no menu.
  if (auto scripted = scripts_->tracksAsMenu(target)) return *scripted;
  const auto* definition = target.button && target.placement.character
                               ? std::get_if<swf::DefineButton>(&target.placement.character->body)
                               : nullptr;
  return definition && definition->trackAsMenu;
}

void Player::buttonEvent(DisplayObject& target, PointerEvent event) {
  // A disabled target hears nothing at all: no actions, no event methods, no state change.
  if (!target.enabled || !scripts_->pointerEnabled(target)) return;
  const bool menu = tracksAsMenu(target);
  struct Step {
    std::uint16_t conditions;
    ButtonState shown;
  };
  Step step{0, ButtonState::Up};
  switch (event) {
    case PointerEvent::RollOver: step = {kIdleToOverUp, ButtonState::Over}; break;
    case PointerEvent::RollOut: step = {kOverUpToIdle, ButtonState::Up}; break;
    case PointerEvent::Press: step = {kOverUpToOverDown, ButtonState::Down}; break;
    case PointerEvent::Release: step = {kOverDownToOverUp, ButtonState::Over}; break;
    case PointerEvent::ReleaseOutside: step = {kOutDownToIdle, ButtonState::Up}; break;
    // A menu item forgets the press when the pointer leaves; a push button shows "over" until it comes back.
    case PointerEvent::DragOver:
      step = {static_cast<std::uint16_t>(menu ? kIdleToOverDown : kOutDownToOverDown), ButtonState::Down};
      break;
    case PointerEvent::DragOut:
      // For example, DragOut on a menu item runs kOverDownToIdle and shows Up, while on a push
      // button it runs kOverDownToOutDown and shows Over.
      step = menu ? Step{kOverDownToIdle, ButtonState::Up} : Step{kOverDownToOutDown, ButtonState::Over};
      break;
  }
  // The button's own actions go before its event methods.
  runButtonConditions(target, step.conditions);
  scripts_->pointerEvent(target, event);
  setButtonState(target, step.shown);
}

DisplayObject* Player::buttonUnder(double x, double y) { return findButton(root_.displayList(), Affine{}, x, y, 0); }

std::optional<Player::TrackedPlace> Player::placeOf(std::uint64_t serial) {
  DisplayObject* object = findBySerial(root_.displayList(), serial);
  if (!object) return std::nullopt;
  TrackedPlace place;
  // The root's children have no parent that resolves, so their place is marked as the root list.
  place.inRoot = resolve(object->parent) == nullptr;
  place.parent = object->parent;
  place.depth = object->depth;
  place.character = object->placement.character;
  return place;
}

std::uint64_t Player::replacementAt(const std::optional<TrackedPlace>& place) {
  if (!place) return 0;
  DisplayList* list = nullptr;
  if (place->inRoot) {
    list = &root_.displayList();
  } else if (DisplayObject* parent = resolve(place->parent)) {
    list = parent->sprite ? &parent->sprite->displayList() : parent->button ? &parent->button->children : nullptr;
  }
  DisplayObject* there = list ? list->at(place->depth) : nullptr;
  // A replacement must hold the same Character object at the same depth of the same list; anything
  // else gives 0.
  return there && there->placement.character == place->character ? there->serial : 0;
}

void Player::rememberTrackedPlaces() {
  // A place is updated only while its serial is still found, so the place outlives the object for
  // adoptReplacements.
  if (auto place = placeOf(hovered_)) hoveredPlace_ = std::move(place);
  if (auto place = placeOf(pressed_)) pressedPlace_ = std::move(place);
}

void Player::adoptReplacements() {
  auto adopt = [&](std::uint64_t& serial, const std::optional<TrackedPlace>& place) {
    // A tracked serial still on the stage is kept. A lost one takes the serial of its replacement
    // when there is one, and otherwise stays unchanged.
    if (serial == 0 || findBySerial(root_.displayList(), serial)) return;
    if (std::uint64_t replacement = replacementAt(place)) serial = replacement;
  };
  adopt(hovered_, hoveredPlace_);
  adopt(pressed_, pressedPlace_);
}

void Player::updateButtons(double x, double y) {
  adoptReplacements();
  DisplayObject* under = buttonUnder(x, y);
  // A disabled button is not picked up; one hovered before it was disabled keeps the hover
  // (it hears no roll-out, nor a roll-over when enabled again).
  if (under && under->serial != hovered_ && (!under->enabled || !scripts_->pointerEnabled(*under))) under = nullptr;
  const std::uint64_t underSerial = under ? under->serial : 0;
  if (!mouseIsDown_) {
    // Pointer up: one roll-out for the old button and one roll-over for the new one, only when the
    // button under the pointer changes.
    if (underSerial == hovered_) return;
    if (DisplayObject* old = findBySerial(root_.displayList(), hovered_)) buttonEvent(*old, PointerEvent::RollOut);
    hovered_ = underSerial;
    if (DisplayObject* now = findBySerial(root_.displayList(), underSerial)) buttonEvent(*now, PointerEvent::RollOver);
    return;
  }
  if (pressed_ != 0) {
    // The pressed object follows the pointer leaving and coming back; others wait for the release.
    const bool over = underSerial == pressed_;
    // Events fire only when over-ness flips. A press, then leaving, then returning gives DragOut
    // then DragOver, once each.
    if (over == pressedOver_) return;
    pressedOver_ = over;
    if (DisplayObject* pressed = findBySerial(root_.displayList(), pressed_))
      buttonEvent(*pressed, over ? PointerEvent::DragOver : PointerEvent::DragOut);
    if (over) hovered_ = pressed_;
    return;
  }
  // Pressed outside any button: only menu items react to the pointer passing over them.
  if (underSerial == hovered_) return;
  // Non-menu buttons passed over during such a drag change hovered_ but hear nothing.
  if (DisplayObject* old = findBySerial(root_.displayList(), hovered_))
    if (tracksAsMenu(*old)) buttonEvent(*old, PointerEvent::DragOut);
  hovered_ = underSerial;
  if (DisplayObject* now = findBySerial(root_.displayList(), underSerial))
    if (tracksAsMenu(*now)) buttonEvent(*now, PointerEvent::DragOver);
}

namespace {

// From an object's parent's coordinates to the stage's.
Affine parentWorld(const DisplayObject& object) {
  Affine m;
  int guard = 0;
  // Multiplies the ancestors' matrices outward, at most 2*kMaxNesting+1 of them, so a cycle of
  // parents cannot loop forever.
  for (DisplayObject* o = resolve(object.parent); o && guard <= kMaxNesting * 2; o = resolve(o->parent), ++guard)
    m = Affine::from(o->placement.matrix) * m;
  return m;
}

}  // namespace

void Player::startDrag(DisplayObject& object, bool lockCenter, std::optional<Box> bounds) {
  // Any drag in progress ends first, which also records its drop target.
  stopDrag();  // one object at a time: the one dragged before is dropped where it is
  Drag drag;
  drag.object = object.handle;
  drag.lockCenter = lockCenter;
  drag.bounds = bounds;
  if (!lockCenter) {
    double px = 0, py = 0;
    if (auto inverse = parentWorld(object).inverted()) inverse->map(mouseX_, mouseY_, px, py);
    // The offset is the origin minus the pointer, in parent coordinates. For example, origin x 100
    // with the pointer at 40 gives 60; with the pointer later at 50, the origin goes to 110. With
    // lockCenter the offset stays 0. A parent matrix with no inverse leaves px and py at 0.
    drag.offsetX = object.placement.matrix.translateX - px;
    drag.offsetY = object.placement.matrix.translateY - py;
  }
  drag_ = drag;
  followPointer();
}

void Player::followPointer() {
  DisplayObject* object = dragged();
  if (!object) return;
  auto inverse = parentWorld(*object).inverted();
  if (!inverse) return;
  double x = 0, y = 0;
  inverse->map(mouseX_, mouseY_, x, y);
  x += drag_->offsetX;
  y += drag_->offsetY;
  if (const auto& b = drag_->bounds) {
    // min and max let a box given with its corners swapped still clamp.
    x = std::clamp(x, std::min(b->xMin, b->xMax), std::max(b->xMin, b->xMax));
    y = std::clamp(y, std::min(b->yMin, b->yMax), std::max(b->yMin, b->yMax));
  }
  // Rounds to whole twips and clamps into the int32 range before the cast.
  auto toTwips = [](double v) { return static_cast<std::int32_t>(std::clamp(std::round(v), -2147483647.0, 2147483647.0)); };
  swf::Matrix& m = object->placement.matrix;
  // Marked as script-transformed even when the position does not change; the revision is bumped
  // only on a real move.
  object->transformedByScript = true;
  if (m.translateX == toTwips(x) && m.translateY == toTwips(y)) return;
  m.translateX = toTwips(x);
  m.translateY = toTwips(y);
  ctx_.changed();
}

bool Player::mouseMove(double x, double y) {
  // Each entry point compares the revision before and after to report whether the display changed.
  std::uint64_t before = ctx_.revision;
  // Worked out before the position is overwritten. The first event always counts as a move.
  const bool moved = !haveMouse_ || x != mouseX_ || y != mouseY_;
  haveMouse_ = true;
  mouseX_ = x;
  mouseY_ = y;
  followPointer();
  scripts_->mouseEvent(MouseEventKind::Move);
  // A button Tab reached keeps its hover until the pointer really moves.
  if (moved) keyboardHover_ = false;
  // Without a move a Tab hover is kept, and buttons are not rechecked.
  if (!keyboardHover_) updateButtons(x, y);
  rememberTrackedPlaces();
  scripts_->frameDone();
  return ctx_.revision != before;
}

bool Player::mouseDown(double x, double y) {
  std::uint64_t before = ctx_.revision;
  mouseX_ = x;
  mouseY_ = y;
  haveMouse_ = true;
  // The pointer may have come without a move.
  keyboardHover_ = false;
  // Runs before mouseIsDown_ is set, so the button under the pointer first gets a plain roll-over.
  updateButtons(x, y);
  mouseIsDown_ = true;
  scripts_->mouseEvent(MouseEventKind::Down);
  DisplayObject* under = buttonUnder(x, y);
  scripts_->pointerDown(under);
  // The pointerDown handlers may have removed the button, so it is looked up again by serial.
  under = under ? findBySerial(root_.displayList(), under->serial) : nullptr;
  if (under && (!under->enabled || !scripts_->pointerEnabled(*under))) under = nullptr;
  pressed_ = under ? under->serial : 0;
  pressedOver_ = under != nullptr;
  if (under) {
    hovered_ = pressed_;
    buttonEvent(*under, PointerEvent::Press);
  }
  rememberTrackedPlaces();
  scripts_->frameDone();
  return ctx_.revision != before;
}

bool Player::mouseUp(double x, double y) {
  std::uint64_t before = ctx_.revision;
  mouseX_ = x;
  mouseY_ = y;
  // Runs while still down, so the last DragOver or DragOut comes before the release.
  updateButtons(x, y);
  mouseIsDown_ = false;
  scripts_->mouseEvent(MouseEventKind::Up);
  if (DisplayObject* pressed = findBySerial(root_.displayList(), pressed_)) {
    if (pressedOver_) {
      buttonEvent(*pressed, PointerEvent::Release);
    } else {
      buttonEvent(*pressed, PointerEvent::ReleaseOutside);
      // Clearing hovered_ lets the second updateButtons give a roll-over to whatever is under the
      // pointer.
      hovered_ = 0;
    }
  } else if (DisplayObject* menu = findBySerial(root_.displayList(), hovered_); menu && tracksAsMenu(*menu)) {
    // A menu item the pointer was dragged onto takes the release.
    buttonEvent(*menu, PointerEvent::Release);
  }
  // The press ends whether or not a target was found.
  pressed_ = 0;
  pressedOver_ = false;
  // What is under the pointer now gets its roll-over.
  updateButtons(x, y);
  rememberTrackedPlaces();
  scripts_->frameDone();
  return ctx_.revision != before;
}

DisplayObject* Player::keyListeningButton(DisplayList& list, int buttonKey, int depth) {
  if (depth > kMaxNesting) return nullptr;
  // Shallow depths come first, and a sprite's content is searched before its later siblings. An
  // invisible object hides everything inside it. Button children are not searched.
  for (auto& [d, object] : list.objects()) {
    if (!object.placement.visible) continue;
    if (object.sprite)
      if (auto* found = keyListeningButton(object.sprite->displayList(), buttonKey, depth + 1)) return found;
    if (!object.button || !object.enabled || !object.placement.character) continue;
    const auto* definition = std::get_if<swf::DefineButton>(&object.placement.character->body);
    if (!definition || definition->version < 2) continue;
    for (const auto& ca : definition->condActions)
      if ((ca.conditions >> 9) == buttonKey) return &object;
  }
  return nullptr;
}

bool Player::buttonKeyPress(int buttonKey) {
  // A key of 0 would match every condition that has no key bits, so 0 and below are refused.
  if (buttonKey <= 0) return false;
  DisplayObject* button = keyListeningButton(root_.displayList(), buttonKey, 0);
  if (!button) return false;
  const auto& definition = std::get<swf::DefineButton>(button->placement.character->body);
  for (const auto& ca : definition.condActions)
    if ((ca.conditions >> 9) == buttonKey) scripts_->runButtonActions(*button, ca.actions);
  scripts_->frameDone();
  return true;
}

void Player::hoverByKeyboard(DisplayObject* target) {
  const std::uint64_t serial = target ? target->serial : 0;
  // Tab reaching the button the pointer is over takes it over: out and over again.
  if (mouseIsDown_ || (serial == hovered_ && (keyboardHover_ || serial == 0))) return;
  if (DisplayObject* old = findBySerial(root_.displayList(), hovered_)) buttonEvent(*old, PointerEvent::RollOut);
  hovered_ = serial;
  keyboardHover_ = serial != 0;
  if (DisplayObject* now = findBySerial(root_.displayList(), serial)) buttonEvent(*now, PointerEvent::RollOver);
  scripts_->frameDone();
}

void Player::pressByKeyboard(DisplayObject& target) {
  buttonEvent(target, PointerEvent::Press);
  // The press may have removed the target, so each later step looks it up again.
  if (DisplayObject* still = findBySerial(root_.displayList(), target.serial))
    buttonEvent(*still, PointerEvent::Release);
  // The keyboard leaves the button as the pointer sees it.
  if (DisplayObject* still = findBySerial(root_.displayList(), target.serial))
    setButtonState(*still, still->serial == hovered_ ? ButtonState::Over : ButtonState::Up);
  scripts_->frameDone();
}

void Player::setFocusHighlight(DisplayObject* target) {
  DisplayObject* old = focusHighlight();
  // Setting the same target twice does not bump the revision.
  if (old == target) return;
  focusHighlight_ = target ? WeakObjectHandle(target->handle) : WeakObjectHandle();
  ctx_.changed();
}

std::optional<Box> Player::focusHighlightBounds() const {
  const DisplayObject* target = focusHighlight();
  if (!target) return std::nullopt;
  Affine world;
  int guard = 0;
  // Unlike parentWorld, this includes the target's own matrix, so the box comes out in stage
  // coordinates.
  for (const DisplayObject* o = target; o && guard < kMaxNesting * 2; o = resolve(o->parent), ++guard)
    world = Affine::from(o->placement.matrix) * world;
  Box box = objectBounds(*target, world, *movie_);
  // Something that draws nothing has no outline.
  if (box.empty) return std::nullopt;
  return box;
}

}  // namespace plavex::engine
