// A clip's drawing: the shape its records make (layers, closing of open fills, bounds)
// and where it shows (under the clip's children, on the root too).

#include <gtest/gtest.h>

#include "engine/core/Drawing.h"
#include "engine/core/Player.h"
#include "engine/core/Timeline.h"
#include "engine/render/ShapeBuilder.h"
#include "engine/render/StageRenderer.h"
#include "tests/engine/Fixtures.h"

namespace plavex::engine {
namespace {

using namespace test;

const Tag kShow{swf::ShowFrame{}};

swf::LineStyle line(std::uint16_t width, swf::Rgba color) {
  swf::LineStyle l;
  l.width = width;
  l.color = color;
  return l;
}

const swf::Rect& boundsOf(const Drawing& d) { return std::get<swf::DefineShape>(d.shape()->body).bounds; }

void square(Drawing& d, std::int32_t x, std::int32_t y, std::int32_t size) {
  d.moveTo(x, y);
  d.lineTo(x + size, y);
  d.lineTo(x + size, y + size);
  d.lineTo(x, y + size);
}

TEST(Drawing, NothingStyledDrawsNothing) {
  Drawing d;
  d.moveTo(0, 0);
  d.lineTo(100, 100);
  EXPECT_EQ(d.shape(), nullptr);
}

TEST(Drawing, BoundsCoverFillsAndHalfTheLineWidth) {
  Drawing d;
  d.beginFill(solid(255, 0, 0));
  square(d, 0, 0, 200);
  d.endFill();
  EXPECT_EQ(boundsOf(d), (swf::Rect{0, 200, 0, 200}));
  d.lineStyle(line(40, {0, 0, 0, 255}));
  d.moveTo(100, 300);
  d.lineTo(500, 300);
  EXPECT_EQ(boundsOf(d), (swf::Rect{0, 520, 0, 320}));
}

TEST(Drawing, AnOpenFillShowsClosedButDrawingGoesOnFromThePen) {
  Drawing d;
  d.beginFill(solid(255, 0, 0));
  d.moveTo(0, 0);
  d.lineTo(100, 0);
  d.lineTo(100, 100);
  auto first = d.shape();
  ASSERT_NE(first, nullptr);
  d.lineTo(0, 100);  // continues from (100, 100), not from the closing point
  auto second = d.shape();
  EXPECT_NE(first, second);  // a change makes a new shape
  EXPECT_EQ(boundsOf(d), (swf::Rect{0, 100, 0, 100}));
  EXPECT_EQ(d.shape(), second);  // and no change keeps it
}

// Each fill begun starts a layer: the first fill's line lies under the second fill.
TEST(Drawing, ALaterFillCoversAnEarlierFillsLines) {
  Drawing d;
  d.lineStyle(line(20, {0, 0, 0, 255}));
  d.beginFill(solid(255, 0, 0));
  square(d, 0, 0, 200);
  d.endFill();
  d.beginFill(solid(0, 0, 255));
  square(d, 100, 100, 200);
  d.endFill();
  const auto& records = std::get<swf::DefineShape>(d.shape()->body).shape.records;
  int layers = 0;
  for (const auto& r : records)
    if (const auto* sc = std::get_if<swf::StyleChange>(&r); sc && sc->newStyles) {
      ++layers;
      EXPECT_EQ(sc->newStyles->fills.size(), 1u);
      EXPECT_EQ(sc->newStyles->lines.size(), 1u);
    }
  EXPECT_EQ(layers, 2);
}

TEST(Drawing, ClearForgetsStylesToo) {
  Drawing d;
  d.lineStyle(line(20, {0, 0, 0, 255}));
  d.beginFill(solid(255, 0, 0));
  square(d, 0, 0, 200);
  d.clear();
  d.moveTo(0, 0);
  d.lineTo(100, 100);
  EXPECT_EQ(d.shape(), nullptr);
}

// Hit tests find lines at their width, caps included, and not beside them.
TEST(DrawingHit, LinesAreHitWhereTheyAreDrawn) {
  Drawing d;
  d.lineStyle(line(200, {0, 0, 0, 255}));  // 10 pixels wide, round caps
  d.moveTo(1000, 1000);
  d.lineTo(3000, 1000);
  const auto& shape = std::get<swf::DefineShape>(d.shape()->body).shape;
  render::BuiltShape built = render::buildShape(shape.fills, shape.lines, shape.records, false);
  struct Case {
    double x, y;
    bool hit;
  };
  for (const Case& c : {Case{2000, 1000, true}, Case{2000, 1090, true}, Case{2000, 1110, false},
                        Case{950, 1000, true}, Case{3090, 1000, true}, Case{3110, 1000, false}})
    EXPECT_EQ(built.contains(c.x, c.y), c.hit) << c.x << "," << c.y;
}

QRgb at(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFFu; }

// The root draws a green square; a sprite holding a red square draws a blue one under it.
TEST(DrawingRender, DrawingsLieUnderTheirTimelinesChildren) {
  swf::DefineSprite sprite;
  sprite.id = 2;
  sprite.frameCount = 1;
  sprite.tags = {Tag{place(1, 1)}, kShow};
  auto movie = makeMovie(40, 40, {Tag{rectShape(1, 0, 0, 200, 200, solid(255, 0, 0))}, Tag{sprite},
                                  Tag{place(1, 2, 200, 200)}, kShow});
  Player player(buildMovie(movie));
  player.root().drawing().beginFill(solid(0, 255, 0));
  square(player.root().drawing(), 0, 0, 800);
  DisplayObject* clip = player.root().displayList().at(1);
  ASSERT_TRUE(clip && clip->sprite);
  clip->sprite->drawing().beginFill(solid(0, 0, 255));
  square(clip->sprite->drawing(), 100, 100, 300);

  render::StageRenderer renderer;
  render::StageOptions o;
  o.viewport = QSize(40, 40);
  o.antialias = false;
  QImage image = renderer.render(player, o);
  EXPECT_EQ(at(image, 5, 5), 0x00FF00u);    // root drawing alone
  EXPECT_EQ(at(image, 12, 12), 0xFF0000u);  // the sprite's child over its drawing
  EXPECT_EQ(at(image, 22, 22), 0x0000FFu);  // the sprite's drawing beyond the child
}

// lineGradientStyle: the line is painted by its gradient, red at its left end, blue at its right.
TEST(DrawingRender, AGradientPaintsTheLine) {
  auto movie = makeMovie(40, 40, {kShow});
  Player player(buildMovie(movie));
  Drawing& d = player.root().drawing();
  d.lineStyle(line(200, {0, 0, 0, 255}));
  swf::FillStyle gradient;
  gradient.type = swf::fill::kLinear;
  gradient.gradient.records = {{0, {255, 0, 0, 255}}, {255, {0, 0, 255, 255}}};
  gradient.matrix.scaleX = gradient.matrix.scaleY = 0x10000 * 800 / 32768;  // the square over 800 twips
  gradient.matrix.translateX = gradient.matrix.translateY = 400;
  d.lineFill(gradient);
  d.moveTo(0, 400);
  d.lineTo(800, 400);

  render::StageRenderer renderer;
  render::StageOptions o;
  o.viewport = QSize(40, 40);
  o.antialias = false;
  QImage image = renderer.render(player, o);
  EXPECT_GT(qRed(image.pixel(1, 20)), 200);
  EXPECT_LT(qBlue(image.pixel(1, 20)), 55);
  EXPECT_GT(qBlue(image.pixel(38, 20)), 200);
  EXPECT_LT(qRed(image.pixel(38, 20)), 55);
  EXPECT_EQ(at(image, 20, 35), 0xFFFFFFu) << "nothing below the line";
}

// Without anti-aliasing a 3 pixel line on a pixel boundary takes the pixel rows (and
// columns) whose centres lie in [centre - 1.5, centre + 1.5): the half-way centre on its upper
// (left) side is in, the one on its lower (right) side out.
TEST(DrawingRender, AliasedWideLinesTakeTheCentresFromTheirUpperLeftSide) {
  auto movie = makeMovie(40, 40, {kShow});
  Player player(buildMovie(movie));
  Drawing& d = player.root().drawing();
  d.lineStyle(line(60, {0, 0, 0, 255}));
  d.moveTo(200, 100);  // horizontal, 5 pixels down
  d.lineTo(600, 100);
  d.moveTo(100, 200);  // vertical, 5 pixels in
  d.lineTo(100, 600);

  render::StageRenderer renderer;
  render::StageOptions o;
  o.viewport = QSize(40, 40);
  o.antialias = false;
  QImage image = renderer.render(player, o);
  for (int i : {3, 4, 5}) {
    EXPECT_EQ(at(image, 20, i), 0u) << "row " << i;
    EXPECT_EQ(at(image, i, 20), 0u) << "column " << i;
  }
  for (int i : {2, 6}) {
    EXPECT_EQ(at(image, 20, i), 0xFFFFFFu) << "row " << i;
    EXPECT_EQ(at(image, i, 20), 0xFFFFFFu) << "column " << i;
  }
}

}  // namespace
}  // namespace plavex::engine
