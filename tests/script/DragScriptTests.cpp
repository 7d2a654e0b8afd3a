// startDrag and stopDrag: the dragged clip follows the pointer, locked to it or keeping
// its distance, held inside the bounds given, until the drag stops.
#include <gtest/gtest.h>

#include <memory>

#include "Assembler.h"
#include "engine/core/Movie.h"
#include "engine/core/Player.h"
#include "engine/script/player/PlayerScripts.h"
#include "tests/engine/Fixtures.h"

using namespace plavex;
using namespace plavex::engine;
using namespace plavex::engine::test;
using plavex::script::testing::Asm;
using plavex::script::testing::PushItem;
using Lines = std::vector<std::string>;

namespace {

Asm& call(Asm& code, const std::string& target, const std::string& name, std::vector<PushItem> args) {
  for (auto it = args.rbegin(); it != args.rend(); ++it) code.push({*it});
  code.push({static_cast<int>(args.size()), target}).getVar().push({name}).callMethod().pop();
  return code;
}

Asm& tracePosition(Asm& code) {
  code.push({"mc"}).getVar().push({"_x"}).getMember().trace();
  return code.push({"mc"}).getVar().push({"_y"}).getMember().trace();
}

// Frame 1 makes "mc" at (10, 10) and runs `start`; the pointer then goes to each of
// `moves` (pixels), and after each the next frame traces where mc is. `stopAt`: the
// frame after that move (0-based) stops the drag before it traces.
Lines dragSession(const Asm& start, const std::vector<std::pair<int, int>>& moves, int stopAt = -1) {
  Asm first;
  call(first, "_root", "createEmptyMovieClip", {"mc", 1});
  first.push({"mc"}).getVar().push({"_x", 10}).setMember();
  first.push({"mc"}).getVar().push({"_y", 10}).setMember();
  first.raw(start.bytes());
  std::vector<Tag> tags{Tag{swf::DoAction{first.bytes()}}, Tag{swf::ShowFrame{}}};
  for (std::size_t i = 0; i < moves.size(); ++i) {
    Asm frame;
    if (static_cast<int>(i) == stopAt) call(frame, "mc", "stopDrag", {});
    tracePosition(frame);
    if (i + 1 == moves.size()) frame.op(0x07);  // stop
    tags.push_back(Tag{swf::DoAction{frame.bytes()}});
    tags.push_back(Tag{swf::ShowFrame{}});
  }
  swf::Movie source = makeMovie(400, 400, std::move(tags));
  auto movie = std::make_shared<MovieData>(source.header);
  Lines lines;
  auto scripts = std::make_shared<script::PlayerScripts>(10, [&](const std::string& l) { lines.push_back(l); });
  Player player(movie, scripts);
  scripts->attach(player);
  for (const auto& tag : source.tags) movie->appendTag(tag);
  movie->markComplete();
  player.framesArrived();
  scripts->afterFrame();
  for (const auto& [x, y] : moves) {
    player.mouseMove(x * 20.0, y * 20.0);
    player.tick();
    scripts->afterFrame();
  }
  return lines;
}

}  // namespace

TEST(DragScripts, ALockedClipPutsItsOriginOnThePointer) {
  Asm start;
  call(start, "mc", "startDrag", {true});
  EXPECT_EQ(dragSession(start, {{50, 60}, {70, 20}}), (Lines{"50", "60", "70", "20"}));
}

TEST(DragScripts, AnUnlockedClipKeepsItsDistanceInsideItsBounds) {
  Asm start;
  call(start, "mc", "startDrag", {false, 0, 0, 30, 300});  // the pointer starts at (0, 0)
  EXPECT_EQ(dragSession(start, {{5, 5}, {100, 40}}), (Lines{"15", "15", "30", "50"}));
}

TEST(DragScripts, StopDragLeavesTheClipWhereItIs) {
  Asm start;
  call(start, "mc", "startDrag", {true});
  EXPECT_EQ(dragSession(start, {{50, 60}, {70, 20}}, 0), (Lines{"50", "60", "50", "60"}));
}

TEST(DragScripts, TheStartDragActionDragsItsTarget) {
  // StartDrag pops the target, the lock flag and the constrain flag.
  Asm start = Asm().push({0, true, "mc"}).op(0x27);
  EXPECT_EQ(dragSession(start, {{40, 45}}), (Lines{"40", "45"}));
}
