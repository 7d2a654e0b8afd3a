// Movie clips as scripts see them through their lives: the names unnamed instances get,
// depths, duplicates, rewinds and geometry, in movies made with the SWF writer.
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
using plavex::script::testing::PushItem;
using Lines = std::vector<std::string>;

namespace {

// A 100 x 100 version 10 movie played with scripts, its traces collected.
struct Session : PlayerSession {
  explicit Session(std::vector<Tag> tags, int version = 10)
      : PlayerSession(makeMovie(100, 100, std::move(tags)), {.version = version}) {}
};

// target.method(args...), its result left on the stack.
Asm callMethod(const std::string& target, const std::string& method, std::initializer_list<PushItem> args) {
  Asm a;
  std::vector<PushItem> list(args);
  for (auto it = list.rbegin(); it != list.rend(); ++it) a.push({*it});
  a.push({static_cast<int>(list.size())});
  a.push({target}).getVar().push({method}).callMethod();
  return a;
}

swf::PlaceObject named(std::uint16_t depth, std::uint16_t character, const std::string& name) {
  swf::PlaceObject p = place(depth, character);
  p.name = name;
  return p;
}

// ---- names of unnamed instances -----------------------------------------------------

TEST(ClipLifecycle, OnlyScriptableInstancesUseUpAnInstanceNumber) {
  // Depths 1 and 3 hold shapes, 2 a sprite, 4 a button: the shapes get no name (scripts
  // reach their clip instead) and the sprite and the button are instance1 and instance2.
  swf::DefineSprite clip{2, 1, {kShow}};
  Asm report;
  for (int depth = 1; depth <= 4; ++depth)
    report.raw(callMethod("_root", "getInstanceAtDepth", {depth - 16384}).trace().bytes());
  Session s({Tag{rectShape(1, 0, 0, 20, 20, solid(0, 0, 255))}, Tag{clip}, Tag{plainButton(3, 1)}, Tag{place(1, 1)},
             Tag{place(2, 2)}, Tag{place(3, 1)}, Tag{place(4, 3)}, doAction(report), kShow});
  EXPECT_EQ(s.lines, (Lines{"_level0", "_level0.instance1", "_level0", "_level0.instance2"}));
}

// ---- depths scripts place at ---------------------------------------------------------

TEST(ClipLifecycle, CloneSpriteTakesTheWholeDepthRange) {
  // CloneSprite counts from the timeline depths: 2130706428 is the highest script depth, one
  // more places nothing, and neither lands on the other.
  swf::DefineSprite clip{2, 1, {kShow}};
  Asm script = Asm().push({"src", "a", 2130706428}).op(0x24).push({"src", "b", 2130706429}).op(0x24);
  script.traceVar("a").traceVar("b");
  script.raw(callMethod("a", "getDepth", {}).trace().bytes());
  Session s({Tag{clip}, Tag{named(1, 2, "src")}, doAction(script), kShow});
  EXPECT_EQ(s.lines, (Lines{"_level0.a", "undefined", "2130690044"}));
}

TEST(ClipLifecycle, GoingBackRemovesWhatScriptsPutAtTimelineDepths) {
  // Frame 1 makes "low" at depth -100 (among the timeline's depths) and "high" at 5, once;
  // frame 2 goes back to frame 1, which rebuilds the timeline's depths.
  Asm first = Asm().push({"done"}).getVar().ifTrue("made").push({"done", true}).setVar();
  first.raw(callMethod("_root", "createEmptyMovieClip", {"low", -100}).pop().bytes());
  first.raw(callMethod("_root", "createEmptyMovieClip", {"high", 5}).pop().bytes());
  first.label("made").traceVar("low").traceVar("high");
  Session s({doAction(first), kShow, doAction(Asm().action(0x81, {0, 0}).op(0x07)), kShow});
  EXPECT_EQ(s.lines, (Lines{"_level0.low", "_level0.high"}));
  s.lines.clear();
  s.tick();
  EXPECT_EQ(s.lines, (Lines{"undefined", "_level0.high"}));
}

TEST(ClipLifecycle, ForInListsAClipsVariablesThenItsNamedChildrenTopFirst) {
  // Children made at depths 1, 5 and 3 of "holder", then a variable on it; for..in gives
  // the variable, then the children from the top depth down (no shapes, nothing twice).
  Asm script;
  script.raw(callMethod("_root", "createEmptyMovieClip", {"holder", 1}).pop().bytes());
  for (auto [name, depth] : {std::pair{"c1", 1}, {"c3", 5}, {"c2", 3}})
    script.raw(callMethod("holder", "createEmptyMovieClip", {name, depth}).pop().bytes());
  script.push({"holder"}).getVar().push({"foo", 2}).setMember();
  script.push({"keys", ""}).setVar().push({"holder"}).getVar().op(0x55);  // Enumerate2
  script.label("next").storeRegister(0).push({script::testing::NullV{}}).op(0x49).ifTrue("done");
  script.push({"keys", "keys"}).getVar().push({script::testing::Reg{0}}).add2().push({" "}).add2().setVar();
  script.jump("next").label("done").traceVar("keys");
  Session s({doAction(script), kShow});
  EXPECT_EQ(s.lines, (Lines{"foo c3 c2 c1 "}));
}

// ---- registered classes ------------------------------------------------------------

TEST(ClipLifecycle, AttachedClipGetsItsClassAndInitObjectBeforeTheScriptGoesOn) {
  // function C() { trace("constructed " + this.v); }
  // C.prototype.addProperty("w", getter, function () { trace("set w"); });
  // Object.registerClass("item", C); attachMovie("item", "a", 1, {v: "init", w: 1}); trace("after");
  Asm constructor = Asm().push({"constructed "}).push({"this"}).getVar().push({"v"}).getMember().add2().trace();
  Asm script = Asm().defineFunction("C", {}, constructor);
  script.defineFunction("", {"x"}, Asm().push({"set w"}).trace())
      .defineFunction("", {}, Asm().push({0}).ret())
      .push({"w", 3, "C"}).getVar().push({"prototype"}).getMember().push({"addProperty"}).callMethod().pop();
  script.push({"C"}).getVar().push({"item", 2, "Object"}).getVar().push({"registerClass"}).callMethod().pop();
  script.push({"v", "init", "w", 1, 2}).op(0x43);  // InitObject
  script.push({1, "a", "item", 4, "_root"}).getVar().push({"attachMovie"}).callMethod().pop();
  script.push({"after"}).trace();
  swf::DefineSprite item{2, 1, {kShow}};
  swf::ExportAssets exports{{swf::AssetEntry{2, "item"}}};
  Session s({Tag{item}, Tag{exports}, doAction(script), kShow});
  EXPECT_EQ(s.lines, (Lines{"set w", "constructed init", "after"}));
}

// ---- geometry -------------------------------------------------------------------------

TEST(ClipLifecycle, ScaleAndRotationReadBackAsTheScriptSetThem) {
  // The matrix keeps neither a negative scale's sign nor exact degrees; the clip does.
  struct Case {
    const char* property;
    double set;
    const char* traced;
  } cases[] = {{"_xscale", -321, "-321"}, {"_yscale", -123, "-123"}, {"_rotation", 27, "27"},
               {"_rotation", 181, "-179"}, {"_rotation", -180, "-180"}};
  swf::DefineSprite clip{2, 1, {kShow}};
  for (const auto& c : cases) {
    Asm script = Asm().push({"mc"}).getVar().push({c.property, c.set}).setMember();
    script.push({"mc"}).getVar().push({c.property}).getMember().trace();
    Session s({Tag{clip}, Tag{named(1, 2, "mc")}, doAction(script), kShow});
    EXPECT_EQ(s.lines, (Lines{c.traced})) << c.property << " " << c.set;
  }
}

}  // namespace
