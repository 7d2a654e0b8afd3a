// The MovieClip drawing methods as scripts use them: what they draw counts in the clip's
// size, bounds and hit tests, and a duplicate starts with the original's drawing.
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

// trace(target.member)
Asm& traceMember(Asm& code, const std::string& target, const std::string& member) {
  return code.push({target}).getVar().push({member}).getMember().trace();
}

// trace(target.hitTest(x, y, true))
Asm& traceShapeHit(Asm& code, const std::string& target, int x, int y) {
  return code.push({true, y, x, 3, target}).getVar().push({"hitTest"}).callMethod().trace();
}

Lines run(const Asm& code) {
  PlayerSession s(makeMovie(400, 400, {doAction(code), kShow}), {.version = 10, .hitTester = onShapeBounds});
  return s.lines;
}

// _root.createEmptyMovieClip("mc", 1), then a square 10..60 filled.
Asm squareClip() {
  Asm code;
  callDropped(code, "_root", "createEmptyMovieClip", {"mc", 1});
  callDropped(code, "mc", "beginFill", {0xff0000, 100});
  callDropped(code, "mc", "moveTo", {10, 10});
  callDropped(code, "mc", "lineTo", {60, 10});
  callDropped(code, "mc", "lineTo", {60, 60});
  callDropped(code, "mc", "lineTo", {10, 60});
  return code;
}

}  // namespace

TEST(DrawingScripts, AFillCountsInSizeAndHitsEvenLeftOpen) {
  Asm code = squareClip();  // no endFill: the fill shows closed all the same
  traceMember(code, "mc", "_width");
  traceMember(code, "mc", "_height");
  traceShapeHit(code, "mc", 30, 30);
  traceShapeHit(code, "mc", 80, 30);
  EXPECT_EQ(run(code), (Lines{"50", "50", "true", "false"}));
}

// The point of a shape test is placed on the clip's level: the root moved and scaled by
// script does not carry the shapes away from it.
TEST(DrawingScripts, ShapeHitTestsLeaveOutTheRootsOwnPlacement) {
  Asm code = squareClip();
  callDropped(code, "mc", "endFill", {});
  code.push({"_root"}).getVar().push({"_x", 200}).setMember();
  code.push({"_root"}).getVar().push({"_xscale", 50}).setMember();
  traceShapeHit(code, "mc", 30, 30);
  traceShapeHit(code, "mc", 215, 30);
  EXPECT_EQ(run(code), (Lines{"true", "false"}));
}

// An empty clip has no box to stretch: a width given to it squeezes it flat both ways, and
// what is drawn into it later stays flat.
TEST(DrawingScripts, AWidthGivenToAnEmptyClipSqueezesIt) {
  Asm code;
  callDropped(code, "_root", "createEmptyMovieClip", {"mc", 1});
  code.push({"mc"}).getVar().push({"_width", 20}).setMember();
  callDropped(code, "mc", "beginFill", {0xff0000, 100});
  callDropped(code, "mc", "moveTo", {10, 10});
  callDropped(code, "mc", "lineTo", {60, 10});
  callDropped(code, "mc", "lineTo", {60, 60});
  callDropped(code, "mc", "endFill", {});
  traceMember(code, "mc", "_width");
  traceMember(code, "mc", "_height");
  EXPECT_EQ(run(code), (Lines{"0", "0"}));
}

TEST(DrawingScripts, LinesWidenTheBoundsByHalfTheirThickness) {
  Asm code;
  callDropped(code, "_root", "createEmptyMovieClip", {"mc", 1});
  callDropped(code, "mc", "lineStyle", {10, 0x00ff00, 100});
  callDropped(code, "mc", "moveTo", {20, 20});
  callDropped(code, "mc", "lineTo", {120, 20});
  code.push({"b", 0, "mc"}).getVar().push({"getBounds"}).callMethod().op(0x3C);  // var b = mc.getBounds()
  for (const char* side : {"xMin", "xMax", "yMin", "yMax"}) traceMember(code, "b", side);
  EXPECT_EQ(run(code), (Lines{"15", "125", "15", "25"}));
}

