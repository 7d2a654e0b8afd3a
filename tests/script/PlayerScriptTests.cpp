// Scripts running in the player core: movies made with the SWF writer and the action
// assembler, played through Player and PlayerScripts as the desktop player does.
#include <gtest/gtest.h>

#include <limits>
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

Asm traced(const std::string& text) { return Asm().push({text}).trace(); }
Asm stopped() { return Asm().op(0x07); }

// Stage properties by number (GetProperty on the current timeline).
Asm pushProperty(int index) { return Asm().push({"", index}).op(0x22); }

// Version 10 movies unless told, the pointer hitting shapes by their bounds; the scripts
// are attached before the first frame arrives, as the desktop player does.
struct Session : PlayerSession {
  Session(const swf::Movie& source, std::size_t tagCount, bool complete, script::ScriptLimits limits = {}, int version = 10)
      : PlayerSession(source, {.version = version, .limits = limits, .tagsArrived = tagCount, .complete = complete,
                               .hitTester = onShapeBounds}) {}
  explicit Session(const swf::Movie& source, script::ScriptLimits limits = {})
      : Session(source, source.tags.size(), true, limits) {}
};

swf::Movie build(std::vector<Tag> tags) { return makeMovie(100, 100, std::move(tags)); }

// ---- a preloader, a play button and stop() frames --------------------------------

// Frame 1 "loading"; frame 2 loops back while frames are missing; frame 3 shows a button
// whose release plays on and stops; frame 4 "content" and stops.
std::vector<Tag> preloaderMovie() {
  swf::DefineButton button = plainButton(2, 1);
  button.condActions = {swf::ButtonCondAction{0x0008, Asm().op(0x06).bytes()}};  // on release: play()

  Asm preload = Asm()
                    .push({"", 12}).op(0x22)  // _framesloaded
                    .push({"", 5}).op(0x22)   // _totalframes
                    .op(0x48)                 // <
                    .ifTrue("wait")
                    .jump("end")
                    .label("wait")
                    .action(0x81, {0, 0})  // gotoAndPlay(1)
                    .op(0x06)
                    .label("end");
  return {Tag{rectShape(1, 0, 0, 400, 400, solid(255, 0, 0))},
          Tag{button},
          doAction(traced("loading")),
          kShow,
          doAction(preload),
          kShow,
          Tag{place(1, 2)},
          doAction(traced("menu").op(0x07)),
          kShow,
          doAction(traced("content").op(0x07)),
          kShow};
}

TEST(PlayerScripts, PreloaderWaitsPlayButtonPlaysStopFramesHold) {
  auto whole = makeMovie(100, 100, preloaderMovie());
  // The first two frames arrive; the rest is still loading.
  std::size_t shown = 0, split = 0;
  for (; split < whole.tags.size() && shown < 2; ++split)
    if (std::holds_alternative<swf::ShowFrame>(whole.tags[split].body)) ++shown;
  Session s(whole, split, false);
  auto data = s.movie;
  s.tick(4);
  EXPECT_EQ(s.lines, Lines(5, "loading")) << "frame 2 sends the preloader back to frame 1";
  EXPECT_LT(s.player->currentFrame(), 2);

  for (std::size_t i = split; i < whole.tags.size(); ++i) data->appendTag(whole.tags[i]);
  data->markComplete();
  s.lines.clear();
  while (s.player->currentFrame() != 1) s.tick();  // back at the preloader's check
  s.tick();
  EXPECT_EQ(s.lines.back(), "menu");
  s.tick(5);
  EXPECT_EQ(s.player->currentFrame(), 2) << "stop() holds the menu frame";
  EXPECT_EQ(s.lines.back(), "menu");

  s.click(100, 100);  // twips, on the button
  s.tick();
  EXPECT_EQ(s.lines.back(), "content");
  s.tick(3);
  EXPECT_EQ(s.player->currentFrame(), 3);
  EXPECT_EQ(std::count(s.lines.begin(), s.lines.end(), "content"), 1);
}

