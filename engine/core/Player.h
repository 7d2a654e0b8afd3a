#pragma once
// The player core of one movie: the root timeline, the transport commands with the
// reference player's semantics, the loop setting, and mouse input for buttons.

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Bounds.h"
#include "engine/core/Button.h"
#include "engine/core/Geometry.h"
#include "engine/core/Movie.h"
#include "engine/core/ScriptHost.h"
#include "engine/core/SoundSink.h"
#include "engine/core/Timeline.h"

namespace plavex::engine {

// Whether a point (twips, in the character's own coordinates) lies on a character's shape.
using HitTester = std::function<bool(const Character& character, double x, double y, std::uint16_t ratio)>;

class Player {
 public:
  // `sounds` (not owned, may be null) must outlive the player; it hears the first frame too.
  explicit Player(std::shared_ptr<const MovieData> movie, std::shared_ptr<ScriptHost> scripts = nullptr,
                  SoundSink* sounds = nullptr);

  const MovieData& movie() const { return *movie_; }
  const Timeline& root() const { return root_; }
  Timeline& root() { return root_; }
  PlayContext& context() { return ctx_; }
  const DisplayList& displayList() const { return root_.displayList(); }
  // The root timeline's own position, scale, alpha, visibility and name as scripts set them
  // (_root._x, ...): it has no display object to keep them, and it is drawn through them.
  Placement& rootPlacement() { return rootPlacement_; }
  const Placement& rootPlacement() const { return rootPlacement_; }

  // To be called when the movie got new frames: shows the first one when it arrives.
  void framesArrived();
  // One frame period.
  void tick();
  // The stage's sprites in the order a tick runs them: the newest instance first, the root last.
  std::vector<WeakObjectHandle> executionOrder();

  // Transport: frame numbers are 0-based.
  void play() { root_.setPlaying(true); }
  void stop() { root_.setPlaying(false); }
  void gotoFrame(int frame);
  bool playing() const { return root_.playing(); }
  int currentFrame() const { return std::max(root_.currentFrame(), 0); }
  void setLoop(bool loop) { loop_ = loop; }
  bool loop() const { return loop_; }
  // Whether a tick could change anything; when not, the clock may stop.
  bool needsTicks() const;
  // Lets go of the removed objects that stayed for their unload handlers; for the script
  // host, once those have run.
  void dropLeavingObjects();

  // Mouse input at stage coordinates in twips. They return whether the display changed.
  void setHitTester(HitTester tester) { hitTester_ = std::move(tester); }
  bool mouseMove(double x, double y);
  bool mouseDown(double x, double y);
  bool mouseUp(double x, double y);
  bool overButton() const { return hovered_ != 0; }
  // A key for buttons' key-press conditions (numbered as buttons number keys): the first
  // visible button listening for it runs its actions. Whether one did.
  bool buttonKeyPress(int buttonKey);
  // Tab moved the focus: the button (or clip acting as one) it reached shows as if the pointer
  // were over it, until the pointer moves; null: none does.
  void hoverByKeyboard(DisplayObject* target);
  bool hoveredByKeyboard() const { return keyboardHover_; }
  // Enter or Space on a focused button (or clip acting as one): a press and a release.
  void pressByKeyboard(DisplayObject& target);
  // The object the keyboard focus outlines with the focus rectangle; null: none.
  void setFocusHighlight(DisplayObject* target);
  DisplayObject* focusHighlight() const { return resolve(focusHighlight_); }
  // The stage box (twips) around what the outlined object draws, if one is outlined.
  std::optional<Box> focusHighlightBounds() const;
  // The last mouse position on the stage, in twips.
  double mouseX() const { return mouseX_; }
  double mouseY() const { return mouseY_; }
  bool mouseIsDown() const { return mouseIsDown_; }
  // Whether the stage point (twips) lies on what the object draws; `world` maps its coordinates to the stage.
  bool objectHit(DisplayObject& object, const Affine& world, double x, double y);

  // startDrag: the object follows the pointer, its origin on the pointer when `lockCenter`,
  // else keeping the distance it had; `bounds` (twips, in its parent's coordinates) hold its
  // origin in. One object is dragged at a time.
  void startDrag(DisplayObject& object, bool lockCenter, std::optional<Box> bounds);
  void stopDrag();
  DisplayObject* dragged() const { return drag_ ? resolve(drag_->object) : nullptr; }
  // The clip a dragged object lies on (_droptarget): while dragged, the topmost clip under
  // the pointer whose shapes or drawing the pointer hits, the object itself and what it holds
  // left out; afterwards, the one it was dropped on. Null: none (or the root).
  DisplayObject* dropTarget(DisplayObject& object);