TEST(DrawingScripts, ClearRemovesEverythingDrawn) {
  Asm code = squareClip();
  callDropped(code, "mc", "endFill", {});
  callDropped(code, "mc", "clear", {});
  traceMember(code, "mc", "_width");
  traceShapeHit(code, "mc", 30, 30);
  EXPECT_EQ(run(code), (Lines{"0", "false"}));
}

TEST(DrawingScripts, ADuplicateStartsWithTheOriginalsDrawing) {
  Asm code = squareClip();
  callDropped(code, "mc", "endFill", {});
  callDropped(code, "mc", "duplicateMovieClip", {"copy", 2});
  traceMember(code, "copy", "_width");
  // Drawing more into the copy leaves the original as it was.
  callDropped(code, "copy", "beginFill", {0x00ff00, 100});
  callDropped(code, "copy", "moveTo", {0, 0});
  callDropped(code, "copy", "lineTo", {200, 0});
  callDropped(code, "copy", "lineTo", {200, 5});
  callDropped(code, "copy", "endFill", {});
  traceMember(code, "copy", "_width");
  traceMember(code, "mc", "_width");
  EXPECT_EQ(run(code), (Lines{"50", "200", "50"}));
}

TEST(DrawingScripts, CurvesCountTheirExtremesNotTheirControlPoints) {
  Asm code;
  callDropped(code, "_root", "createEmptyMovieClip", {"mc", 1});
  callDropped(code, "mc", "beginFill", {0x0000ff, 100});
  callDropped(code, "mc", "moveTo", {0, 0});
  callDropped(code, "mc", "curveTo", {50, 100, 100, 0});  // the curve's lowest point is at 50
  callDropped(code, "mc", "endFill", {});
  traceMember(code, "mc", "_height");
  EXPECT_EQ(run(code), (Lines{"50"}));
}

namespace {

// beginGradientFill(type, [0xff0000, 0xff], [100, 100], [0, 255], a 50 pixel box) on mc.
Asm& beginGradient(Asm& code, const char* type) {
  code.push({"m", "matrixType", "box", "x", 0, "y", 0, "w", 50, "h", 50, "r", 0, 6}).op(0x43).op(0x3C);
  code.push({"m"}).getVar();
  code.push({255, 0, 2}).op(0x42);          // ratios
  code.push({100, 100, 2}).op(0x42);        // alphas
  code.push({0xff, 0xff0000, 2}).op(0x42);  // colours
  return code.push({type, 5, "mc"}).getVar().push({"beginGradientFill"}).callMethod().pop();
}

}  // namespace

// An unusable call neither begins a fill nor ends the one begun before.
TEST(DrawingScripts, AnUnknownGradientTypeChangesNothing) {
  for (bool filledBefore : {false, true}) {
    Asm code;
    callDropped(code, "_root", "createEmptyMovieClip", {"mc", 1});
    if (filledBefore) callDropped(code, "mc", "beginFill", {0xff0000, 100});
    beginGradient(code, "conic");
    callDropped(code, "mc", "moveTo", {0, 0});
    callDropped(code, "mc", "lineTo", {50, 0});
    callDropped(code, "mc", "lineTo", {50, 50});
    callDropped(code, "mc", "endFill", {});
    traceMember(code, "mc", "_width");
    EXPECT_EQ(run(code), (Lines{filledBefore ? "50" : "0"})) << filledBefore;
  }
}

TEST(DrawingScripts, AGradientBoxFillsWhatItOutlines) {
  Asm code;
  callDropped(code, "_root", "createEmptyMovieClip", {"mc", 1});
  beginGradient(code, "radial");
  callDropped(code, "mc", "moveTo", {0, 0});
  callDropped(code, "mc", "lineTo", {50, 0});
  callDropped(code, "mc", "lineTo", {50, 50});
  callDropped(code, "mc", "lineTo", {0, 50});
  callDropped(code, "mc", "endFill", {});
  traceMember(code, "mc", "_width");
  traceShapeHit(code, "mc", 25, 25);
  EXPECT_EQ(run(code), (Lines{"50", "true"}));
}
