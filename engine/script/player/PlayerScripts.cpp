/*
 * Connects the player core to the script machine. The core's hooks for frame, init and button
 * actions, object creation and removal, enter-frame, mouse and key events do not run scripts at
 * once. Each queues code, a method call or a class construction in queue_ by priority, and
 * runQueue() drains the queue from frameDone(), afterFrame() and pointerDown(). objects_ maps each
 * display object's handle to its StageObject, made on demand by objectFor() and erased by sweep()
 * once the clip is no longer alive. attach() must come before any hook does anything, since each
 * hook returns while player_ is null.
 */
#include "engine/script/player/PlayerScripts.h"

#include <cmath>

#include "engine/core/Timeline.h"
#include "engine/script/player/BitmapDataClass.h"
#include "engine/script/player/ClipObject.h"
#include "engine/script/player/LoadManager.h"
#include "engine/script/player/ScriptClasses.h"
#include "engine/script/player/ScriptInput.h"

namespace plavex::script {

namespace {

// Actions one drain of the queue runs at most: events that keep queueing more (a clip
// attaching itself on load) end with the tick instead of hanging the player.
constexpr int kMaxQueuedPerDrain = 100000;

// The clip events that make a sprite act as a button in actsAsButton().
constexpr std::uint32_t kPointerFlags = clipevent::kPress | clipevent::kRelease | clipevent::kReleaseOutside |
                                        clipevent::kRollOver | clipevent::kRollOut | clipevent::kDragOver |
                                        clipevent::kDragOut;

// A pointer event's clip-event flag and the name of its script handler.
struct PointerInfo {
  std::uint32_t flag;
  const char* method;
};

PointerInfo pointerInfo(engine::PointerEvent e) {
  switch (e) {
    case engine::PointerEvent::RollOver: return {clipevent::kRollOver, "onRollOver"};
    case engine::PointerEvent::RollOut: return {clipevent::kRollOut, "onRollOut"};
    case engine::PointerEvent::Press: return {clipevent::kPress, "onPress"};
    case engine::PointerEvent::Release: return {clipevent::kRelease, "onRelease"};
    case engine::PointerEvent::ReleaseOutside: return {clipevent::kReleaseOutside, "onReleaseOutside"};
    case engine::PointerEvent::DragOver: return {clipevent::kDragOver, "onDragOver"};
    case engine::PointerEvent::DragOut: return {clipevent::kDragOut, "onDragOut"};
  }
  // An unknown event gives flag 0, which matches no clip action.
  return {0, ""};
}

// A sprite with one empty frame.
std::shared_ptr<const engine::Character> makeEmptySprite() {
  auto c = std::make_shared<engine::Character>();
  engine::SpriteDefinition sprite;
  sprite.timeline.frames.emplace_back();
  sprite.timeline.declaredFrameCount = 1;
  c->body = std::move(sprite);
  return c;
}

}  // namespace

// Installers kept with their classes; the constructor calls them in a fixed order.
void installMovieClipMethods(PlayerScripts& scripts);
void installDrawingMethods(PlayerScripts& scripts);
void installTextFields(PlayerScripts& scripts);
void installSoundObject(PlayerScripts& scripts);
void installNetClasses(PlayerScripts& scripts);
void installLoadClasses(PlayerScripts& scripts);
void syncBoundTextFields(PlayerScripts& scripts);
void installTransformClasses(PlayerScripts& scripts);
void installClipEffects(PlayerScripts& scripts);
void installFilterClasses(PlayerScripts& scripts);

PlayerScripts::PlayerScripts(int swfVersion, TraceOutput trace, ScriptLimits limits)
    : trace_(std::move(trace)), vm_(std::make_unique<Vm>(swfVersion, this, limits)), emptySprite_(makeEmptySprite()) {
  installMovieClipMethods(*this);
  installDrawingMethods(*this);
  installTextFields(*this);
  installSoundObject(*this);
  installNetClasses(*this);
  // input_ is made before loads_, and loads_ before installLoadClasses().
  input_ = ScriptInput::install(*this);
  loads_ = std::make_unique<LoadManager>(*this);
  installLoadClasses(*this);
  installBitmapData(*this);
  installTransformClasses(*this);
  installClipEffects(*this);
  installFilterClasses(*this);
  // The stand-in names come last: they fill in only what no real class defined.
  installSystemClasses(*this);
  installContextMenu(*vm_);
  installLocalConnection(*this);
  installStyleSheet(*this);
  installTextSnapshot(*this);
  installFileReference(*this);
  installGlobalPackages(*this);
}

PlayerScripts::~PlayerScripts() {
  // The machine goes first (it is declared last); it must not see the stage objects go.
  vm_.reset();
}

// The root clip has a null handle; level(0) and rootOf() return it.
void PlayerScripts::attach(engine::Player& player) {
  player_ = &player;
  root_ = std::make_unique<ClipObject>(*this, nullptr);
}

ClipObject* PlayerScripts::rootClip() { return root_.get(); }

StageObject* PlayerScripts::root() { return root_.get(); }

StageObject* PlayerScripts::level(int n) {
  if (n == 0) return root_.get();
  // Levels other than 0 are looked up in the player and given their script object through
  // objectFor().
  engine::DisplayObject* level = player_ ? player_->level(n) : nullptr;
  return level ? objectFor(*level) : nullptr;
}

// The walk is capped at 256 steps. A non-level clip whose movie is not the one that placed it
// stops the walk when its script object's _lockroot is true. A null start gives the root clip.
StageObject* PlayerScripts::rootOf(StageObject* from) {
  // Up to the level; a loaded movie whose root is locked stops the walk.
  StageObject* top = from;
  for (int guard = 0; top && guard < 256; ++guard) {
    auto* clip = dynamic_cast<ClipObject*>(top);
    engine::DisplayObject* o = clip ? clip->object() : nullptr;
    if (o && o->sprite && o->sprite->movie() && player_ && !player_->isLevel(*o) &&
        o->sprite->movie().get() != &player_->placingMovieOf(*o)) {
      Object* self = vm_->scriptObject(top);
      if (self && vm_->toBool(vm_->getMember(Value(self), "_lockroot"))) return top;
    }
    StageObject* up = top->parent();
    if (!up) break;
    top = up;
  }
  return top ? top : root_.get();
}

void PlayerScripts::load(const LoadCall& call) {
  std::optional<LoadTarget> target = call.target ? loads_->targetOf(call.target) : std::nullopt;
  // A level is used only when no target was given or the target did not resolve.
  if (!target && call.level >= 0) target = LoadTarget{{}, call.level};
  if (!target) return;
  // An empty URL with no variables to load unloads the target instead.
  if (call.url.empty() && !call.variables) {
    loads_->unload(*target);
    return;
  }
  engine::FetchRequest request;
  std::string url = call.url;
  // Method 0 sends nothing, method 2 posts the caller's variables as the body, and any other value
  // appends them to the query. For example, "a.txt?x=1" with "y=2" becomes "a.txt?x=1&y=2".
  if (call.method != 0) {
    std::string vars = loads_->variablesOf(call.from);
    if (call.method == 2) {
      request.method = "POST";
      request.body = std::move(vars);
    } else if (!vars.empty()) {
      url += (url.find('?') == std::string::npos ? "?" : "&") + vars;
    }
  }
  if (call.variables) loads_->loadVariables(*target, url, call.from, std::move(request));
  else loads_->loadMovie(*target, url, call.from, std::move(request));
}

void PlayerScripts::setFetcher(engine::Fetcher fetcher) { loads_->setFetcher(std::move(fetcher)); }

// Removes every own name of the clip's script object except _lockroot and gives it the MovieClip
// prototype again; a clip with no script object is left alone.
void PlayerScripts::clearScriptState(engine::DisplayObject& clip) {
  StageObject* stage = objectFor(clip);
  Object* self = stage ? vm_->scriptObject(stage) : nullptr;
  if (!self) return;
  // _lockroot belongs to the clip, not to the movie it holds: it outlives the load.
  for (const auto& [name, flags] : self->ownNames())
    if (!namesEqual(name, "_lockroot", vm_->caseSensitive())) self->removeOwn(name);
  if (Object* proto = vm_->protoOf("MovieClip")) self->setProto(proto);
}

// A placed clip hears its data clip event and onData; the root, which has no display object, hears
// onData alone.
void PlayerScripts::variablesLoaded(StageObject& target) {
  auto* clip = dynamic_cast<ClipObject*>(&target);
  if (!clip) return;
  if (engine::DisplayObject* o = clip->object()) queueClipEvent(*o, clipevent::kData, "onData");
  else if (clip->isRoot()) queueMethod(&target, "onData");
}

// The first factory to return an object wins, newest first. Sprites and buttons fall back to
// ClipObject. When nothing is made, nothing is cached, so the next call tries again.
StageObject* PlayerScripts::objectFor(const engine::ObjectHandle& handle) {
  if (!handle) return nullptr;
  auto it = objects_.find(handle.get());
  if (it != objects_.end()) return it->second.get();
  engine::DisplayObject* object = *handle;
  if (!object) return nullptr;
  std::unique_ptr<StageObject> made;
  for (auto f = factories_.rbegin(); f != factories_.rend() && !made; ++f) made = (*f)(*this, handle);
  if (!made && (object->sprite || object->button)) made = std::make_unique<ClipObject>(*this, handle);
  if (!made) return nullptr;
  StageObject* out = made.get();
  objects_.emplace(handle.get(), std::move(made));
  return out;
}

StageObject* PlayerScripts::objectForTimeline(const engine::Timeline& timeline) {
  // The player's main timeline belongs to the root clip; any other timeline goes through its
  // owner, and an owner that is gone gives null.
  if (player_ && &timeline == &player_->root()) return root_.get();
  auto owner = timeline.owner().lock();
  return owner ? objectFor(owner) : nullptr;
}

// ---- the queue ----

void PlayerScripts::queueCode(Priority p, StageObject* target, std::span<const std::uint8_t> code) {
  // The span is kept, not copied, so the caller's bytes must outlive the drain; queueClipEvent
  // keeps its own copy in owned for this reason.
  if (!target || code.empty()) return;
  Queued q;
  q.target = target;
  q.code = code;
  queue_[p].push_back(std::move(q));
}

// Method calls always go to the normal priority, whatever priority their event had.
void PlayerScripts::queueMethod(StageObject* target, std::string method, bool evenIfGone) {
  if (!target) return;
  Queued q;
  q.target = target;
  q.method = std::move(method);
  q.evenIfGone = evenIfGone;
  queue_[kNormal].push_back(std::move(q));
}

void PlayerScripts::queueClipEvent(engine::DisplayObject& object, std::uint32_t flags, const char* method, Priority p,
                                   bool evenIfGone) {
  StageObject* target = objectFor(object);
  if (!target) return;
  // Each matching record is queued on its own with a copied body. The method call, if any, is
  // queued after them.
  if (const auto& actions = object.placement.clipActions) {
    // The placing tag's summary of its events decides which ones the clip hears at all.
    flags &= actions->allEventFlags;
    for (const auto& record : actions->records) {
      if (!(record.eventFlags & flags) || record.actions.empty()) continue;
      Queued q;
      q.target = target;
      q.owned = std::make_shared<const swf::Bytes>(record.actions);
      q.code = *q.owned;
      q.evenIfGone = evenIfGone;
      queue_[p].push_back(std::move(q));
    }
  }
  if (method) queueMethod(target, method, evenIfGone);
}

void PlayerScripts::runOne(Queued& q) {
  auto* clip = dynamic_cast<ClipObject*>(q.target);
  // What was queued for a clip that has since left runs no more, but for its unload events.
  const bool gone = clip ? !clip->alive() || clip->leaving() : false;
  if (gone && !q.evenIfGone) return;
  Object* self = vm_->scriptObject(q.target);
  if (!self) return;
  if (!q.className.empty()) {
    // Object.registerClass: the instance becomes one of the class and its constructor runs.
    Value ctor = adoptRegisteredClass(*self, q.className);
    // Only a registered constructor is called; an unregistered name leaves the object as it was.
    if (!ctor.isUndefined()) vm_->call(ctor, Value(self), {});
    return;
  }
  if (!q.method.empty()) {
    Value fn = vm_->getMember(Value(self), q.method);
    // A member that is not a function is skipped without an error.
    if (Object* f = fn.object(); f && f->isFunction()) vm_->call(fn, Value(self), {});
    return;
  }
  // Any failure is stored by report() and does not stop the drain.
  report(vm_->run(q.code, self));
}

Value PlayerScripts::adoptRegisteredClass(Object& self, const std::string& className) {
  // Looks the class up in _global.__registeredClasses.
  Value registry = vm_->getMember(Value(vm_->global()), "__registeredClasses");
  Value ctor = registry.isObject() ? vm_->getMember(registry, className) : Value();
  Object* c = ctor.object();
  if (!c || !c->isFunction()) return Value();
  Value proto = vm_->getMember(ctor, "prototype");
  if (proto.isObject()) self.setProto(proto.object());
  // From version 6 on, the constructor goes under __constructor__, and before that under
  // constructor, hidden from enumeration in both cases.
  if (vm_->version() >= 6) self.setOwn("__constructor__", ctor, prop::kDontEnum);
  else self.setOwn("constructor", ctor, prop::kDontEnum);
  return ctor;
}

void PlayerScripts::constructNow(StageObject& target, const std::function<void(Object&)>& beforeConstructor) {
  Object* self = vm_->scriptObject(&target);
  if (!self) return;
  // The construction the creation queued is done here instead.
  std::string className;
  // Only the first pending construction for this target is taken, and it is taken out of the queue
  // so runQueue() does not construct it again.
  auto& pending = queue_[kConstruct];
  for (auto it = pending.begin(); it != pending.end(); ++it) {
    if (it->target == &target && !it->className.empty()) {
      className = std::move(it->className);
      pending.erase(it);
      break;
    }
  }
  Value ctor = className.empty() ? Value() : adoptRegisteredClass(*self, className);
  // The callback sees the object with its class's prototype already set but before the constructor
  // has run.
  if (beforeConstructor) beforeConstructor(*self);
  if (!ctor.isUndefined()) vm_->call(ctor, Value(self), {});
}

void PlayerScripts::runQueue() {
  // The guard keeps a script that leads back here from draining the queue inside itself.
  if (running_ || !player_) return;
  running_ = true;
  for (int budget = kMaxQueuedPerDrain; budget > 0; --budget) {
    int p = 0;
    while (p < kPriorities && queue_[p].empty()) ++p;
    if (p == kPriorities) break;
    Queued q = std::move(queue_[p].front());
    queue_[p].pop_front();
    runOne(q);
    if (quit_) break;
  }
  // Whatever the budget or a quit left behind is dropped, not carried to the next drain.
  for (auto& level : queue_) level.clear();
  running_ = false;
}

void PlayerScripts::sweep() {
  // Skipped during a drain, because queued entries hold raw StageObject pointers into objects_.
  if (running_) return;
  for (auto it = objects_.begin(); it != objects_.end();) {
    auto* clip = dynamic_cast<ClipObject*>(it->second.get());
    if (clip && !clip->alive()) {
      // The machine forgets the stage object before it is destroyed.
      vm_->forgetStageObject(it->second.get());
      it = objects_.erase(it);
    } else {
      ++it;
    }
  }
}

// ---- the core's hooks ----

namespace {
// Actions inside a movie made for the ActionScript 3 machine are not this machine's to run.
bool avm1Timeline(const engine::Timeline& timeline) {
  // A timeline with no movie counts as this machine's.
  return !timeline.movie() || !timeline.movie()->actionScript3();
}
}  // namespace

void PlayerScripts::runFrameActions(engine::Timeline& timeline, const swf::DoAction& actions) {
  if (!player_ || !avm1Timeline(timeline)) return;
  queueCode(kNormal, objectForTimeline(timeline), actions.actions);
}

// A movie may lengthen or shorten its scripts' time and nesting, within what keeps the
// player responsive and its stack safe: at most a minute and 1000 calls deep. A zero
// leaves that limit as it was.
void PlayerScripts::applyScriptLimits(const swf::ScriptLimits& limits) {
  constexpr int kMostRecursion = 1000;
  constexpr int kMostSeconds = 60;
  ScriptLimits now = vm_->limits();
  // Each limit is capped: a request for depth 5000 gives 1000, and 120 seconds gives 60.
  if (limits.maxRecursionDepth > 0) now.maxRecursion = std::min<int>(limits.maxRecursionDepth, kMostRecursion);
  if (limits.scriptTimeoutSeconds > 0)
    now.timeout = std::chrono::seconds(std::min<int>(limits.scriptTimeoutSeconds, kMostSeconds));
  vm_->setLimits(now);
}

void PlayerScripts::runInitActions(engine::Timeline& timeline, const swf::DoInitAction& actions) {
  const void* movie = timeline.movie() ? timeline.movie().get() : nullptr;
  // Runs once per movie and sprite id, even when several timelines carry the same init actions; a
  // null movie pointer forms its own key.
  if (!player_ || !avm1Timeline(timeline) || !initialised_.insert({movie, actions.spriteId}).second) return;
  queueCode(kInit, objectForTimeline(timeline), actions.actions);
}

void PlayerScripts::runButtonActions(engine::DisplayObject& button, const swf::Bytes& actions) {
  if (!player_) return;
  StageObject* self = objectFor(button);
  // Button actions run on the button's parent, or on the root when the button has no parent.
  StageObject* holder = self ? self->parent() : nullptr;
  if (!holder) holder = root_.get();
  queueCode(kNormal, holder, actions);
}

// Order of creation: Initialize actions at init priority; then the registered class's construction
// and the Construct actions at construct priority; then the Load actions with onLoad at normal
// priority.
void PlayerScripts::objectCreated(engine::DisplayObject& object) {
  if (!player_ || !object.sprite) {
    return;
  }
  queueClipEvent(object, clipevent::kInitialize, nullptr, kInit);
  if (std::string name = player_->placingMovieOf(object).exportName(object.characterId()); !name.empty()) {
    Queued q;
    q.target = objectFor(object);
    q.className = std::move(name);
    // The construction is queued only when the sprite's character is exported under a name;
    // constructNow() may take it out again.
    if (q.target) queue_[kConstruct].push_back(std::move(q));
  }
  queueClipEvent(object, clipevent::kConstruct, nullptr, kConstruct);
  queueClipEvent(object, clipevent::kLoad, "onLoad");
}

void PlayerScripts::objectRemoving(engine::DisplayObject& object) {
  if (!player_ || !object.sprite) return;
  // evenIfGone lets onUnload run although the clip is leaving.
  queueClipEvent(object, clipevent::kUnload, "onUnload", kNormal, true);
}

bool PlayerScripts::keepsUntilUnloaded(const engine::DisplayObject& object) {
  return player_ && hasUnloadHandler(object, 0);
}

// True when the clip's placing actions have a non-empty unload record, or when its existing script
// object has an onUnload function. Otherwise children of sprites and buttons are searched, down to
// kMaxNesting levels.
bool PlayerScripts::hasUnloadHandler(const engine::DisplayObject& object, int nesting) {
  if (nesting > engine::kMaxNesting) return false;
  if (object.sprite) {
    if (const auto& actions = object.placement.clipActions; actions && (actions->allEventFlags & clipevent::kUnload))
      for (const auto& record : actions->records)
        if ((record.eventFlags & clipevent::kUnload) && !record.actions.empty()) return true;
    if (auto it = objects_.find(object.handle.get()); it != objects_.end()) {
      Value fn = vm_->getMember(Value(vm_->scriptObject(it->second.get())), "onUnload");
      if (Object* f = fn.object(); f && f->isFunction()) return true;
    }
    for (const auto& [depth, child] : object.sprite->displayList().objects())
      if (hasUnloadHandler(child, nesting + 1)) return true;
  }
  if (object.button)
    for (const auto& [depth, child] : object.button->children.objects())
      if (hasUnloadHandler(child, nesting + 1)) return true;
  return false;
}

void PlayerScripts::enterFrame(engine::DisplayObject* sprite) {
  if (!player_) return;
  // A null sprite stands for the root. Its first call only sets onLoad up for frameDone(); later
  // calls queue onEnterFrame.
  if (!sprite) {
    if (!rootLoaded_) {
      // The root's onLoad waits for its first frame's actions, which may define it.
      rootLoaded_ = true;
      rootLoadPending_ = true;
    } else {
      queueMethod(root_.get(), "onEnterFrame");
    }
    return;
  }
  queueClipEvent(*sprite, clipevent::kEnterFrame, "onEnterFrame");
}

void PlayerScripts::mouseEvent(engine::MouseEventKind kind) {
  if (!player_) return;
  // Down and Up map to their own flags and handlers; any other kind is treated as a move.
  std::uint32_t flag = kind == engine::MouseEventKind::Down ? clipevent::kMouseDown
                       : kind == engine::MouseEventKind::Up ? clipevent::kMouseUp
                                                            : clipevent::kMouseMove;
  const char* method = kind == engine::MouseEventKind::Down ? "onMouseDown"
                       : kind == engine::MouseEventKind::Up ? "onMouseUp"
                                                            : "onMouseMove";
  // Pointer motion reaches the input handling before any handler is queued.
  if (kind == engine::MouseEventKind::Move) input_->pointerMoved();
  // Every object in execution order gets the clip event, and the root gets the method last.
  for (const auto& weak : player_->executionOrder())
    if (engine::DisplayObject* o = engine::resolve(weak)) queueClipEvent(*o, flag, method);
  queueMethod(root_.get(), method);
}

void PlayerScripts::pointerEvent(engine::DisplayObject& target, engine::PointerEvent event) {
  if (!player_) return;
  PointerInfo info = pointerInfo(event);
  queueClipEvent(target, info.flag, info.method);
}

bool PlayerScripts::actsAsButton(const engine::DisplayObject& sprite) {
  // The placing tag's pointer events are enough. Otherwise a pointer handler function on an
  // existing script object makes the sprite a button.
  if (sprite.placement.clipActions && (sprite.placement.clipActions->allEventFlags & kPointerFlags)) return true;
  auto it = objects_.find(sprite.handle.get());
  if (it == objects_.end()) return false;
  Object* self = vm_->scriptObject(it->second.get());
  for (const char* name : {"onPress", "onRelease", "onReleaseOutside", "onRollOver", "onRollOut", "onDragOver",
                           "onDragOut"}) {
    Value fn = vm_->getMember(Value(self), name);
    if (Object* f = fn.object(); f && f->isFunction()) return true;
  }
  return false;
}

std::optional<bool> PlayerScripts::tracksAsMenu(const engine::DisplayObject& target) {
  auto it = objects_.find(target.handle.get());
  // No script object, or an undefined trackAsMenu, leaves the choice to the core.
  if (it == objects_.end()) return std::nullopt;
  Value v = vm_->getMember(Value(vm_->scriptObject(it->second.get())), "trackAsMenu");
  if (v.isUndefined()) return std::nullopt;
  return vm_->toBool(v);
}

bool PlayerScripts::pointerEnabled(const engine::DisplayObject& target) {
  auto it = objects_.find(target.handle.get());
  // Objects with no script object, or with enabled undefined, take pointer events.
  if (it == objects_.end()) return true;
  Value v = vm_->getMember(Value(vm_->scriptObject(it->second.get())), "enabled");
  return v.isUndefined() || vm_->toBool(v);
}

void PlayerScripts::pointerDown(engine::DisplayObject* target) {
  if (!player_) return;
  runQueue();  // the mouse-down events go before the focus moves
  input_->pointerDown(target);
}

// Key up and key down go only to clip actions, never to a method.
void PlayerScripts::queueKeyEvent(bool down) {
  if (!player_) return;
  for (const auto& weak : player_->executionOrder())
    if (engine::DisplayObject* o = engine::resolve(weak)) queueClipEvent(*o, down ? clipevent::kKeyDown : clipevent::kKeyUp, nullptr);
}

bool PlayerScripts::queueKeyPress(int buttonKey) {
  if (!player_ || buttonKey <= 0) return false;
  bool any = false;
  for (const auto& weak : player_->executionOrder()) {
    engine::DisplayObject* o = engine::resolve(weak);
    StageObject* target = o ? objectFor(*o) : nullptr;
    if (!target || !o->placement.clipActions) continue;
    for (const auto& record : o->placement.clipActions->records) {
      // A record counts only when the key-press event survives the tag's summary of events and its
      // key code matches; a key code of 0 or less matches nothing.
      if (!(record.eventFlags & o->placement.clipActions->allEventFlags & clipevent::kKeyPress) ||
          record.keyCode != buttonKey || record.actions.empty())
        continue;
      Queued q;
      q.target = target;
      q.owned = std::make_shared<const swf::Bytes>(record.actions);
      q.code = *q.owned;
      queue_[kNormal].push_back(std::move(q));
      any = true;
    }
  }
  // Tells the caller whether any clip had actions for the key.
  return any;
}

void PlayerScripts::frameDone() {
  // The root's deferred onLoad joins the queue after the first frame's actions, which may have
  // defined it.
  if (rootLoadPending_ && !running_) {
    rootLoadPending_ = false;
    queueMethod(root_.get(), "onLoad");
  }
  runQueue();
  // Objects leave only when this call was not made from inside a drain.
  if (!running_ && player_) player_->dropLeavingObjects();
}

// What arrived since the end of the last frame (asked by input or by load handlers) takes
// its place before the frame's sprites move, so the frame's scripts already see it.
void PlayerScripts::beginTick() {
  if (!player_) return;
  // The machine's stack is cleared at the start of each tick.
  vm_->clearStack();
  loads_->deliver();
}

void PlayerScripts::afterFrame() {
  if (!player_) return;
  // The second drain runs what the timers queued.
  runQueue();
  vm_->runTimers();
  runQueue();
  for (auto& listener : frameListeners_) listener();
  // What arrived is heard at the end of the frame that asked for it, after its timers:
  // a handler's own timers count from that frame's time.
  loads_->deliver();
  syncBoundTextFields(*this);
  player_->dropLeavingObjects();
  sweep();
  // A full collection runs only once the machine holds more than 50000 objects.
  if (vm_->objectCount() > 50000) vm_->collectGarbage();
}

void PlayerScripts::report(const RunResult& r) {
  // Only the last failure's message is kept, and a later success does not clear it.
  if (!r.ok()) lastProblem_ = r.message;
}

void PlayerScripts::trace(const std::string& line) {
  if (trace_) trace_(line);
}

void PlayerScripts::openUrl(const std::string& url, const std::string& window) {
  if (openUrl_) openUrl_(url, window);
}

void PlayerScripts::fscommand(const std::string& command, const std::string&) {
  // The match ignores case; quit_ stops the current drain after its current entry.
  if (namesEqual(command, "quit", false)) quit_ = true;
}

void PlayerScripts::startDrag(StageObject* target, bool lockCenter, std::optional<DragBounds> bounds) {
  auto* clip = dynamic_cast<ClipObject*>(target);
  engine::DisplayObject* object = clip && clip->alive() ? clip->object() : nullptr;
  if (!object || !player_) return;
  std::optional<engine::Box> box;
  if (bounds) {
    // Bounds arrive in pixels and become twips at 20 per pixel, so a left of 10 becomes 200; a
    // non-finite bound becomes 0.
    auto twips = [](double pixels) { return std::isfinite(pixels) ? pixels * 20.0 : 0.0; };
    box = engine::Box{twips(bounds->left), twips(bounds->top), twips(bounds->right), twips(bounds->bottom), false};
  }
  player_->startDrag(*object, lockCenter, box);
}

void PlayerScripts::stopDrag() {
  if (player_) player_->stopDrag();
}

}  // namespace plavex::script