TEST(PlayerScripts, RunawayScriptIsStoppedAndThePlayerGoesOn) {
  script::ScriptLimits limits;
  limits.timeout = std::chrono::milliseconds(200);
  Asm endless = Asm().label("top").jump("top");
  Session s(build({doAction(endless), kShow, doAction(traced("next frame").op(0x07)), kShow}), limits);
  EXPECT_NE(s.scripts->lastProblem().find("too long"), std::string::npos);
  s.tick();
  EXPECT_EQ(s.lines, (Lines{"next frame"}));
}

// The movie's ScriptLimits tag sets how deep calls nest, within the player's own bound.
TEST(PlayerScripts, ScriptLimitsTagSetsTheRecursionDepthWithinABound) {
  struct Case {
    std::uint16_t asked;
    int expected;
  };
  for (Case c : {Case{0, 256}, Case{40, 40}, Case{600, 600}, Case{65535, 1000}}) {
    // function r(n) { _root.depth = n; r(n + 1) } r(1); next frame: trace(depth)
    Asm body = Asm().push({"_root.depth", "n"}).getVar().setVar().push({"n"}).getVar().push({1}).add2().push({1, "r"}).callFunction().pop();
    Asm frame1 = Asm().defineFunction("r", {"n"}, body).push({1, 1, "r"}).callFunction().pop();
    swf::ScriptLimits limits;
    limits.maxRecursionDepth = c.asked;
    limits.scriptTimeoutSeconds = 30;
    Session s(build({Tag{limits}, doAction(frame1), kShow, doAction(Asm().traceVar("depth").op(0x07)), kShow}));
    s.tick();
    ASSERT_EQ(s.lines.size(), 1u) << c.asked;
    int depth = std::stoi(s.lines[0]);
    EXPECT_LE(depth, c.expected) << c.asked;
    EXPECT_GE(depth, c.expected - 2) << c.asked;
    EXPECT_EQ(s.scripts->vm().limits().timeout, std::chrono::seconds(30));
  }
}

// ---- clip events and their order ---------------------------------------------------

swf::ClipActions clipEvents(std::vector<std::pair<std::uint32_t, std::string>> events) {
  swf::ClipActions actions;
  for (auto& [flag, text] : events) {
    actions.allEventFlags |= flag;
    actions.records.push_back(swf::ClipActionRecord{flag, 0, traced(text).bytes()});
  }
  return actions;
}

TEST(PlayerScripts, ClipEventsRunInTheReferenceOrder) {
  namespace ev = script::clipevent;
  swf::DefineSprite child{3, 1, {doAction(traced("child frame")), kShow}};
  swf::PlaceObject childPlace = place(1, 3);
  childPlace.clipActions = clipEvents({{ev::kLoad, "child load"}, {ev::kEnterFrame, "child enterFrame"},
                                       {ev::kUnload, "child unload"}});
  swf::DefineSprite parent{4, 1, {doAction(traced("parent frame")), Tag{childPlace}, kShow}};
  swf::PlaceObject parentPlace = place(1, 4);
  parentPlace.clipActions = clipEvents({{ev::kInitialize, "parent initialize"}, {ev::kLoad, "parent load"},
                                        {ev::kEnterFrame, "parent enterFrame"}, {ev::kUnload, "parent unload"}});
  Session s(build({Tag{child}, Tag{parent}, doAction(traced("root 1")), Tag{parentPlace}, kShow,
                   doAction(traced("root 2")), kShow, Tag{removeAt(1)}, doAction(traced("root 3").op(0x07)),
                   kShow}));
  EXPECT_EQ(s.lines, (Lines{"parent initialize", "root 1", "parent load", "parent frame", "child load",
                            "child frame"}));
  s.lines.clear();
  s.tick();
  EXPECT_EQ(s.lines, (Lines{"child enterFrame", "parent enterFrame", "root 2"})) << "the newest clip runs first";
  s.lines.clear();
  s.tick();
  // Removed in this tick: their enterFrame events do not run, their unload events do, children first.
  EXPECT_EQ(s.lines, (Lines{"child unload", "parent unload", "root 3"}));
}

