// How frame scripts, gotos and the display list meet: which frames' actions run, which
// instances a jump keeps, in movies made with the SWF writer.
#include <gtest/gtest.h>

#include "Assembler.h"
#include "tests/engine/Fixtures.h"
#include "tests/script/PlayerSession.h"

using namespace plavex;
using namespace plavex::engine;
using namespace plavex::engine::test;
using plavex::script::testing::Asm;
using Lines = std::vector<std::string>;

namespace {

struct Session : PlayerSession {
  explicit Session(std::vector<Tag> tags, int version = 10)
      : PlayerSession(makeMovie(100, 100, std::move(tags)), {.version = version}) {}
};

TEST(TimelineScripts, GotoFrameStopsTheTimeline) {
  // Frame 1 jumps to frame 2 with GotoFrame alone and frame 2 traces: the timeline stays
  // there, so neither frame runs again however long the movie plays.
  Asm first = Asm().push({"frame 1"}).trace().action(0x81, {1, 0});
  Session s({doAction(first), kShow, doAction(Asm().push({"frame 2"}).trace()), kShow});
  s.tick(4);
  EXPECT_EQ(s.lines, (Lines{"frame 1", "frame 2"}));
}

TEST(TimelineScripts, ScriptGoesOnAfterAGotoRemovedItsClip) {
  // A clip's first frame sends the root to frame 2, which removes the clip; the clip's
  // script still finishes its trace before the root's frame 2 runs. Old and new movies alike.
  for (int version : {5, 8}) {
    swf::DefineSprite clip{1, 1, {doAction(Asm().push({"_root"}).getVar().op(0x20).action(0x81, {1, 0})
                                               .action(0x8B, {0}).push({"clip after goto"}).trace()),
                                  kShow}};
    Session s({Tag{clip}, Tag{place(1, 1)}, kShow, Tag{swf::RemoveObject{2, 0, 1}},
               doAction(Asm().push({"root frame 2"}).trace()), kShow},
              version);
    EXPECT_EQ(s.lines, (Lines{"clip after goto", "root frame 2"})) << "SWF " << version;
  }
}

TEST(TimelineScripts, ClipsWithTheSamePathAreEqual) {
  // Two live clips named "twin" at depths 1 and 2 and one named "other": a clip value names
  // its clip by the path, so the twins compare equal (strictly and loosely) while each keeps
  // its own depth.
  Asm script;
  for (auto [name, depth] : {std::pair{"twin", 1}, {"twin", 2}, {"other", 3}})
    callDropped(script, "_root", "createEmptyMovieClip", {name, depth});
  auto atDepth = [&](int depth) {
    script.push({depth, 1, "_root"}).getVar().push({"getInstanceAtDepth"}).callMethod();
  };
  atDepth(1), atDepth(2), script.op(0x66).trace();  // StrictEquals
  atDepth(1), atDepth(2), script.op(0x49).trace();  // Equals2
  atDepth(1), atDepth(3), script.op(0x66).trace();
  script.push({0, 2, 1, "_root"}).getVar().push({"getInstanceAtDepth"}).callMethod();
  script.push({"getDepth"}).callMethod().trace();
  Session s({doAction(script), kShow});
  EXPECT_EQ(s.lines, (Lines{"true", "true", "false", "2"}));
}

TEST(TimelineScripts, AClipHearsOnlyTheEventsItsPlacementSummarises) {
  // Both clips carry handlers for initialize, load and enterFrame; "all" lists every one in
  // the summary of its clip actions, "some" only initialize.
  namespace ev = script::clipevent;
  swf::DefineSprite clip{1, 1, {kShow}};
  auto placed = [](std::uint16_t depth, const std::string& name, std::uint32_t summary) {
    swf::PlaceObject p = place(depth, 1);
    p.name = name;
    p.clipActions = swf::ClipActions{summary, {}};
    for (auto [flag, event] : {std::pair{ev::kInitialize, "initialize"}, {ev::kLoad, "load"},
                               {ev::kEnterFrame, "enterFrame"}})
      p.clipActions->records.push_back({flag, 0, Asm().push({name + " " + event}).trace().bytes()});
    return Tag{p};
  };
  Session s({Tag{clip}, placed(1, "all", ev::kInitialize | ev::kLoad | ev::kEnterFrame),
             placed(2, "some", ev::kInitialize), kShow, kShow});
  s.tick();
  EXPECT_EQ(s.lines, (Lines{"all initialize", "some initialize", "all load", "all enterFrame"}));
}

TEST(TimelineScripts, ARemovedClipWithAnUnloadHandlerStaysUntilTheFrameIsDone) {
  // "kept" gets an onUnload method, "plain" none; both are removed by script. "kept" is still
  // reached by name for the rest of the frame, and gone in the next one.
  Asm script;
  for (auto [name, depth] : {std::pair{"kept", 1}, {"plain", 2}})
    callDropped(script, "_root", "createEmptyMovieClip", {name, depth});
  script.push({"kept"}).getVar().push({"onUnload"}).defineFunction("", {}, Asm().push({"unloaded"}).trace());
  script.setMember();
  for (const char* name : {"kept", "plain"}) callDropped(script, name, "removeMovieClip", {});
  script.traceVar("kept").traceVar("plain");
  Session s({doAction(script), kShow, doAction(Asm().traceVar("kept").op(0x07)), kShow});
  EXPECT_EQ(s.lines, (Lines{"_level0.kept", "undefined", "unloaded"}));
  s.lines.clear();
  s.tick();
  EXPECT_EQ(s.lines, (Lines{"undefined"}));
}

TEST(TimelineScripts, AClipLeavingForItsChildsUnloadEventHearsNothingElse) {
  // The timeline removes "clip" in frame 3; a child inside it has an unload clip event, so
  // frame 3's script still finds "clip", while the clip's enterFrame queued earlier in that
  // tick does not run.
  namespace ev = script::clipevent;
  swf::DefineSprite inner{1, 1, {kShow}};
  swf::PlaceObject child = place(1, 1);
  child.clipActions = swf::ClipActions{ev::kUnload, {{ev::kUnload, 0, Asm().push({"child unload"}).trace().bytes()}}};
  swf::DefineSprite outer{2, 1, {Tag{child}, kShow}};
  swf::PlaceObject clip = place(1, 2);
  clip.name = "clip";
  clip.clipActions =
      swf::ClipActions{ev::kEnterFrame, {{ev::kEnterFrame, 0, Asm().push({"clip enterFrame"}).trace().bytes()}}};
  Session s({Tag{inner}, Tag{outer}, Tag{clip}, kShow, kShow, Tag{swf::RemoveObject{2, 0, 1}},
             doAction(Asm().traceVar("clip")), kShow, doAction(Asm().traceVar("clip").op(0x07)), kShow});
  s.tick();
  EXPECT_EQ(s.lines, (Lines{"clip enterFrame"}));
  s.lines.clear();
  s.tick();
  EXPECT_EQ(s.lines, (Lines{"child unload", "_level0.clip"}));
  s.lines.clear();
  s.tick();
  EXPECT_EQ(s.lines, (Lines{"undefined"}));
}

TEST(TimelineScripts, OnlyAWholeSpriteDefinitionLoops) {
  // Each sprite traces its frames. One whose frames are all closed and whose tags end with
  // an End tag loops; one missing the End tag, or whose last frame has no ShowFrame, plays
  // to its last frame and stays there.
  struct Case {
    const char* name;
    bool ended;
    bool lastFrameClosed;
    Lines traced;
  };
  const Case cases[] = {
      {"whole", true, true, {"1", "2", "1", "2"}},
      {"no End tag", false, true, {"1", "2"}},
      {"last frame open", true, false, {"1", "2"}},
  };
  for (const Case& c : cases) {
    swf::DefineSprite sprite{1, 2, {doAction(Asm().push({"1"}).trace()), kShow, doAction(Asm().push({"2"}).trace())}};
    if (c.lastFrameClosed) sprite.tags.push_back(kShow);
    sprite.ended = c.ended;
    Session s({Tag{sprite}, Tag{place(1, 1)}, kShow});
    s.tick(3);
    EXPECT_EQ(s.lines, c.traced) << c.name;
  }
}

}  // namespace
