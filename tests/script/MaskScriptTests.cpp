// MovieClip.setMask: which clip masks which as scripts change it, and what the stage shows
// of a masked clip (only inside the mask's fills, the mask itself never, soft edges at
// high quality).
#include <gtest/gtest.h>

#include <QImage>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Assembler.h"
#include "engine/core/Movie.h"
#include "engine/core/Player.h"
#include "engine/core/Timeline.h"
#include "engine/render/StageRenderer.h"
#include "engine/script/player/PlayerScripts.h"
#include "tests/engine/Fixtures.h"
#include "tests/script/PlayerSession.h"

using namespace plavex;
using namespace plavex::engine;
using namespace plavex::engine::test;
using plavex::script::testing::Asm;
using plavex::script::testing::NullV;
using plavex::script::testing::Undef;
using Lines = std::vector<std::string>;

namespace {

constexpr int kStagePx = 100;

// A sprite holding one rectangle (pixels), placed on the root with a name.
void addRectClip(std::vector<Tag>& tags, std::uint16_t id, double x, double y, double w, double h, swf::FillStyle fill,
                 std::uint16_t depth, const std::string& name) {
  tags.push_back(Tag{rectShape(id, static_cast<std::int32_t>(x * 20), static_cast<std::int32_t>(y * 20),
                               static_cast<std::int32_t>(w * 20), static_cast<std::int32_t>(h * 20), fill)});
  swf::DefineSprite sprite;
  sprite.id = static_cast<std::uint16_t>(id + 1);
  sprite.frameCount = 1;
  sprite.tags = {Tag{place(1, id)}, Tag{swf::ShowFrame{}}};
  tags.push_back(Tag{sprite});
  swf::PlaceObject p = place(depth, sprite.id);
  p.name = name;
  tags.push_back(Tag{p});
}

// The stage of every case: `content` (red, the whole stage), below the masks `m` (blue,
// x 40.5 to 60.5 px) and `m2` (green, x 0 to 20 px), and `other` (red, a strip at the bottom).
std::vector<Tag> maskStage() {
  std::vector<Tag> tags;
  addRectClip(tags, 1, 0, 0, kStagePx, kStagePx, solid(255, 0, 0), 1, "content");
  addRectClip(tags, 3, 40.5, 0, 20, kStagePx, solid(0, 0, 255), 2, "m");
  addRectClip(tags, 5, 0, 0, 20, kStagePx, solid(0, 255, 0), 3, "m2");
  addRectClip(tags, 7, 0, 90, kStagePx, 10, solid(255, 0, 0), 4, "other");
  return tags;
}

swf::Movie withScript(const Asm& code, std::vector<Tag> tags) {
  tags.push_back(doAction(code));
  tags.push_back(kShow);
  return makeMovie(kStagePx, kStagePx, std::move(tags));
}

// The renderer comes first: the session's pointer hits through it from the first frame.
struct WithRenderer {
  render::StageRenderer renderer;
};

// One frame of script after the stage above, played through the player core.
struct Played : WithRenderer, PlayerSession {
  explicit Played(const Asm& code, std::vector<Tag> tags = maskStage())
      : PlayerSession(withScript(code, std::move(tags)), {.version = 10, .hitTester = renderer.hitTester()}) {}
  const DisplayObject* clip(const std::string& name) {
    return player->root().displayList().byName(name);
  }
  // The name of the clip masking `name` by script; empty when none does.
  std::string maskOf(const std::string& name) {
    const DisplayObject* o = clip(name);
    const DisplayObject* mask = o ? resolve(o->scriptMask) : nullptr;
    return mask ? mask->placement.name : std::string();
  }
  QImage picture(bool antialias) {
    render::StageOptions options;
    options.viewport = QSize(kStagePx, kStagePx);
    options.scaleMode = render::ScaleMode::ExactFit;
    options.background = QColor(Qt::white);
    options.antialias = antialias;
    return renderer.render(*player, options).copy();
  }
};

// target.setMask(mask clip named `mask`).
Asm& setMaskClip(Asm& a, const char* target, const char* mask) {
  a.push({mask}).getVar();
  return a.push({1, target}).getVar().push({"setMask"}).callMethod().pop();
}

struct RelationCase {
  const char* name;
  std::function<void(Asm&)> script;
  std::string contentMask, otherMask;
  bool mIsMask;
};

}  // namespace