// ---- scripted instances -------------------------------------------------------------

Asm callMethod(const std::string& target, const std::string& method, std::initializer_list<script::testing::PushItem> args) {
  Asm a;
  // Arguments go last to first.
  std::vector<script::testing::PushItem> list(args);
  for (auto it = list.rbegin(); it != list.rend(); ++it) a.push({*it});
  a.push({static_cast<int>(list.size())});
  a.push({target}).getVar().push({method}).callMethod();
  return a;
}

TEST(PlayerScripts, AttachedClipsHaveScriptDepthsAndSurviveTheTimeline) {
  swf::DefineSprite item{2, 1, {Tag{place(1, 1)}, kShow}};
  swf::ExportAssets exports{{swf::AssetEntry{2, "item"}}};
  Asm attach = callMethod("_root", "attachMovie", {"item", "a", 5}).pop();
  attach.push({"a._x", 12.5}).setVar();
  Asm report = Asm()
                   .push({"a"}).getVar().trace()
                   .push({0}).push({"a"}).getVar().push({"getDepth"}).callMethod().trace()
                   .push({0}).push({"_root"}).getVar().push({"getNextHighestDepth"}).callMethod().trace()
                   .push({"a._x"}).getVar().trace();
  Session s(build({Tag{rectShape(1, 0, 0, 20, 20, solid(0, 0, 255))}, Tag{item}, Tag{exports}, doAction(attach),
                   kShow, doAction(report), kShow, doAction(Asm().action(0x81, {1, 0}).op(0x06)), kShow}));
  s.tick();
  EXPECT_EQ(s.lines, (Lines{"_level0.a", "5", "6", "12.5"}));
  s.lines.clear();
  s.tick(2);  // frame 3 goes back to frame 2 (running its actions again): the rewind keeps what scripts made
  EXPECT_EQ(s.lines, (Lines{"_level0.a", "5", "6", "12.5", "_level0.a", "5", "6", "12.5"}));
}

TEST(PlayerScripts, ScriptSetPropertiesStopTheTimelineMovingTheClip) {
  swf::DefineSprite clip{2, 1, {kShow}};
  swf::PlaceObject named = place(1, 2, 0, 0);
  named.name = "mc";
  Session s(build({Tag{clip}, Tag{named}, doAction(Asm().push({"mc._x", 30}).setVar()), kShow, Tag{move(1, 400, 0)},
                   doAction(Asm().traceVar("mc._x").op(0x07)), kShow}));
  s.tick();
  EXPECT_EQ(s.lines, (Lines{"30"}));
}

// ---- hostile scripts ------------------------------------------------------------------

TEST(PlayerScripts, HostileStageScriptsEndWithoutHangingOrCrashing) {
  // A clip whose first frame attaches another of itself inside itself, and one that
  // removes itself from its own enterFrame and then keeps using `this`.
  namespace ev = script::clipevent;
  Asm selfAttach = callMethod("this", "attachMovie", {"loop", "inner", 1}).pop();
  swf::DefineSprite loop{2, 1, {doAction(selfAttach), kShow}};
  swf::ExportAssets exports{{swf::AssetEntry{2, "loop"}, swf::AssetEntry{3, "gone"}}};
  swf::PlaceObject loopPlace = place(1, 2);
  loopPlace.name = "loop1";

  Asm removeThenUse = callMethod("this", "swapDepths", {10}).pop();
  removeThenUse.raw(callMethod("this", "removeMovieClip", {}).pop().bytes());
  removeThenUse.push({"this"}).getVar().push({"_x"}).getMember().pop().push({"_x", 5}).setVar();
  swf::DefineSprite gone{3, 2, {kShow, kShow}};
  swf::PlaceObject gonePlace = place(2, 3);
  swf::ClipActions onEnter;
  onEnter.allEventFlags = ev::kEnterFrame;
  onEnter.records.push_back({ev::kEnterFrame, 0, removeThenUse.bytes()});
  gonePlace.clipActions = onEnter;

  Session s(build({Tag{loop}, Tag{gone}, Tag{exports}, Tag{loopPlace}, Tag{gonePlace}, kShow,
                   doAction(traced("still playing")), kShow}));
  s.tick(3);
  EXPECT_NE(std::find(s.lines.begin(), s.lines.end(), "still playing"), s.lines.end());
  EXPECT_EQ(s.player->displayList().at(2), nullptr);
}

