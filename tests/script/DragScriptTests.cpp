// startDrag and stopDrag: the dragged clip follows the pointer, locked to it or keeping
// its distance, held inside the bounds given, until the drag stops.
#include <gtest/gtest.h>

#include <memory>

#include "Assembler.h"
#include "engine/core/Movie.h"
#include "engine/core/Player.h"
#include "engine/script/player/PlayerScripts.h"
#include "tests/engine/Fixtures.h"
#include "tests/script/PlayerSession.h"

using namespace plavex;
using namespace plavex::engine;
using namespace plavex::engine::test;
using plavex::script::testing::Asm;
using Lines = std::vector<std::string>;

namespace {

Asm& tracePosition(Asm& code) {
  code.push({"mc"}).getVar().push({"_x"}).getMember().trace();
  return code.push({"mc"}).getVar().push({"_y"}).getMember().trace();
}

// Plays a 400 x 400 version 10 movie of `tags`; before each frame after the first the
// pointer goes to the next of `moves` (pixels). What it traced.
Lines playWithPointer(std::vector<Tag> tags, const std::vector<std::pair<int, int>>& moves, HitTester hits) {
  PlayerSession s(makeMovie(400, 400, std::move(tags)), {.version = 10, .hitTester = std::move(hits)});
  for (const auto& [x, y] : moves) {
    s.player->mouseMove(x * 20.0, y * 20.0);
    s.tick();
  }
  return s.lines;
}

// Frame 1 makes "mc" at (10, 10) and runs `start`; the pointer then goes to each of
// `moves` (pixels), and after each the next frame traces where mc is. `stopAt`: the
// frame after that move (0-based) stops the drag before it traces.
Lines dragSession(const Asm& start, const std::vector<std::pair<int, int>>& moves, int stopAt = -1) {
  Asm first;
  callDropped(first, "_root", "createEmptyMovieClip", {"mc", 1});
  first.push({"mc"}).getVar().push({"_x", 10}).setMember();
  first.push({"mc"}).getVar().push({"_y", 10}).setMember();
  first.raw(start.bytes());
  std::vector<Tag> tags{Tag{swf::DoAction{first.bytes()}}, Tag{swf::ShowFrame{}}};
  for (std::size_t i = 0; i < moves.size(); ++i) {
    Asm frame;
    if (static_cast<int>(i) == stopAt) callDropped(frame, "mc", "stopDrag", {});
    tracePosition(frame);
    if (i + 1 == moves.size()) frame.op(0x07);  // stop
    tags.push_back(Tag{swf::DoAction{frame.bytes()}});
    tags.push_back(Tag{swf::ShowFrame{}});
  }
  return playWithPointer(std::move(tags), moves, nullptr);
}

}  // namespace

TEST(DragScripts, ALockedClipPutsItsOriginOnThePointer) {
  Asm start;
  callDropped(start, "mc", "startDrag", {true});
  EXPECT_EQ(dragSession(start, {{50, 60}, {70, 20}}), (Lines{"50", "60", "70", "20"}));
}

TEST(DragScripts, AnUnlockedClipKeepsItsDistanceInsideItsBounds) {
  Asm start;
  callDropped(start, "mc", "startDrag", {false, 0, 0, 30, 300});  // the pointer starts at (0, 0)
  EXPECT_EQ(dragSession(start, {{5, 5}, {100, 40}}), (Lines{"15", "15", "30", "50"}));
}

TEST(DragScripts, StopDragLeavesTheClipWhereItIs) {
  Asm start;
  callDropped(start, "mc", "startDrag", {true});
  EXPECT_EQ(dragSession(start, {{50, 60}, {70, 20}}, 0), (Lines{"50", "60", "50", "60"}));
}

TEST(DragScripts, TheStartDragActionDragsItsTarget) {
  // StartDrag pops the target, the lock flag and the constrain flag.
  Asm start = Asm().push({0, true, "mc"}).op(0x27);
  EXPECT_EQ(dragSession(start, {{40, 45}}), (Lines{"40", "45"}));
}