  // Bumped on every visible change (placements, frames, button states).
  std::uint64_t revision() const { return ctx_.revision; }

  // Movies loaded by scripts. A clip given a movie keeps its place, name and transform;
  // its content becomes the movie's first frame (the clip's old children leave). It runs
  // on with the other sprites from the next tick.
  void loadIntoClip(DisplayObject& clip, std::shared_ptr<const MovieData> movie);
  // The levels above the root (_level1, ...): sprites without a parent, run like the others.
  DisplayObject* level(int number);
  DisplayObject* loadLevel(int number, std::shared_ptr<const MovieData> movie);
  void unloadLevel(int number);
  bool isLevel(const DisplayObject& object) const;
  const DisplayList& levels() const { return levels_; }
  // The movie whose dictionary a display object's own timeline uses (the root movie when none).
  const MovieData& movieOf(const DisplayObject& object) const;
  // The movie whose dictionary placed a display object (its parent's).
  const MovieData& placingMovieOf(const DisplayObject& object) const;

 private:
  DisplayObject* findButton(DisplayList& list, const Affine& parent, double x, double y, int depth);
  // Whether the stage point lies on what a timeline's drawing methods drew.
  bool drawingHit(const Timeline& timeline, const Affine& world, double x, double y);
  bool hitsContent(DisplayList& list, const Affine& parent, double x, double y, int depth);
  bool buttonHit(DisplayObject& button, const Affine& world, double x, double y);
  // The topmost content of `list` under the stage point, `excluded` and its children left out:
  // false when nothing is hit; else `clip` is the clip holding what was hit (null: the root).
  bool clipUnder(DisplayList& list, DisplayObject* owner, const Affine& parent, const DisplayObject& excluded,
                 double x, double y, int depth, DisplayObject*& clip);
  void setButtonState(DisplayObject& button, ButtonState state);
  void runButtonConditions(DisplayObject& button, std::uint16_t bits);
  // One pointer event on a button or clip: its condition actions, its event methods, the state it shows.
  void buttonEvent(DisplayObject& target, PointerEvent event);
  DisplayObject* buttonUnder(double x, double y);
  DisplayObject* keyListeningButton(DisplayList& list, int buttonKey, int depth);
  bool tracksAsMenu(const DisplayObject& target);
  void updateButtons(double x, double y);
  // Where a button the pointer tracks sits: the same button placed there again (a timeline
  // going round) goes on being tracked, its state and a press on it carried over.
  struct TrackedPlace {
    bool inRoot = false;
    WeakObjectHandle parent;
    int depth = 0;
    std::shared_ptr<const Character> character;
  };
  std::optional<TrackedPlace> placeOf(std::uint64_t serial);
  std::uint64_t replacementAt(const std::optional<TrackedPlace>& place);
  void rememberTrackedPlaces();
  void adoptReplacements();
  // Moves the dragged object to follow the pointer.
  void followPointer();

  std::shared_ptr<const MovieData> movie_;
  std::shared_ptr<ScriptHost> scripts_;
  PlayContext ctx_;
  Timeline root_;
  Placement rootPlacement_;
  DisplayList levels_;  // by level number, 1 and up
  bool loop_ = true;
  HitTester hitTester_;
  std::uint64_t hovered_ = 0;  // serial of the button under the mouse
  std::uint64_t pressed_ = 0;  // serial of the button the mouse went down on
  std::optional<TrackedPlace> hoveredPlace_, pressedPlace_;
  bool pressedOver_ = false;   // whether the pointer is over the pressed button
  bool keyboardHover_ = false;  // hovered_ came from Tab, not from the pointer
  bool mouseIsDown_ = false;
  bool haveMouse_ = false;
  double mouseX_ = 0, mouseY_ = 0;
  struct Drag {
    WeakObjectHandle object;
    bool lockCenter = false;
    double offsetX = 0, offsetY = 0;  // origin minus pointer, in the parent's coordinates
    std::optional<Box> bounds;
  };
  std::optional<Drag> drag_;
  WeakObjectHandle focusHighlight_;
};

}  // namespace plavex::engine