// ---- paths, targets and references ------------------------------------------------

Asm setTarget(const std::string& path) {
  std::vector<std::uint8_t> payload(path.begin(), path.end());
  payload.push_back(0);
  return Asm().action(0x8B, payload);
}

swf::PlaceObject named(std::uint16_t depth, std::uint16_t character, const std::string& name) {
  swf::PlaceObject p = place(depth, character);
  p.name = name;
  return p;
}

// The root holds a clip "mc" (with a named shape "box" and a variable foo) and a named
// shape "dot"; the root's own n is "root", the clip's n is "clip".
std::vector<Tag> pathMovie(const Asm& script) {
  swf::DefineSprite clip{2, 1, {Tag{named(1, 1, "box")}, kShow}};
  Asm setup = Asm().push({"n", "root"}).setVar().push({"mc.n", "clip"}).setVar().push({"mc.foo", "bar"}).setVar();
  return {Tag{rectShape(1, 0, 0, 20, 20, solid(0, 0, 255))}, Tag{clip}, Tag{named(1, 2, "mc")},
          Tag{named(2, 1, "dot")}, doAction(setup), doAction(script), kShow};
}

TEST(PlayerScripts, VariablePathsNameClipsShapesAndVariables) {
  struct Case {
    const char* path;
    const char* traced;
  } cases[] = {
      {"mc.foo", "bar"},            // dots reach variables
      {"mc:foo", "bar"},            // so does the colon form
      {"mc/foo", "undefined"},      // a slash names clips only
      {"/mc:foo", "bar"},           // from the root
      {"mc//:foo", "undefined"},    // an empty step names nothing
      {"dot", "_level0"},           // a named shape stands for its clip
      {"mc.box", "_level0.mc"},
      {"/mc/box", "_level0.mc"},
  };
  for (const auto& c : cases) {
    Session s(build(pathMovie(Asm().traceVar(c.path))));
    EXPECT_EQ(s.lines, (Lines{c.traced})) << c.path;
  }
}

TEST(PlayerScripts, TellTargetPutsTheTargetInTheScopeChain) {
  Asm script = setTarget("mc").traceVar("n").push({"made", "here"}).setVar();
  script.raw(setTarget("nothing").traceVar("n").bytes());
  script.raw(setTarget("").traceVar("n").traceVar("made").traceVar("mc.made").bytes());
  Session s(build(pathMovie(script)));
  // A target that is not found leaves the root in its place.
  EXPECT_EQ(s.lines, (Lines{"clip", "root", "root", "undefined", "here"}));
}

TEST(PlayerScripts, AnEmptyPropertyPathIsTheToldTarget) {
  // _target of "" inside tellTarget, then set and read _x of "" there and outside.
  Asm script = setTarget("mc").push({"", 11}).op(0x22).trace().push({"", 0, 7}).op(0x23);
  script.raw(setTarget("").push({"", 11}).op(0x22).trace().push({"mc", 0}).op(0x22).trace().push({"", 0}).op(0x22).trace().bytes());
  Session s(build(pathMovie(script)));
  EXPECT_EQ(s.lines, (Lines{"/mc", "/", "7", "0"}));
}