TEST(SetMask, RelationsAsScriptsChangeThem) {
  const std::vector<RelationCase> cases = {
      {"made", [](Asm& a) { setMaskClip(a, "content", "m"); }, "m", "", true},
      {"by target path", [](Asm& a) { callDropped(a, "content", "setMask", {"m"}); }, "m", "", true},
      {"replaced", [](Asm& a) { setMaskClip(a, "content", "m"), setMaskClip(a, "content", "m2"); }, "m2", "", false},
      {"removed by null", [](Asm& a) { setMaskClip(a, "content", "m"), callDropped(a, "content", "setMask", {NullV{}}); },
       "", "", false},
      {"removed by undefined",
       [](Asm& a) { setMaskClip(a, "content", "m"), callDropped(a, "content", "setMask", {Undef{}}); }, "", "", false},
      {"mask taken by another clip", [](Asm& a) { setMaskClip(a, "content", "m"), setMaskClip(a, "other", "m"); },
       "", "m", true},
      {"mask removed",
       [](Asm& a) {
         setMaskClip(a, "content", "m");
         callDropped(a, "m", "swapDepths", {50});
         callDropped(a, "m", "removeMovieClip", {});
       },
       "", "", false},
      {"masked clip removed",
       [](Asm& a) {
         setMaskClip(a, "other", "m");
         callDropped(a, "other", "swapDepths", {50});
         callDropped(a, "other", "removeMovieClip", {});
       },
       "", "", false},
  };
  for (const auto& c : cases) {
    Asm a;
    c.script(a);
    Played p(a);
    EXPECT_EQ(p.maskOf("content"), c.contentMask) << c.name;
    EXPECT_EQ(p.maskOf("other"), c.otherMask) << c.name;
    const DisplayObject* m = p.clip("m");
    EXPECT_EQ(m && isScriptMask(*m), c.mIsMask) << c.name;
  }
}

TEST(SetMask, MaskedClipShowsOnlyInsideTheMaskWhichIsNotDrawn) {
  Asm a;
  setMaskClip(a, "content", "m");
  Played p(a);
  for (bool antialias : {false, true}) {
    QImage image = p.picture(antialias);
    EXPECT_EQ(image.pixelColor(20, 50), QColor(Qt::white)) << "outside the mask, antialias " << antialias;
    EXPECT_EQ(image.pixelColor(80, 50), QColor(Qt::white)) << "outside the mask, antialias " << antialias;
    EXPECT_EQ(image.pixelColor(50, 50), QColor(Qt::red)) << "inside the mask, antialias " << antialias;
    EXPECT_EQ(image.pixelColor(10, 95), QColor(Qt::red)) << "an unmasked clip, antialias " << antialias;
    EXPECT_EQ(image.pixelColor(10, 50), QColor(Qt::green)) << "a clip not used as a mask, antialias " << antialias;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        ASSERT_FALSE(image.pixelColor(x, y).red() == 0 && image.pixelColor(x, y).blue() > 0)
            << "the mask itself shows at " << x << "," << y;
  }
}

TEST(SetMask, HighQualityMaskEdgesAreSoftLowQualityHard) {
  Asm a;
  setMaskClip(a, "content", "m");
  Played p(a);
  // The mask starts halfway into pixel 40.
  const int soft = p.picture(true).pixelColor(40, 50).green();
  EXPECT_GT(soft, 40);
  EXPECT_LT(soft, 215);
  const int hard = p.picture(false).pixelColor(40, 50).green();
  EXPECT_TRUE(hard == 0 || hard == 255) << hard;
}

TEST(SetMask, MaskFollowsItsOwnMatrix) {
  Asm a;
  setMaskClip(a, "content", "m");
  a.push({"m"}).getVar().push({"_x", 30}).setMember();
  Played p(a);
  QImage image = p.picture(true);
  EXPECT_EQ(image.pixelColor(50, 50), QColor(Qt::white));
  EXPECT_EQ(image.pixelColor(80, 50), QColor(Qt::red));
}

TEST(SetMask, ShapeHitTestOnlyInsideTheMask) {
  Asm a;
  setMaskClip(a, "content", "m");
  for (int x : {20, 50}) a.push({true, 50, x, 3, "content"}).getVar().push({"hitTest"}).callMethod().trace();
  Played p(a);
  EXPECT_EQ(p.lines, (Lines{"false", "true"}));
}

// Children under a clip layer are hit only where the layer is; the layer itself is not hit.
TEST(ClipLayer, ShapeHitTestOfAParentCountsChildrenOnlyInsideTheLayer) {
  std::vector<Tag> tags;
  tags.push_back(Tag{rectShape(1, 0, 0, 1000, 2000, solid(0, 0, 255))});     // layer: x 0 to 50 px
  tags.push_back(Tag{rectShape(2, 400, 0, 1000, 2000, solid(255, 0, 0))});   // content: x 20 to 70 px
  swf::DefineSprite holder;
  holder.id = 3;
  holder.frameCount = 1;
  swf::PlaceObject layer = place(1, 1);
  layer.clipDepth = 2;
  holder.tags = {Tag{layer}, Tag{place(2, 2)}, Tag{swf::ShowFrame{}}};
  tags.push_back(Tag{holder});
  swf::PlaceObject p = place(1, 3);
  p.name = "holder";
  tags.push_back(Tag{p});
  Asm a;
  for (int x : {10, 30, 60}) a.push({true, 50, x, 3, "holder"}).getVar().push({"hitTest"}).callMethod().trace();
  Played played(a, std::move(tags));
  EXPECT_EQ(played.lines, (Lines{"false", "true", "false"}));
}