namespace {

// Bounds hit test: enough to tell a drawn shape from none.
bool onShapeBounds(const Character& c, double x, double y, std::uint16_t) {
  const auto* shape = std::get_if<swf::DefineShape>(&c.body);
  return shape && x >= shape->bounds.xMin && x <= shape->bounds.xMax && y >= shape->bounds.yMin &&
         y <= shape->bounds.yMax;
}

// A filled square `size` pixels wide with its corner at the clip's origin.
Asm& drawSquare(Asm& code, const std::string& clip, int size) {
  callDropped(code, clip, "beginFill", {0xff0000});
  callDropped(code, clip, "lineTo", {size, 0});
  callDropped(code, clip, "lineTo", {size, size});
  callDropped(code, clip, "lineTo", {0, size});
  callDropped(code, clip, "lineTo", {0, 0});
  return callDropped(code, clip, "endFill", {});
}

Asm& place(Asm& code, const std::string& clip, int x, int y) {
  code.push({clip}).getVar().push({"_x", x}).setMember();
  return code.push({clip}).getVar().push({"_y", y}).setMember();
}

// The stage: "target" (100 pixels wide at 100, 100) holding "inner" (10 pixels wide at
// 150, 150 on the stage), and over them "mc" (20 pixels wide), dragged with its corner on
// the pointer. The pointer goes to each of `moves`; after each the next frame runs
// `frames[i]`. Neither a script nor the pointer presses anything.
Lines dropSession(const std::vector<std::pair<int, int>>& moves, const std::vector<Asm>& frames) {
  Asm first;
  callDropped(first, "_root", "createEmptyMovieClip", {"target", 1});
  drawSquare(first, "target", 100);
  place(first, "target", 100, 100);
  callDropped(first, "target", "createEmptyMovieClip", {"inner", 1});
  drawSquare(first, "target.inner", 10);
  place(first, "target.inner", 50, 50);
  callDropped(first, "_root", "createEmptyMovieClip", {"mc", 2});
  drawSquare(first, "mc", 20);
  callDropped(first, "mc", "startDrag", {true});
  std::vector<Tag> tags{Tag{swf::DoAction{first.bytes()}}, Tag{swf::ShowFrame{}}};
  for (std::size_t i = 0; i < frames.size(); ++i) {
    Asm frame = frames[i];
    if (i + 1 == frames.size()) frame.op(0x07);  // stop
    tags.push_back(Tag{swf::DoAction{frame.bytes()}});
    tags.push_back(Tag{swf::ShowFrame{}});
  }
  return playWithPointer(std::move(tags), moves, onShapeBounds);
}

Asm traceDropTarget(const std::string& clip = "mc") {
  Asm code;
  code.push({clip}).getVar().push({"_droptarget"}).getMember().trace();
  return code;
}

}  // namespace

TEST(DragScripts, TheDropTargetIsTheTopmostClipUnderThePointer) {
  // The dragged clip always lies under the pointer itself; it never counts.
  const Lines lines = dropSession({{20, 20}, {120, 120}, {155, 155}, {190, 120}},
                                  {traceDropTarget(), traceDropTarget(), traceDropTarget(), traceDropTarget()});
  EXPECT_EQ(lines, (Lines{"", "/target", "/target/inner", "/target"}));
}

TEST(DragScripts, TheDropTargetStaysWhereTheClipWasDropped) {
  Asm drop;
  callDropped(drop, "mc", "stopDrag", {});
  drop.raw(traceDropTarget().bytes());
  // The path names the clip for eval; a clip never dragged has no drop target.
  Asm after = traceDropTarget();
  after.push({"mc"}).getVar().push({"_droptarget"}).getMember().getVar().push({"_name"}).getMember().trace();
  after.raw(traceDropTarget("target").bytes());
  EXPECT_EQ(dropSession({{155, 155}, {20, 20}}, {drop, after}), (Lines{"/target/inner", "/target/inner", "inner", ""}));
}