TEST(PlayerScripts, Swf5FunctionsRunOnTheClipTheyAreCalledOnWithoutAClosure) {
  // function f() { var n = "local"; return function () { trace(n); trace(_target); }; }
  Asm inner = Asm().traceVar("n").push({"", 11}).op(0x22).trace();
  Asm outer = Asm().push({"n", "local"}).op(0x3C).defineFunction("", {}, inner).ret();
  Asm script = Asm().defineFunction("f", {}, outer);
  script.push({"g", 0, "f"}).op(0x3D).setVar();              // g = f()
  script.push({0, "g"}).op(0x3D).op(0x17);                     // g(): the root's n
  script.push({"mc"}).getVar().push({"g", "g"}).getVar().setMember();
  script.push({0, "mc"}).getVar().push({"g"}).callMethod().op(0x17);  // mc.g(): the clip's n
  const swf::Movie movie = build(pathMovie(script));
  Session s(movie, movie.tags.size(), true, {}, 5);
  EXPECT_EQ(s.lines, (Lines{"root", "/", "clip", "/mc"}));
}

TEST(PlayerScripts, TargetPathsStartAtTheTargetNotInTheScopeChain) {
  // _global.mc2 names the clip, but a target path only looks below the current target.
  Asm script = Asm().push({"_global"}).getVar().push({"mc2"}).push({"mc"}).getVar().setMember();
  script.raw(setTarget("mc").push({"mc2", 0}).op(0x22).trace().push({"/mc", 0}).op(0x22).trace().bytes());
  Session s(build(pathMovie(script)));
  EXPECT_EQ(s.lines, (Lines{"undefined", "0"}));
}

TEST(PlayerScripts, RemovedClipReadsAsAnEmptyPath) {
  Asm script = callMethod("_root", "createEmptyMovieClip", {"made", 3}).storeRegister(1).pop();
  script.raw(callMethod("made", "removeMovieClip", {}).pop().bytes());
  script.push({script::testing::Reg{1}}).trace();
  script.push({script::testing::Reg{1}}).push({"_x"}).getMember().trace();
  Session s(build(pathMovie(script)));
  EXPECT_EQ(s.lines, (Lines{"", "undefined"}));
}

TEST(PlayerScripts, CallRunsAnotherFramesActionsOnItsTimeline) {
  // Frame 3 of the root (labelled "later") traces n; frame 1 calls it through a label and
  // a number, and the clip's frame 2 through a path; neither timeline goes there.
  swf::DefineSprite clip{2, 2, {kShow, doAction(Asm().push({"in clip "}).push({"n"}).getVar().add2().trace()), kShow}};
  Asm call = Asm().op(0x07).push({"later"}).action(0x9E, {}).push({3}).action(0x9E, {}).push({"mc:2"}).action(0x9E, {}).push({"after"}).trace();
  Session s(build({Tag{clip}, Tag{named(1, 2, "mc")}, doAction(Asm().push({"n", "root"}).setVar().push({"mc.n", "clip"}).setVar()),
                   doAction(call), kShow, kShow, Tag{swf::FrameLabel{"later"}},
                   doAction(Asm().push({"in root "}).push({"n"}).getVar().add2().trace()), kShow}));
  EXPECT_EQ(s.lines, (Lines{"in root root", "in root root", "in clip clip", "after"}));
}

TEST(PlayerScripts, FocusRectIsTheRootsUntilAClipSetsItsOwn) {
  Asm script = Asm().traceVar("_focusrect").traceVar("mc._focusrect");
  script.push({"_focusrect", "0"}).setVar().traceVar("_focusrect");
  script.push({"_focusrect", "no number"}).setVar().traceVar("_focusrect");
  script.push({"mc._focusrect", false}).setVar().traceVar("mc._focusrect");
  Session s(build(pathMovie(script)));
  EXPECT_EQ(s.lines, (Lines{"true", "null", "false", "true", "false"}));
}

