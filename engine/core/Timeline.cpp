/*
 * Drives running timelines frame by frame. runFrame applies one frame's tags in order: it places,
 * moves and removes display objects and passes actions and sounds to the script host and sound
 * player in ctx. advance and gotoFrame move forward through runFrame, while rewindTo replans the
 * display list from frame 0 and reuses the objects that still match. instantiateObject builds each
 * object and, through it, nested sprite timelines and button states. Removal happens in stages:
 * announceRemoval notifies, retire takes the object off or parks it at a leaving depth, and
 * dropLeaving erases parked objects later. The creation, removal and ticking walks count
 * ctx.nesting against kMaxNesting and undo their count on the way out.
 */
#include "engine/core/Timeline.h"

#include <algorithm>

#include "engine/core/Button.h"
#include "engine/core/VideoPlayback.h"

namespace plavex::engine {

namespace {
bool isScriptAddressable(const Character& character) {
  return std::holds_alternative<SpriteDefinition>(character.body) ||
         std::holds_alternative<swf::DefineButton>(character.body) ||
         std::holds_alternative<swf::DefineEditText>(character.body) ||
         std::holds_alternative<VideoDefinition>(character.body);
}
}  // namespace

// Each call takes a fresh serial from ctx.nextSerial, even when the placement has no character. It
// also stamps createdTick, which tickObject uses to leave the new object alone for the rest of
// this tick.
DisplayObject instantiateObject(int depth, Placement placement, PlayContext& ctx, const WeakObjectHandle& parent) {
  DisplayObject object;
  object.depth = depth;
  object.createdTick = ctx.tick;
  object.serial = ctx.nextSerial++;
  object.parent = parent;
  object.placement = std::move(placement);
  const Character* character = object.placement.character.get();
  // Unnamed instances that scripts can address are numbered across the movie; shapes,
  // static text and bitmaps have no script object and use no number.
  if (object.placement.name.empty() && character && isScriptAddressable(*character))
    object.placement.name = "instance" + std::to_string(++ctx.instanceCounter);
  // Video playback is set up before the nesting and per-tick limits are checked, so a video object
  // gets its playback even when those limits stop the block below.
  if (character && std::holds_alternative<VideoDefinition>(character->body)) {
    object.video = std::make_unique<VideoPlayback>(object.placement.character);
    object.video->seek(object.placement.ratio);  // also for lists no timeline walks (button states)
  }
  // Past either limit the object comes back with no sprite timeline or button, and the script host
  // never hears of it. createdThisTick is only counted when the nesting check passes, because &&
  // short-circuits.
  if (character && ctx.nesting < kMaxNesting && ++ctx.createdThisTick <= kMaxInstancesPerTick) {
    ++ctx.nesting;
    // The guard undoes the nesting count on every way out of this block, including an exception
    // thrown from the script or frame calls inside it.
    struct Leave {
      PlayContext& c;
      ~Leave() { --c.nesting; }
    } leave{ctx};
    if (const auto* sprite = std::get_if<SpriteDefinition>(&character->body)) {
      object.sprite = std::make_unique<Timeline>(sprite->timeline, false);
      object.sprite->setOwner(object.handle);
      // The character's own movie wins; only characters without one take the dictionary in scope
      // on ctx.
      if (character->home) object.sprite->setMovie(character->home);
      else if (ctx.dictionary) object.sprite->setMovie(*ctx.dictionary);
      // The host hears of the sprite before enterFirstFrame runs frame 0, whose actions go to that
      // same host.
      ctx.scripts.objectCreated(object);
      object.sprite->enterFirstFrame(ctx);
    } else if (const auto* button = std::get_if<swf::DefineButton>(&character->body)) {
      object.button = std::make_unique<ButtonInstance>();
      object.button->owner = object.handle;
      if (character->home) object.button->movie = character->home;
      else if (ctx.dictionary) object.button->movie = *ctx.dictionary;
      // The Up state's children are built before the host is told of the button.
      showButtonState(*object.button, *button, ButtonState::Up, ctx);
      ctx.scripts.objectCreated(object);
    } else {
      ctx.scripts.objectCreated(object);
    }
  }
  return object;
}

// The walk is depth-first, so the deepest objects are announced first. Past the nesting limit it
// returns without announcing anything further down. The sound player hears of a sprite only after
// the script host does.
void announceRemoval(DisplayObject& object, PlayContext& ctx) {
  if (ctx.nesting >= kMaxNesting) return;
  ++ctx.nesting;
  // Children hear it before their parent.
  if (object.sprite)
    for (auto& [depth, child] : object.sprite->displayList().objects()) announceRemoval(child, ctx);
  if (object.button)
    for (auto& [depth, child] : object.button->children.objects()) announceRemoval(child, ctx);
  ctx.scripts.objectRemoving(object);
  if (object.sprite && ctx.sounds) ctx.sounds->timelineRemoved(*object.sprite);
  --ctx.nesting;
}

// Leaving objects are erased without another announcement, because retire already announced them.
// Erasing one also drops everything inside it, so the walk only goes down into survivors. erase
// returns the following element, which is why that branch skips ++it.
void dropLeaving(DisplayList& list, PlayContext& ctx) {
  if (ctx.nesting >= kMaxNesting) return;
  ++ctx.nesting;
  for (auto it = list.objects().begin(); it != list.objects().end();) {
    if (it->second.leaving) {
      it = list.objects().erase(it);
      ctx.changed();
      continue;
    }
    if (it->second.sprite) dropLeaving(it->second.sprite->displayList(), ctx);
    if (it->second.button) dropLeaving(it->second.button->children, ctx);
    ++it;
  }
  --ctx.nesting;
}

void tickObject(DisplayObject& object, PlayContext& ctx) {
  // Pairs with Timeline::tick: children a frame just created share the tick number and are skipped
  // until the next tick.
  if (object.createdTick == ctx.tick) return;  // a new instance shows its first frame this tick
  if (ctx.nesting >= kMaxNesting) return;
  ++ctx.nesting;
  if (object.sprite) object.sprite->tick(ctx, true);
  // A button has no timeline of its own, so each state child is ticked in turn.
  if (object.button)
    for (auto& [depth, child] : object.button->children.objects()) tickObject(child, ctx);
  --ctx.nesting;
}

bool objectAnimates(const DisplayObject& object) {
  // Sprite timelines are made with isRoot false, so the movieComplete argument passed here plays
  // no part in their answer.
  if (object.sprite && object.sprite->animates(true, true)) return true;
  if (object.button)
    for (const auto& [depth, child] : object.button->children.objects())
      if (objectAnimates(child)) return true;
  return false;
}

Timeline::Timeline(const TimelineDefinition& definition, bool isRoot) : definition_(definition), isRoot_(isRoot) {}

DisplayObject Timeline::instantiate(int depth, Placement placement, PlayContext& ctx) {
  return instantiateObject(depth, std::move(placement), ctx, owner_);
}

DisplayObject* Timeline::placeScripted(int depth, std::shared_ptr<const Character> character, std::string name,
                                       PlayContext& ctx, const Placement* like) {
  if (!character) return nullptr;
  // Clips that attach themselves inside themselves stop at the nesting limit.
  int nesting = 0;
  // Counts the chain of objects from this timeline's owner up through parents; the root has no
  // owner, so its count is 0. A clip three levels down counts 3, and the walk stops once the count
  // passes kMaxNesting.
  for (DisplayObject* o = resolve(owner_); o && nesting <= kMaxNesting; o = resolve(o->parent)) ++nesting;
  if (nesting >= kMaxNesting) return nullptr;
  DictionaryScope scope(ctx, movie_);
  // With `like`, every property of that placement is copied, including its clip actions; without
  // it, a blank placement gets no clip actions.
  Placement placement = like ? *like : Placement{};
  placement.character = std::move(character);
  placement.name = std::move(name);
  // No frame has number -1, so rewindTo never matches this object against a frame's own placement.
  placement.placedFrame = -1;
  if (!like) placement.clipActions.reset();
  // Whatever held the depth is announced and retired before the new instance is made.
  removeAt(depth, ctx);
  DisplayObject made = instantiate(depth, std::move(placement), ctx);
  made.scripted = true;
  auto [it, inserted] = list_.objects().insert_or_assign(depth, std::move(made));
  ctx.changed();
  // The pointer refers to the element inside the map and lasts as long as that entry. rewindTo
  // moves nodes whole, so the address survives a rewind that keeps the object.
  return &it->second;
}

void Timeline::removeAt(int depth, PlayContext& ctx) { retire(depth, ctx); }

void Timeline::retire(int depth, PlayContext& ctx) {
  // Extracting first takes the object off the list while the script host is still hearing about
  // it.
  auto node = list_.objects().extract(depth);
  if (node.empty()) return;
  DisplayObject& object = node.mapped();
  ctx.changed();
  // An object that is already leaving is neither announced again nor parked again; it is simply
  // destroyed when the node goes out of scope.
  const bool waits = !object.leaving && ctx.scripts.keepsUntilUnloaded(object);
  if (!object.leaving) announceRemoval(object, ctx);
  if (!waits) return;
  // Scripts still reach it by name (at its new depth) until its unload handlers have run.
  object.leaving = true;
  ++ctx.leavingObjects;
  int at = leavingDepth(depth);
  while (list_.objects().count(at)) --at;
  node.key() = at;
  object.depth = at;
  list_.objects().insert(std::move(node));
}

void Timeline::enterFirstFrame(PlayContext& ctx) {
  // Does nothing once any frame has been shown, or while frame 0 has not loaded yet.
  if (current_ >= 0 || loadedFrames() == 0) return;
  DictionaryScope scope(ctx, movie_);
  runFrame(0, ctx, true);
}

void Timeline::tick(PlayContext& ctx, bool loop) {
  // Children created by this advance carry the current tick number, so the loop below passes over
  // them.
  advance(ctx, loop);
  for (auto& [depth, child] : list_.objects()) tickObject(child, ctx);
}

// For example, with 10 loaded frames and current_ 9 in a complete definition: a looping timeline
// rewinds to 0, a root asked not to loop stops, and a sprite not asked to loop stays on frame 9.
// An incomplete timeline waits on its last loaded frame. A single-frame timeline never rewinds.
void Timeline::advance(PlayContext& ctx, bool loop) {
  DictionaryScope scope(ctx, movie_);
  if (playing_ && current_ >= 0) {
    const int loaded = loadedFrames();
    const bool complete = isRoot_ ? ctx.movie.complete() : definitionComplete();
    if (current_ + 1 < loaded) {
      runFrame(current_ + 1, ctx, true);
    } else if (complete) {
      if (loop && loaded > 1) {
        rewindTo(0, ctx);
      } else if (isRoot_ && !loop) {
        playing_ = false;
      }
    }
  } else if (current_ < 0) {
    enterFirstFrame(ctx);
  }
}

bool Timeline::definitionComplete() const {
  // A movie loaded into a clip plays its whole root timeline, however it ends.
  if (movie_ && &definition_ == &movie_->root()) return true;
  return definition_.complete;
}

// Follows advance branch by branch: the result is true wherever advance would run a frame, rewind
// or stop the root. It is false where advance would wait or do nothing, unless some child
// animates.
bool Timeline::animates(bool loop, bool movieComplete) const {
  if (playing_) {
    const int loaded = loadedFrames();
    if (current_ + 1 < loaded) return true;
    const bool complete = isRoot_ ? movieComplete : definitionComplete();
    if (!complete) {
      if (isRoot_) return true;  // frames still to come; an incomplete sprite stays where it is
    } else {
      if (loop && loaded > 1) return true;
      if (isRoot_ && !loop) return true;  // the next tick stops it
    }
  }
  for (const auto& [depth, child] : list_.objects())
    if (objectAnimates(child)) return true;
  return false;
}

void Timeline::gotoFrame(int frame, PlayContext& ctx) {
  const int loaded = loadedFrames();
  if (loaded == 0) return;
  // For example, with 5 loaded frames, asking for frame 8 shows frame 4.
  frame = std::clamp(frame, 0, loaded - 1);
  if (frame == current_) return;
  DictionaryScope scope(ctx, movie_);
  if (current_ < 0 || frame < current_) {
    rewindTo(frame, ctx);
    return;
  }
  // Frames passed on the way forward only place and remove objects: their init actions, actions,
  // sounds and video pictures are skipped, and only the target frame runs them.
  for (int f = current_ + 1; f <= frame; ++f) runFrame(f, ctx, f == frame);
}

void Timeline::place(const swf::PlaceObject& tag, int frame, PlayContext& ctx) {
  const int depth = tag.depth;
  DisplayObject* existing = list_.at(depth);
  std::shared_ptr<const Character> character;
  if (tag.characterId) character = ctx.characters().character(*tag.characterId);
  // A version 1 tag always places and never moves.
  const bool isMove = tag.version == 1 ? false : tag.move;
  if (!isMove) {
    if (!character) return;  // placing an undefined character shows nothing
    if (existing) retire(depth, ctx);
    Placement placement;
    placement.character = character;
    placement.placedFrame = frame;
    placement.apply(tag);
    placement.clipActions = tag.clipActions;
    DisplayObject made = instantiate(depth, std::move(placement), ctx);
    // The depth is looked up again because building the instance can run scripts in between;
    // anything found there is overwritten.
    if (auto* now = list_.at(depth)) *now = std::move(made);
    else list_.objects().emplace(depth, std::move(made));
    ctx.changed();
    return;
  }
  if (!existing) return;  // moving an empty depth does nothing
  if (character && character != existing->placement.character) {
    // Replacing the character keeps the properties the tag does not set.
    Placement placement = existing->placement;
    placement.character = character;
    placement.placedFrame = frame;
    placement.apply(tag);
    if (existing->transformedByScript) {
      placement.matrix = existing->placement.matrix;
      placement.scriptedScale = existing->placement.scriptedScale;
    }
    // The old object is announced and then overwritten by the assignment below. It is never
    // retired, so it does not wait at a leaving depth.
    announceRemoval(*existing, ctx);
    DisplayObject replacement = instantiate(depth, std::move(placement), ctx);
    if (auto* now = list_.at(depth)) *now = std::move(replacement);
    ctx.changed();
    return;
  }
  applyMove(*existing, tag, ctx);
}

void Timeline::applyMove(DisplayObject& object, const swf::PlaceObject& tag, PlayContext& ctx) {
  // A script that moved or tinted the object took those over from the timeline.
  if (object.transformedByScript && (tag.matrix || tag.cxform)) {
    swf::PlaceObject rest = tag;
    rest.matrix.reset();
    rest.cxform.reset();
    // apply reports whether anything changed, and the stage is only marked changed when it did.
    if (object.placement.apply(rest)) ctx.changed();
    return;
  }
  if (object.placement.apply(tag)) ctx.changed();
}

void Timeline::runInitActions(int frame, PlayContext& ctx) {
  for (const auto& tag : definition_.frames[static_cast<std::size_t>(frame)].tags) {
    // Script limit tags take effect here as well, in tag order among the init actions.
    if (const auto* init = std::get_if<swf::DoInitAction>(&tag.body)) ctx.scripts.runInitActions(*this, *init);
    else if (const auto* limits = std::get_if<swf::ScriptLimits>(&tag.body)) ctx.scripts.applyScriptLimits(*limits);
  }
}

void Timeline::runActions(int frame, PlayContext& ctx) {
  // The order after a rewind is sounds, then init actions, then frame actions. runFrame starts
  // sounds last instead.
  runSounds(frame, ctx);
  runInitActions(frame, ctx);
  for (const auto& tag : definition_.frames[static_cast<std::size_t>(frame)].tags)
    if (const auto* action = std::get_if<swf::DoAction>(&tag.body)) ctx.scripts.runFrameActions(*this, *action);
}

// Sounds of frames that a jump passes over stay silent, as their actions do.
void Timeline::runSounds(int frame, PlayContext& ctx) {
  if (!ctx.sounds) return;
  for (const auto& tag : definition_.frames[static_cast<std::size_t>(frame)].tags) {
    if (const auto* start = std::get_if<swf::StartSound>(&tag.body))
      ctx.sounds->startSound(*this, *start);
    else if (const auto* head = std::get_if<swf::SoundStreamHead>(&tag.body))
      ctx.sounds->streamHead(*this, *head);
    else if (const auto* block = std::get_if<swf::SoundStreamBlock>(&tag.body))
      ctx.sounds->streamBlock(*this, frame, *block);
  }
}

void Timeline::runFrame(int frame, PlayContext& ctx, bool withActions) {
  if (withActions) runInitActions(frame, ctx);
  for (const auto& tag : definition_.frames[static_cast<std::size_t>(frame)].tags) {
    if (const auto* action = std::get_if<swf::DoAction>(&tag.body)) {
      // Actions go to the script host in tag order among the placements.
      if (withActions) ctx.scripts.runFrameActions(*this, *action);
    } else if (const auto* po = std::get_if<swf::PlaceObject>(&tag.body)) {
      place(*po, frame, ctx);
    } else if (const auto* ro = std::get_if<swf::RemoveObject>(&tag.body)) {
      // Objects made by scripts ignore the timeline's remove tags.
      if (DisplayObject* gone = list_.at(ro->depth); gone && !gone->scripted) removeAt(ro->depth, ctx);
    }
  }
  // currentFrame() reports the new frame only after every tag of this frame has been applied.
  current_ = frame;
  if (withActions) showVideoFrames(list_);  // a jump decodes no picture for the frames it passes
  if (withActions) runSounds(frame, ctx);
}

// Works in three passes: plan the placement at each depth from frame 0 to the target, keep the
// objects that match, then retire the rest and build what is new. For example, if frame 0 places A
// at depth 1 and frame 2 moves it, rewindTo(2) plans A with placedFrame 0 and both tags applied.
// An existing A placed at frame 0 is kept with that placement.
void Timeline::rewindTo(int target, PlayContext& ctx) {
  // What frames 1 .. target place, without creating instances.
  std::map<int, Placement> planned;
  for (int f = 0; f <= target; ++f) {
    for (const auto& tag : definition_.frames[static_cast<std::size_t>(f)].tags) {
      if (const auto* po = std::get_if<swf::PlaceObject>(&tag.body)) {
        std::shared_ptr<const Character> character;
        if (po->characterId) character = ctx.characters().character(*po->characterId);
        const bool isMove = po->version == 1 ? false : po->move;
        auto it = planned.find(po->depth);
        if (!isMove) {
          if (!character) continue;
          Placement p;
          p.character = character;
          p.placedFrame = f;
          p.apply(*po);
          p.clipActions = po->clipActions;
          planned.insert_or_assign(po->depth, std::move(p));
        } else if (it != planned.end()) {
          if (character && character != it->second.character) {
            it->second.character = character;
            it->second.placedFrame = f;
          }
          it->second.apply(*po);
        }
      } else if (const auto* ro = std::get_if<swf::RemoveObject>(&tag.body)) {
        planned.erase(ro->depth);
      }
    }
  }
  // Instances placed by the same tag at the same depth persist with their own state (the
  // nodes move whole, so the objects keep their addresses); so do those scripts made at
  // script depths. The timeline's own depths are rebuilt: what a script put there goes.
  DisplayList::Objects next;
  for (auto it = list_.objects().begin(); it != list_.objects().end();) {
    // The iterator is advanced before the node can be extracted, so the loop never steps from an
    // element that has already left the map.
    auto here = it++;
    if (here->second.scripted && here->first >= kScriptDepthOffset && !planned.count(here->first))
      next.insert(list_.objects().extract(here));
  }
  std::vector<std::pair<int, Placement>> fresh;
  for (auto& [depth, placement] : planned) {
    DisplayObject* existing = list_.at(depth);
    if (existing && !existing->scripted && existing->placement.character == placement.character &&
        existing->placement.placedFrame == placement.placedFrame) {
      if (existing->transformedByScript) {
        placement.matrix = existing->placement.matrix;
        placement.scriptedScale = existing->placement.scriptedScale;
        placement.cxform = existing->placement.cxform;
      }
      // A kept object keeps its name, so scripts still reach it as before.
      placement.name = existing->placement.name;
      existing->placement = std::move(placement);
      next.insert(list_.objects().extract(depth));
    } else {
      fresh.emplace_back(depth, std::move(placement));
    }
  }
  // What the target frame does not hold goes first, then the new instances are made.
  std::vector<int> gone;
  for (const auto& [depth, object] : list_.objects())
    if (!object.leaving) gone.push_back(depth);
  for (int depth : gone) retire(depth, ctx);
  // merge moves the objects that retire parked at leaving depths into the new list.
  next.merge(list_.objects());  // what still waits for its unload handlers
  list_.objects() = std::move(next);
  for (auto& [depth, placement] : fresh) {
    DisplayObject made = instantiate(depth, std::move(placement), ctx);
    if (auto* now = list_.at(depth)) *now = std::move(made);
    else list_.objects().emplace(depth, std::move(made));
  }
  current_ = target;
  showVideoFrames(list_);
  ctx.changed();
  // Only the target frame's sounds and actions run; earlier frames contributed only their
  // placements.
  runActions(target, ctx);
}

}  // namespace plavex::engine