TEST(PlayerScripts, LockRootIsFalseUntilAClipSetsIt) {
  Asm script = Asm().traceVar("mc._lockroot");
  script.push({"mc"}).getVar().push({"_lockroot", true}).setMember();
  script.traceVar("mc._lockroot").traceVar("_lockroot");
  Session s(build(pathMovie(script)));
  EXPECT_EQ(s.lines, (Lines{"false", "true", "false"}));
}

TEST(PlayerScripts, FocusRectOfAClipIsAFlagWhileTheRootsIgnoresNullAndUndefined) {
  using script::testing::NullV;
  using script::testing::Undef;
  Asm script;
  // The root's setting stays as it was for null and undefined.
  script.push({"_focusrect", true}).setVar().push({"_focusrect", NullV{}}).setVar().traceVar("_focusrect");
  script.push({"_focusrect", false}).setVar().push({"_focusrect", Undef{}}).setVar().traceVar("_focusrect");
  // A clip's converts as a flag (a string by its length); null hands it back to the root.
  script.push({"mc._focusrect", "0"}).setVar().traceVar("mc._focusrect");
  script.push({"mc._focusrect", ""}).setVar().traceVar("mc._focusrect");
  script.push({"mc._focusrect", NullV{}}).setVar().traceVar("mc._focusrect");
  script.push({"mc._focusrect", 2}).setVar().traceVar("mc._focusrect");
  script.push({"mc._focusrect", Undef{}}).setVar().traceVar("mc._focusrect");
  Session s(build(pathMovie(script)));
  EXPECT_EQ(s.lines, (Lines{"true", "false", "true", "false", "null", "true", "null"}));
}

}  // namespace

namespace {

using script::testing::NullV;
using script::testing::PushItem;
using script::testing::Undef;

// Sets property `index` of `_level0` to 1, then to `value`, and traces what it reads.
Asm setRootProperty(int index, PushItem value) {
  Asm a = Asm().push({"_level0", index, 1}).op(0x23);
  a.push({"_level0", index}).push({value}).op(0x23);
  return a.push({"_level0", index}).op(0x22).trace();
}

TEST(PlayerScripts, TheRootKeepsThePropertiesScriptsSetOnIt) {
  struct Case {
    int index;
    PushItem value;
    const char* traced;
  } cases[] = {
      {0, 2, "2"},                                        // _x
      {0, "10x", "1"},                                    // no number: the old value stays
      {0, Undef{}, "1"},
      {0, std::numeric_limits<double>::infinity(), "-107374182.4"},
      {2, -5, "-5"},                                      // _xscale: a negative scale reads back
      {2, std::numeric_limits<double>::infinity(), "Infinity"},
      {6, 2, "1.953125"},                                 // _alpha in 256ths
      {6, std::numeric_limits<double>::infinity(), "0"},
      {7, 0, "false"},                                    // _visible
      {7, "abc", "true"},                                 // a string that is no number changes nothing
      {10, 1.5, "1.5"},                                   // _rotation
      {10, std::numeric_limits<double>::infinity(), "NaN"},
      {13, "named", "named"},                             // _name
      {17, "no number", "true"},                          // _focusrect: kept
      {17, 0, "false"},
      {16, -5, "1"},                                      // _highquality: 0, 1 or 2
      {16, 10, "2"},
      {16, NullV{}, "1"},
      {18, 1.5, "1"},                                     // _soundbuftime in whole seconds
  };
  for (const auto& c : cases) {
    Session s(build({doAction(setRootProperty(c.index, c.value)), kShow}));
    EXPECT_EQ(s.lines, (Lines{c.traced})) << c.index << " -> " << c.traced;
  }
}

TEST(PlayerScripts, QualityFollowsHighQuality) {
  // _quality names the level _highquality sets; a name it does not know changes nothing.
  Asm script = Asm().push({"_level0", 16, 0}).op(0x23).push({"_level0", 19}).op(0x22).trace();
  script.push({"_level0", 19, "nonsense"}).op(0x23).push({"_level0", 19}).op(0x22).trace();
  script.push({"_level0", 16, 2}).op(0x23).push({"_level0", 19}).op(0x22).trace();
  script.push({"_level0", 19, "low"}).op(0x23).push({"_level0", 16}).op(0x22).trace();
  Session s(build({doAction(script), kShow}));
  EXPECT_EQ(s.lines, (Lines{"LOW", "LOW", "BEST", "0"}));
}

TEST(PlayerScripts, SetPropertyConvertsObjectsThroughValueOf) {
  // o = {valueOf: function () { return 30; }}; setProperty(_level0, _x, o)
  Asm script = Asm().push({"o", 0, "Object"}).op(0x40).setVar();
  script.push({"o"}).getVar().push({"valueOf"}).defineFunction("", {}, Asm().push({30}).ret()).setMember();
  script.push({"_level0", 0, "o"}).getVar().op(0x23).push({"_level0", 0}).op(0x22).trace();
  Session s(build({doAction(script), kShow}));
  EXPECT_EQ(s.lines, (Lines{"30"}));
}

}  // namespace

namespace {

// trace(target.transform.kind.field)
Asm traceTransformField(const std::string& target, const char* kind, const char* field) {
  return Asm().push({target}).getVar().push({"transform"}).getMember().push({kind}).getMember().push({field}).getMember().trace();
}

TEST(PlayerScripts, ConcatenatedTransformsIncludeTheRootsOwnPlacement) {
  // _root._x = 10; _root.transform.colorTransform = new flash.geom.ColorTransform(0.5, 1, 1, 1, 0, 0, 0, 0)
  Asm script = Asm().push({"_root"}).getVar().push({"_x", 10}).setMember();
  script.raw(callMethod("_root", "createEmptyMovieClip", {"made", 3}).pop().bytes());
  script.push({"made"}).getVar().push({"_x", 5}).setMember();
  script.push({"_root"}).getVar().push({"transform"}).getMember().push({"colorTransform"});
  script.push({0, 0, 0, 0, 1, 1, 1, 0.5, 8, "flash"}).getVar().push({"geom"}).getMember().push({"ColorTransform"}).op(0x53);
  script.setMember();
  script.raw(traceTransformField("_root", "matrix", "tx").bytes());
  script.raw(traceTransformField("_root", "colorTransform", "redMultiplier").bytes());
  script.raw(traceTransformField("made", "matrix", "tx").bytes());
  script.raw(traceTransformField("made", "concatenatedMatrix", "tx").bytes());
  script.raw(traceTransformField("made", "concatenatedColorTransform", "redMultiplier").bytes());
  Session s(build(pathMovie(script)));
  EXPECT_EQ(s.lines, (Lines{"10", "0.5", "5", "15", "0.5"}));
}

}  // namespace

namespace {

TEST(PlayerScripts, LocalToGlobalConvertsOnlyPointsWithTheirOwnNumbers) {
  // mc sits at (0, 0) with _x = 5 set here; a point whose x or y is no number of its own stays as it is.
  struct Case {
    PushItem y;
    const char* traced;
  } cases[] = {{3, "15"}, {"3", "10"}, {true, "10"}, {NullV{}, "10"}};
  for (const auto& c : cases) {
    Asm script = Asm().push({"mc"}).getVar().push({"_x", 5}).setMember();
    script.push({"p", "x", 10, "y"}).push({c.y}).push({2}).op(0x43).setVar();
    script.push({"p"}).getVar().push({1, "mc"}).getVar().push({"localToGlobal"}).callMethod().pop();
    script.push({"p"}).getVar().push({"x"}).getMember().trace();
    Session s(build(pathMovie(script)));
    EXPECT_EQ(s.lines, (Lines{c.traced})) << c.traced;
  }
}

}  // namespace
