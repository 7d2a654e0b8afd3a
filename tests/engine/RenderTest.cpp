// Render checks on small writer-made movies: fill colours at pixels, the fill rules,
// gradient ends, the stage's scale modes and alignment, masks and colour transforms.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QGuiApplication>
#include <cmath>

#include "engine/core/EditTextState.h"
#include "engine/core/Player.h"
#include "engine/render/Bitmaps.h"
#include "engine/render/StageRenderer.h"
#include "tests/engine/Fixtures.h"

namespace plavex::engine {
namespace {

using namespace test;
using render::ScaleMode;

const Tag kShow{swf::ShowFrame{}};

QImage renderMovie(const swf::Movie& movie, QSize size = {}, ScaleMode mode = ScaleMode::ShowAll,
                   const QString& align = {}, bool antialias = false) {
  Player player(buildMovie(movie));
  render::StageRenderer renderer;
  render::StageOptions o;
  o.viewport = size.isEmpty() ? QSize(int(movie.header.stageWidthPixels()), int(movie.header.stageHeightPixels())) : size;
  o.scaleMode = mode;
  o.align = render::Alignment::parse(align);
  o.antialias = antialias;
  return renderer.render(player, o).copy();
}

QRgb at(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFFu; }

Tag background(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return Tag{swf::SetBackgroundColor{{r, g, b, 255}}}; }

TEST(Render, SolidFillAndBackground) {
  auto movie = makeMovie(40, 40, {background(0, 0, 255), Tag{rectShape(1, 200, 200, 400, 400, solid(255, 0, 0))},
                                  Tag{place(1, 1)}, kShow});
  QImage image = renderMovie(movie);
  EXPECT_EQ(at(image, 20, 20), 0xFF0000u);
  EXPECT_EQ(at(image, 5, 5), 0x0000FFu);
  EXPECT_EQ(at(image, 35, 35), 0x0000FFu);
}

// Two overlapping squares drawn in the same direction with the same fill: the overlap
// is a hole under even-odd and filled under non-zero (DefineShape4's winding flag).
swf::DefineShape overlapping(bool nonZero) {
  swf::DefineShape s = rectShape(1, 0, 0, 400, 400, solid(255, 0, 0), 4);
  s.usesFillWindingRule = nonZero;
  swf::StyleChange second;
  second.moveTo = swf::MoveTo{200, 200};
  s.shape.records.push_back(second);
  for (auto e : {swf::StraightEdge{400, 0}, swf::StraightEdge{0, 400}, swf::StraightEdge{-400, 0},
                 swf::StraightEdge{0, -400}})
    s.shape.records.push_back(e);
  return s;
}

TEST(Render, EvenOddAndNonZeroFillRules) {
  for (bool nonZero : {false, true}) {
    auto movie = makeMovie(40, 40, {background(255, 255, 255), Tag{overlapping(nonZero)}, Tag{place(1, 1)}, kShow});
    QImage image = renderMovie(movie);
    EXPECT_EQ(at(image, 5, 5), 0xFF0000u);
    EXPECT_EQ(at(image, 25, 25), 0xFF0000u);
    EXPECT_EQ(at(image, 15, 15), nonZero ? 0xFF0000u : 0xFFFFFFu) << "non-zero " << nonZero;
  }
}

TEST(Render, LinearGradientEndsAndPad) {
  // Black at ratio 0 to white at 255 across the middle half of a 100 px wide shape.
  swf::FillStyle g;
  g.type = swf::fill::kLinear;
  g.gradient.records = {{0, {0, 0, 0, 255}}, {255, {255, 255, 255, 255}}};
  // The 32768-twip gradient square scaled to 1000 twips (50 px), centred at x = 50 px.
  g.matrix.scaleX = g.matrix.scaleY = static_cast<std::int32_t>(1000.0 / 32768 * 65536);
  g.matrix.translateX = 1000;
  g.matrix.translateY = 200;
  auto movie = makeMovie(100, 20, {Tag{rectShape(1, 0, 0, 2000, 400, g)}, Tag{place(1, 1)}, kShow});
  QImage image = renderMovie(movie);
  EXPECT_EQ(at(image, 2, 10), 0x000000u) << "padded start";
  EXPECT_EQ(at(image, 97, 10), 0xFFFFFFu) << "padded end";
  int mid = qRed(image.pixel(50, 10));
  EXPECT_NEAR(mid, 128, 12);
  EXPECT_LT(qRed(image.pixel(40, 10)), qRed(image.pixel(60, 10)));
}

TEST(Render, ColourTransformOfAPlacement) {
  swf::PlaceObject p = place(1, 1);
  swf::ColorTransform cx;
  cx.multR = 0;        // red removed
  cx.addG = 255;       // green added
  p.cxform = cx;
  auto movie = makeMovie(20, 20, {Tag{rectShape(1, 0, 0, 400, 400, solid(255, 0, 0))}, Tag{p}, kShow});
  EXPECT_EQ(at(renderMovie(movie), 10, 10), 0x00FF00u);
}

TEST(Render, MaskClipsTheDepthsItCovers) {
  // Depth 1: mask, the left half; depths 2 and 3: full red squares; only depth 2 is masked.
  swf::PlaceObject mask = place(1, 1);
  mask.clipDepth = 2;
  swf::PlaceObject above = place(3, 3);
  auto movie = makeMovie(40, 40,
                         {background(255, 255, 255), Tag{rectShape(1, 0, 0, 400, 800, solid(0, 0, 0))},
                          Tag{rectShape(2, 0, 0, 800, 800, solid(255, 0, 0))},
                          Tag{rectShape(3, 0, 600, 800, 200, solid(0, 0, 255))}, Tag{mask}, Tag{place(2, 2)}, Tag{above},
                          kShow});
  QImage image = renderMovie(movie);
  EXPECT_EQ(at(image, 10, 10), 0xFF0000u) << "inside the mask";
  EXPECT_EQ(at(image, 30, 10), 0xFFFFFFu) << "outside the mask";
  EXPECT_EQ(at(image, 30, 35), 0x0000FFu) << "above the masked depths";
}

// A shape with a curved, slanted outline on odd twips: its aliased pixels depend on the
// filler's exact rules, which a mask must share.
swf::DefineShape curvedShape(std::uint16_t id, swf::FillStyle fill) {
  swf::DefineShape s = rectShape(id, 0, 0, 10, 10, std::move(fill));
  swf::StyleChange start;
  start.moveTo = swf::MoveTo{47, 31};
  start.fillStyle1 = 1u;
  s.bounds = s.edgeBounds = {0, 700, 0, 700};
  s.shape.records = {start, swf::CurvedEdge{413, 17, 181, 403}, swf::StraightEdge{-577, 91},
                     swf::StraightEdge{-17, -542}};
  return s;
}

// A 2 px line across a clip stretched four times in height: it thickens with the clip unless
// its style asks for no scaling.
TEST(Render, NonScalingLinesKeepTheirWidth) {
  for (bool noScale : {false, true}) {
    swf::DefineShape s = rectShape(1, 0, 0, 10, 10, solid(0, 0, 0), 4);
    swf::LineStyle line;
    line.width = 40;
    line.color = {0, 0, 0, 255};
    line.noHScale = line.noVScale = noScale;
    s.shape.fills.clear();
    s.shape.lines = {line};
    swf::StyleChange start;
    start.moveTo = swf::MoveTo{0, 100};
    start.lineStyle = 1u;
    s.shape.records = {start, swf::StraightEdge{800, 0}};
    s.bounds = s.edgeBounds = {-20, 820, 80, 120};
    swf::PlaceObject stretched = place(1, 1);
    stretched.matrix = swf::Matrix{0x10000, 4 * 0x10000};
    QImage image = renderMovie(makeMovie(40, 40, {background(255, 255, 255), Tag{s}, Tag{stretched}, kShow}));
    int dark = 0;
    for (int y = 0; y < 40; ++y) dark += at(image, 20, y) == 0x000000u;
    if (noScale) EXPECT_EQ(dark, 2);
    else EXPECT_GE(dark, 7);
  }
}

TEST(Render, AliasedMaskCoversTheShapesOwnPixels) {
  // Left: the shape filled; right: a red square seen through the same shape as a mask.
  swf::PlaceObject mask = place(2, 2, 800, 0);
  mask.clipDepth = 3;
  auto movie = makeMovie(80, 40,
                         {background(255, 255, 255), Tag{curvedShape(1, solid(0, 0, 255))},
                          Tag{curvedShape(2, solid(0, 0, 0))}, Tag{rectShape(3, 800, 0, 800, 800, solid(255, 0, 0))},
                          Tag{place(1, 1)}, Tag{mask}, Tag{place(3, 3)}, kShow});
  QImage image = renderMovie(movie);
  int filled = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      const bool shape = at(image, x, y) == 0x0000FFu, seen = at(image, x + 40, y) == 0xFF0000u;
      EXPECT_EQ(shape, seen) << x << "," << y;
      filled += shape;
    }
  EXPECT_GT(filled, 300);
}

// A sprite: a red square and, above it, a square over its left half with the erase blend.
std::vector<Tag> erasingSprite() {
  swf::PlaceObject eraser = place(2, 2);
  eraser.version = 3;
  eraser.blendMode = 12;
  swf::DefineSprite sprite;
  sprite.id = 10;
  sprite.frameCount = 1;
  sprite.tags = {Tag{place(1, 1)}, Tag{eraser}, kShow};
  return {Tag{rectShape(1, 0, 0, 800, 400, solid(255, 0, 0))}, Tag{rectShape(2, 0, 0, 400, 400, solid(0, 0, 0))},
          Tag{sprite}};
}

TEST(Render, EraseCutsTheEnclosingLayerAndSparesTheStage) {
  for (bool layered : {true, false}) {
    std::vector<Tag> tags = erasingSprite();
    tags.insert(tags.begin(), background(0, 0, 255));
    swf::PlaceObject holder = place(1, 10);
    holder.version = 3;
    holder.blendMode = layered ? 2 : 0;
    tags.push_back(Tag{holder});
    tags.push_back(kShow);
    QImage image = renderMovie(makeMovie(40, 20, tags));
    // Inside a layer the eraser opens the layer onto the stage; without one it has
    // nothing of its own to erase.
    EXPECT_EQ(at(image, 10, 10), layered ? 0x0000FFu : 0xFF0000u) << "layered " << layered;
    EXPECT_EQ(at(image, 30, 10), 0xFF0000u) << "layered " << layered;
  }
}

swf::PlaceObject placeFiltered(std::uint16_t depth, std::uint16_t character, std::int32_t tx, std::int32_t ty,
                               swf::Filter filter) {
  swf::PlaceObject p = place(depth, character, tx, ty);
  p.version = 3;
  p.filters = std::vector<swf::Filter>{std::move(filter)};
  return p;
}

TEST(Render, AFilteredObjectIsDrawnFromAWholePixelOnItsLayer) {
  // A 10 px square at 4.95 px: drawn straight its pixels are those whose centres it
  // covers, 5 to 14; under a filter (a blur too small to blur) it is drawn from pixel 4,
  // its pixels taken at their corners: 4 to 13.
  swf::Filter none;
  none.type = swf::filter::kBlur;
  none.blurX = none.blurY = 65536;
  none.passes = 1;
  for (bool filtered : {false, true}) {
    swf::PlaceObject square = filtered ? placeFiltered(1, 1, 99, 99, none) : place(1, 1, 99, 99);
    auto movie = makeMovie(
        20, 20, {background(255, 255, 255), Tag{rectShape(1, 0, 0, 200, 200, solid(255, 0, 0))}, Tag{square}, kShow});
    QImage image = renderMovie(movie);
    const int first = filtered ? 4 : 5;
    for (int i : {first, first + 9}) {
      EXPECT_EQ(at(image, i, 10), 0xFF0000u) << "filtered " << filtered << " x " << i;
      EXPECT_EQ(at(image, 10, i), 0xFF0000u) << "filtered " << filtered << " y " << i;
    }
    for (int i : {first - 1, first + 10}) {
      EXPECT_EQ(at(image, i, 10), 0xFFFFFFu) << "filtered " << filtered << " x " << i;
      EXPECT_EQ(at(image, 10, i), 0xFFFFFFu) << "filtered " << filtered << " y " << i;
    }
  }
}

TEST(Render, AShadowOfAnObjectAboveTheStageFallsIntoView) {
  // A square wholly above the stage (rows -15 to -6) casts an unblurred black shadow
  // 12 px down, onto the stage's top 7 rows.
  swf::Filter shadow;
  shadow.type = swf::filter::kDropShadow;
  shadow.colors = {{0, 0, 0, 255}};
  shadow.blurX = shadow.blurY = 65536;
  shadow.angle = static_cast<std::int32_t>(std::lround(M_PI / 2 * 65536));
  shadow.distance = 12 * 65536;
  shadow.strength = 256;
  shadow.passes = 1;
  shadow.compositeSource = true;
  auto movie = makeMovie(40, 40, {background(255, 255, 255), Tag{rectShape(1, 0, 0, 400, 200, solid(255, 0, 0))},
                                  Tag{placeFiltered(1, 1, 200, -300, shadow)}, kShow});
  QImage image = renderMovie(movie);
  EXPECT_EQ(at(image, 15, 0), 0x000000u);
  EXPECT_EQ(at(image, 15, 6), 0x000000u);
  EXPECT_EQ(at(image, 15, 7), 0xFFFFFFu);
  EXPECT_EQ(at(image, 5, 5), 0xFFFFFFu);
}

TEST(Render, StaticFrameDrawnAgainIsTheCachedImage) {
  auto movie = makeMovie(20, 20, {Tag{rectShape(1, 0, 0, 400, 400, solid(255, 0, 0))}, Tag{place(1, 1)}, kShow});
  Player player(buildMovie(movie));
  render::StageRenderer renderer;
  render::StageOptions o;
  o.viewport = QSize(20, 20);
  const QImage& first = renderer.render(player, o);
  const uchar* bits = first.constBits();
  EXPECT_FALSE(renderer.isStale(player, o));
  EXPECT_EQ(renderer.render(player, o).constBits(), bits);
  o.viewport = QSize(30, 30);
  EXPECT_TRUE(renderer.isStale(player, o)) << "a new size redraws";
}

TEST(Render, FocusRectangleIsAYellowFrameInsideTheOutlinedObjectsBox) {
  auto movie = makeMovie(50, 50, {background(0, 0, 0), Tag{rectShape(1, 0, 0, 400, 400, solid(255, 0, 0))},
                                  Tag{place(1, 1, 200, 200)}, kShow});
  Player player(buildMovie(movie));
  render::StageRenderer renderer;
  render::StageOptions o;
  o.viewport = QSize(50, 50);
  EXPECT_EQ(at(renderer.render(player, o), 10, 10), 0xFF0000u);
  player.setFocusHighlight(player.root().displayList().at(1));
  ASSERT_TRUE(renderer.isStale(player, o)) << "outlining is a visible change";
  const QImage image = renderer.render(player, o).copy();
  for (auto [x, y] : {std::pair{10, 10}, {12, 20}, {20, 12}, {29, 29}, {27, 20}, {20, 27}})
    EXPECT_EQ(at(image, x, y), 0xFFFF00u) << x << "," << y;
  EXPECT_EQ(at(image, 13, 13), 0xFF0000u) << "inside the frame the object shows";
  EXPECT_EQ(at(image, 26, 26), 0xFF0000u);
  EXPECT_EQ(at(image, 30, 30), 0x000000u) << "nothing outside its box";
  EXPECT_EQ(at(image, 9, 9), 0x000000u);
}

struct GeometryCase {
  ScaleMode mode;
  const char* align;
  QSize viewport;
  QRectF expected;  // where the 100 x 50 stage lands
};

class StageGeometry : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(StageGeometry, StageLandsWhereTheModeAndAlignmentSay) {
  const auto& c = GetParam();
  swf::Rect stage{0, 2000, 0, 1000};
  QTransform t = render::stageTransform(stage, c.viewport, c.mode, render::Alignment::parse(c.align));
  QRectF r = t.mapRect(QRectF(0, 0, 2000, 1000));
  EXPECT_NEAR(r.left(), c.expected.left(), 1e-6);
  EXPECT_NEAR(r.top(), c.expected.top(), 1e-6);
  EXPECT_NEAR(r.width(), c.expected.width(), 1e-6);
  EXPECT_NEAR(r.height(), c.expected.height(), 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, StageGeometry,
    ::testing::Values(GeometryCase{ScaleMode::ShowAll, "", {200, 200}, {0, 50, 200, 100}},
                      GeometryCase{ScaleMode::ShowAll, "T", {200, 200}, {0, 0, 200, 100}},
                      GeometryCase{ScaleMode::ShowAll, "b", {200, 200}, {0, 100, 200, 100}},
                      GeometryCase{ScaleMode::NoBorder, "", {200, 200}, {-100, 0, 400, 200}},
                      GeometryCase{ScaleMode::NoBorder, "L", {200, 200}, {0, 0, 400, 200}},
                      GeometryCase{ScaleMode::NoBorder, "R", {200, 200}, {-200, 0, 400, 200}},
                      GeometryCase{ScaleMode::ExactFit, "", {200, 200}, {0, 0, 200, 200}},
                      GeometryCase{ScaleMode::NoScale, "", {200, 200}, {50, 75, 100, 50}},
                      GeometryCase{ScaleMode::NoScale, "TR", {200, 200}, {100, 0, 100, 50}},
                      GeometryCase{ScaleMode::NoScale, "LB", {200, 200}, {0, 150, 100, 50}}));

TEST(Render, ScaleModeShowsBackgroundOutsideTheStage) {
  auto movie = makeMovie(10, 10, {background(0, 255, 0), Tag{rectShape(1, 0, 0, 200, 200, solid(255, 0, 0))},
                                  Tag{place(1, 1)}, kShow});
  QImage noScale = renderMovie(movie, {40, 40}, ScaleMode::NoScale, "LT");
  EXPECT_EQ(at(noScale, 5, 5), 0xFF0000u);
  EXPECT_EQ(at(noScale, 20, 20), 0x00FF00u) << "the background fills the whole view";
  QImage fit = renderMovie(movie, {40, 40}, ScaleMode::ExactFit);
  EXPECT_EQ(at(fit, 35, 35), 0xFF0000u);
}

// A horizontal line across a 40 x 40 stage at `y` twips, `width` twips wide, flat ends.
swf::DefineShape horizontalLine(std::int32_t y, std::uint16_t width, bool pixelHinting) {
  swf::DefineShape s = rectShape(1, 0, 0, 10, 10, solid(0, 0, 0), 4);
  swf::LineStyle line;
  line.width = width;
  line.color = {0, 0, 0, 255};
  line.startCapStyle = line.endCapStyle = 1;
  line.pixelHinting = pixelHinting;
  s.shape.fills.clear();
  s.shape.lines = {line};
  swf::StyleChange start;
  start.moveTo = swf::MoveTo{0, y};
  start.lineStyle = 1u;
  s.shape.records = {start, swf::StraightEdge{800, 0}};
  s.bounds = s.edgeBounds = {0, 800, y - width, y + width};
  return s;
}

struct HintCase {
  std::int32_t y;        // twips
  std::uint16_t width;   // twips
  int firstRow, rows;    // the rows a hinted line fills, wholly
};

class PixelHinting : public ::testing::TestWithParam<HintCase> {};

// Anti-aliased, a hinted line fills whole rows: its width rounds to whole pixels, at least
// one, and its edges move onto pixel boundaries. Unhinted, the same line leaves part-covered rows.
TEST_P(PixelHinting, HintedLinesFillWholePixels) {
  const auto& c = GetParam();
  for (bool hinted : {true, false}) {
    auto movie = makeMovie(40, 40, {background(255, 255, 255), Tag{horizontalLine(c.y, c.width, hinted)},
                                    Tag{place(1, 1)}, kShow});
    QImage image = renderMovie(movie, {}, ScaleMode::ShowAll, {}, true);
    int firstDark = -1, dark = 0, partial = 0;
    for (int y = 0; y < 40; ++y) {
      const QRgb p = at(image, 20, y);
      if (p == 0x000000u) {
        if (firstDark < 0) firstDark = y;
        ++dark;
      } else if (p != 0xFFFFFFu) {
        ++partial;
      }
    }
    if (hinted) {
      EXPECT_EQ(partial, 0) << "y " << c.y << " width " << c.width;
      EXPECT_EQ(dark, c.rows) << "y " << c.y << " width " << c.width;
      EXPECT_EQ(firstDark, c.firstRow) << "y " << c.y << " width " << c.width;
    } else {
      EXPECT_GT(partial, 0) << "unhinted, y " << c.y << " width " << c.width;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Widths, PixelHinting,
                         ::testing::Values(HintCase{206, 20, 10, 1},    // 1 px at 10.3: row 10
                                           HintCase{206, 32, 9, 2},     // 1.6 px rounds to 2
                                           HintCase{215, 60, 9, 3},     // 3 px centred at 10.75
                                           HintCase{206, 10, 10, 1}));  // thinner than a pixel: one

// Without anti-aliasing a thick line takes the pixels a fill of its outline would: a pixel
// whose centre lies on the upper edge is in, on the lower edge out.
TEST(Render, AliasedLineCoversTheSamePixelsAsItsOutlineFilled) {
  // A 5 px line along y = 20 px and a rectangle from 17.5 to 22.5 px, side by side.
  auto movie = makeMovie(80, 40, {background(255, 255, 255), Tag{horizontalLine(400, 100, false)},
                                  Tag{rectShape(2, 800, 350, 800, 100, solid(0, 0, 0))}, Tag{place(1, 1)},
                                  Tag{place(2, 2)}, kShow});
  QImage image = renderMovie(movie);
  for (int y = 0; y < 40; ++y)
    EXPECT_EQ(at(image, 20, y), at(image, 60, y)) << "row " << y;
  EXPECT_EQ(at(image, 20, 17), 0x000000u);
  EXPECT_EQ(at(image, 20, 22), 0xFFFFFFu);
}

// A 5 px line rising from (10, 50) to (50, 10) px, round ends.
swf::DefineShape risingLine(bool pixelHinting) {
  swf::DefineShape s = horizontalLine(1000, 100, pixelHinting);
  s.shape.lines[0].startCapStyle = s.shape.lines[0].endCapStyle = 0;
  swf::StyleChange start;
  start.moveTo = swf::MoveTo{200, 1000};
  start.lineStyle = 1u;
  s.shape.records = {start, swf::StraightEdge{800, -800}};
  s.bounds = s.edgeBounds = {100, 1100, 100, 1100};
  return s;
}

// Aliased, pixels are taken by their centres, so hinting leaves a slanted line where it is:
// its pixels are those of the same line unhinted, a band of 7 pixels across.
TEST(Render, AliasedHintedSlantedLineKeepsItsPlace) {
  auto draw = [](bool hinted) {
    return renderMovie(makeMovie(60, 60, {background(255, 255, 255), Tag{risingLine(hinted)}, Tag{place(1, 1)}, kShow}));
  };
  const QImage hinted = draw(true), plain = draw(false);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 60; ++x) ASSERT_EQ(at(hinted, x, y), at(plain, x, y)) << x << ", " << y;
  // Row 30 (centre 30.5): the line's middle is at x = 29.5, its edges 3.54 px either side.
  EXPECT_EQ(at(hinted, 25, 30), 0xFFFFFFu);
  EXPECT_EQ(at(hinted, 26, 30), 0x000000u);
  EXPECT_EQ(at(hinted, 32, 30), 0x000000u);
  EXPECT_EQ(at(hinted, 33, 30), 0xFFFFFFu);
}

// A closed triangle in a 5 px mitred line, miter limit 1: a right-angled apex at (30, 10) px
// and 45 degree corners at (10, 30) and (50, 30).
swf::DefineShape mitredTriangle() {
  swf::DefineShape s = horizontalLine(1000, 100, false);
  auto& line = s.shape.lines[0];
  line.startCapStyle = line.endCapStyle = 0;
  line.joinStyle = 2;
  line.miterLimitFactor = 256;
  swf::StyleChange start;
  start.moveTo = swf::MoveTo{600, 200};
  start.lineStyle = 1u;
  s.shape.records = {start, swf::StraightEdge{400, 400}, swf::StraightEdge{-800, 0}, swf::StraightEdge{400, -400}};
  s.bounds = s.edgeBounds = {0, 1200, 0, 800};
  return s;
}

// Aliased, a miter that reaches further past the corners of the line's edges than the limit
// allows is cut square to the corner's bisector a little beyond the bevel; one within the
// limit keeps its point.
TEST(Render, AliasedMiterPastItsLimitIsCutJustBeyondTheBevel) {
  const QImage image =
      renderMovie(makeMovie(60, 40, {background(255, 255, 255), Tag{mitredTriangle()}, Tag{place(1, 1)}, kShow}));
  struct Probe {
    int x, y;
    QRgb colour;
    const char* why;
  };
  const Probe probes[] = {
      {8, 29, 0x000000u, "past the bevel, short of the cut"},
      {7, 29, 0xFFFFFFu, "beyond the cut"},
      {8, 30, 0xFFFFFFu, "beyond the cut"},
      {8, 31, 0xFFFFFFu, "beyond the cut, where a longer miter would reach"},
      {9, 31, 0x000000u, "inside the cut"},
      {29, 7, 0x000000u, "the apex keeps its point"},
      {30, 7, 0x000000u, "the apex keeps its point"},
      {29, 6, 0xFFFFFFu, "above the apex's point"},
  };
  for (const auto& p : probes) EXPECT_EQ(at(image, p.x, p.y), p.colour) << p.x << ", " << p.y << ": " << p.why;
}

// The root's own placement, as scripts set it: moved, scaled, faded or hidden as a whole.
TEST(Render, RootPlacementMovesScalesFadesAndHidesTheRoot) {
  auto movie = makeMovie(40, 40, {background(255, 255, 255), Tag{rectShape(1, 0, 0, 200, 200, solid(255, 0, 0))},
                                  Tag{place(1, 1)}, kShow});
  Player player(buildMovie(movie));
  render::StageRenderer renderer;
  render::StageOptions o;
  o.viewport = QSize(40, 40);
  o.antialias = false;
  EXPECT_EQ(at(renderer.render(player, o), 5, 5), 0xFF0000u);
  Placement& root = player.rootPlacement();
  root.matrix.translateX = 200;  // 10 px right, twice the size
  root.matrix.scaleX = root.matrix.scaleY = 2 * 0x10000;
  player.context().changed();
  QImage moved = renderer.render(player, o).copy();
  EXPECT_EQ(at(moved, 5, 5), 0xFFFFFFu);
  EXPECT_EQ(at(moved, 28, 18), 0xFF0000u);
  EXPECT_EQ(at(moved, 32, 18), 0xFFFFFFu);
  root.cxform.multA = 128;
  player.context().changed();
  const QRgb faded = at(renderer.render(player, o), 15, 5);
  EXPECT_NEAR(qGreen(faded), 127, 2) << "half of the red over white";
  EXPECT_EQ(qRed(faded), 255);
  root.visible = false;
  player.context().changed();
  EXPECT_EQ(at(renderer.render(player, o), 15, 5), 0xFFFFFFu);
}

// A field's box in the colours scripts gave it: background and border each on their own.
TEST(Render, FieldBoxTakesItsOwnColoursAndParts) {
  swf::DefineEditText field;
  field.id = 2;
  field.bounds = {200, 600, 200, 600};  // 10 to 30 px
  field.border = true;
  auto movie = makeMovie(40, 40, {background(0, 0, 255), Tag{field}, Tag{place(1, 2)}, kShow});
  Player player(buildMovie(movie));
  render::StageRenderer renderer;
  render::StageOptions o;
  o.viewport = QSize(40, 40);
  o.antialias = false;
  QImage plain = renderer.render(player, o).copy();
  EXPECT_EQ(at(plain, 10, 20), 0x000000u) << "black border";
  EXPECT_EQ(at(plain, 20, 20), 0xFFFFFFu) << "white background";
  DisplayObject* object = player.root().displayList().at(1);
  ASSERT_NE(object, nullptr);
  auto state = std::make_shared<EditTextState>(EditTextState::fromDefinition(field, &player.movie()));
  state->settings.borderColor = 0x00FF00;
  state->settings.backgroundColor = 0xFF0000;
  object->editText = state;
  player.context().changed();
  QImage coloured = renderer.render(player, o).copy();
  EXPECT_EQ(at(coloured, 10, 20), 0x00FF00u);
  EXPECT_EQ(at(coloured, 20, 20), 0xFF0000u);
  state->settings.border = false;
  player.context().changed();
  QImage backgroundOnly = renderer.render(player, o).copy();
  EXPECT_EQ(at(backgroundOnly, 10, 20), 0xFF0000u) << "no border: the background reaches the edge";
  state->settings.background = false;
  state->settings.border = true;
  player.context().changed();
  QImage borderOnly = renderer.render(player, o).copy();
  EXPECT_EQ(at(borderOnly, 10, 20), 0x00FF00u);
  EXPECT_EQ(at(borderOnly, 20, 20), 0x0000FFu) << "no background: the stage shows through";
}

TEST(Render, AFieldTurnedByLessThanHalfAPixelDrawsItsBoxUpright) {
  swf::DefineEditText field;
  field.id = 2;
  field.bounds = {0, 200, 0, 200};  // 10 px square
  field.border = true;
  auto picture = [&](double degrees) {
    swf::PlaceObject p = place(1, 2, 200, 200);
    const double r = degrees * 3.14159265358979 / 180;
    p.matrix->scaleX = p.matrix->scaleY = static_cast<std::int32_t>(std::lround(std::cos(r) * 65536));
    p.matrix->rotateSkew0 = static_cast<std::int32_t>(std::lround(std::sin(r) * 65536));
    p.matrix->rotateSkew1 = -p.matrix->rotateSkew0;
    return renderMovie(makeMovie(40, 40, {Tag{field}, Tag{p}, kShow}));
  };
  const QImage upright = picture(0);
  for (double degrees : {0.01, 0.3, -1.0}) EXPECT_EQ(picture(degrees), upright) << degrees;
  EXPECT_NE(picture(10), upright);
}

// The columns of row-band [top, bottom) that hold ink (anything not white).
int inkedColumns(const QImage& image, int top, int bottom) {
  int columns = 0;
  for (int x = 0; x < image.width(); ++x)
    for (int y = top; y < bottom; ++y)
      if (at(image, x, y) != 0xFFFFFFu) {
        ++columns;
        break;
      }
  return columns;
}

TEST(Render, DeviceTextShowsFromTheLineItIsScrolledTo) {
  // A field one 12 px line high holding a short line and a long one.
  swf::DefineEditText field;
  field.id = 2;
  field.bounds = {0, 4000, 0, 400};
  field.fontHeight = 240;
  field.multiline = field.readOnly = true;
  field.initialText = "l\rWWWWWW";
  auto movie = makeMovie(200, 20, {Tag{field}, Tag{place(1, 2)}, kShow});
  Player player(buildMovie(movie));
  render::StageRenderer renderer;
  render::StageOptions o;
  o.viewport = QSize(200, 20);
  o.antialias = false;
  const int first = inkedColumns(renderer.render(player, o), 0, 20);
  DisplayObject* object = player.root().displayList().at(1);
  ASSERT_NE(object, nullptr);
  auto state = std::make_shared<EditTextState>(EditTextState::fromDefinition(field, &player.movie()));
  state->scroll = 2;
  object->editText = state;
  player.context().changed();
  const int second = inkedColumns(renderer.render(player, o), 0, 20);
  EXPECT_GT(first, 0);
  EXPECT_GT(second, 4 * first);
}

// scrollRect: a window onto a clip's content, its corner moved to the clip's origin.
TEST(Render, ScrollRectShowsItsWindowAtTheClipsOrigin) {
  // The sprite: red from 0 to 10 px, green from 10 to 20 px; placed 5 px right.
  swf::DefineSprite sprite;
  sprite.id = 10;
  sprite.frameCount = 1;
  sprite.tags = {Tag{place(1, 1)}, Tag{place(2, 2)}, kShow};
  auto movie = makeMovie(40, 20, {background(0, 0, 255), Tag{rectShape(1, 0, 0, 200, 400, solid(255, 0, 0))},
                                  Tag{rectShape(2, 200, 0, 200, 400, solid(0, 255, 0))}, Tag{sprite},
                                  Tag{place(1, 10, 100, 0)}, kShow});
  Player player(buildMovie(movie));
  render::StageRenderer renderer;
  render::StageOptions o;
  o.viewport = QSize(40, 20);
  o.antialias = false;
  QImage whole = renderer.render(player, o).copy();
  EXPECT_EQ(at(whole, 7, 10), 0xFF0000u);
  EXPECT_EQ(at(whole, 20, 10), 0x00FF00u);
  DisplayObject* clip = player.root().displayList().at(1);
  ASSERT_NE(clip, nullptr);
  clip->scrollRect = DisplayObject::ScrollRect{200, 100, 160, 200};  // 10,5 px, 8 x 10 px
  player.context().changed();
  QImage window = renderer.render(player, o).copy();
  EXPECT_EQ(at(window, 4, 10), 0x0000FFu) << "left of the clip";
  EXPECT_EQ(at(window, 5, 0), 0x00FF00u) << "the window's corner at the clip's origin";
  EXPECT_EQ(at(window, 12, 9), 0x00FF00u);
  EXPECT_EQ(at(window, 13, 5), 0x0000FFu) << "right of the window";
  EXPECT_EQ(at(window, 8, 10), 0x0000FFu) << "below the window";
  clip->scrollRect = DisplayObject::ScrollRect{0, 0, 0, 0};
  player.context().changed();
  EXPECT_EQ(at(renderer.render(player, o), 7, 5), 0x0000FFu) << "an empty window shows nothing";
}

// A sprite holding a 20 × 20 px square: its left quarter red, the rest green; the sprite's
// grid has its middle cell at 5..15 px. Placed at 3 times its width, so 60 px wide.
std::vector<Tag> gridScaledSquare(bool withGrid, std::int32_t scaleX = 3 * 65536) {
  swf::DefineSprite sprite;
  sprite.id = 10;
  sprite.frameCount = 1;
  sprite.tags = {Tag{place(1, 1)}, Tag{place(2, 2)}, kShow};
  std::vector<Tag> tags = {background(0, 0, 255), Tag{rectShape(1, 0, 0, 100, 400, solid(255, 0, 0))},
                           Tag{rectShape(2, 100, 0, 300, 400, solid(0, 255, 0))}, Tag{sprite}};
  if (withGrid) tags.push_back(Tag{swf::DefineScalingGrid{10, swf::Rect{100, 300, 100, 300}}});
  swf::PlaceObject holder = place(1, 10, 200, 200);
  holder.matrix->scaleX = scaleX;
  tags.push_back(Tag{holder});
  tags.push_back(kShow);
  return tags;
}

TEST(Render, ScalingGridKeepsTheCornerCellsWhileTheClipStretches) {
  for (bool withGrid : {true, false}) {
    QImage image = renderMovie(makeMovie(80, 40, gridScaledSquare(withGrid)));
    // The clip spans x 10..70 either way; only the left cell's width differs.
    EXPECT_EQ(at(image, 12, 20), 0xFF0000u) << "grid " << withGrid;
    EXPECT_EQ(at(image, 20, 20), withGrid ? 0x00FF00u : 0xFF0000u) << "grid " << withGrid;
    EXPECT_EQ(at(image, 69, 20), 0x00FF00u) << "grid " << withGrid;
    EXPECT_EQ(at(image, 71, 20), 0x0000FFu) << "grid " << withGrid;
  }
}

TEST(Render, ScalingGridFollowsAMirroredClipAndSharesTooLittleRoom) {
  // Mirrored: the clip runs 60 px to the left of its origin (x -50..10 is off the stage
  // but the right corner cell, red there, sits at its end: x 5..10).
  QImage mirrored = renderMovie(makeMovie(80, 40, gridScaledSquare(true, -3 * 65536)));
  EXPECT_EQ(at(mirrored, 7, 20), 0xFF0000u);
  EXPECT_EQ(at(mirrored, 2, 20), 0x00FF00u);
  // Squeezed to half its width (10 px): the corner cells share what room there is.
  QImage squeezed = renderMovie(makeMovie(80, 40, gridScaledSquare(true, 65536 / 2)));
  EXPECT_EQ(at(squeezed, 12, 20), 0xFF0000u);
  EXPECT_EQ(at(squeezed, 17, 20), 0x00FF00u);
  EXPECT_EQ(at(squeezed, 21, 20), 0x0000FFu);
}

}  // namespace
}  // namespace plavex::engine

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

namespace plavex::engine {
namespace {

// "Square": "a" is a square glyph half an em wide, from the baseline up 0.8 em (the font's ascent).
swf::DefineFont2 squareFont() {
  swf::DefineFont2 font;
  font.version = 3;
  font.id = 9;
  font.name = "Square";
  font.codes = {u'a'};
  font.glyphs = {swf::Shape{test::rectShape(0, 0, -16384, 10240, 16384, test::solid(0, 0, 0)).shape.records}};
  swf::FontLayout layout;
  layout.ascent = 16384;
  layout.descent = 4096;
  layout.advances = {10240};
  layout.bounds.resize(1);
  font.layout = layout;
  return font;
}

// A read-only field (id 2) of `text` in "Square", `height` twips high.
swf::DefineEditText squareField(const char* text, std::uint16_t height, swf::Rect bounds) {
  swf::DefineEditText field;
  field.id = 2;
  field.bounds = bounds;
  field.fontId = 9;
  field.fontHeight = height;
  field.useOutlines = field.readOnly = true;
  field.initialText = text;
  return field;
}

// A field of "aa" in "Square" at 20 px (each glyph 10 x 16 px) in `colour`, placed by
// `placement` (at the origin unless given).
swf::Movie squareTextMovie(swf::Rgba colour, std::optional<swf::PlaceObject> placement = {}) {
  swf::DefineEditText field = squareField("aa", 400, {0, 4000, 0, 2000});
  field.textColor = colour;
  return test::makeMovie(200, 100,
                         {Tag{squareFont()}, Tag{field}, Tag{placement.value_or(test::place(1, 2))}, Tag{swf::ShowFrame{}}});
}

// Under a filter a text keeps the pixels its glyphs take unfiltered (shapes there are
// sampled at pixel corners; glyphs are not).
TEST(Render, AFilteredTextKeepsItsGlyphPixels) {
  swf::Filter none;  // a blur too small to blur
  none.type = swf::filter::kBlur;
  none.blurX = none.blurY = 65536;
  none.passes = 1;
  // At 20.5 px the glyphs reach from 2 px down to the baseline at 18.4 px: rows 2 to 17.
  auto movie = [&](swf::PlaceObject placement) {
    swf::Movie m = squareTextMovie(swf::Rgba{255, 0, 0, 255}, placement);
    for (auto& tag : m.tags)
      if (auto* field = std::get_if<swf::DefineEditText>(&tag.body)) field->fontHeight = 410;
    return m;
  };
  const QImage plain = renderMovie(movie(place(1, 2)));
  const QImage filtered = renderMovie(movie(placeFiltered(1, 2, 0, 0, none)));
  EXPECT_EQ(at(plain, 7, 17), 0xFF0000u);
  EXPECT_EQ(at(plain, 7, 18), 0xFFFFFFu);
  for (int y = 0; y < plain.height(); ++y)
    for (int x = 0; x < plain.width(); ++x) ASSERT_EQ(at(filtered, x, y), at(plain, x, y)) << x << ", " << y;
}

TEST(Render, EditTextWithAnEmbeddedFontDrawsItsGlyphsOnTheLayout) {
  QImage image = renderMovie(squareTextMovie(swf::Rgba{255, 0, 0, 255}));
  // The text starts inside the 2-pixel gutter: glyphs at x 2-12 and 12-22, y 2-18.
  EXPECT_EQ(at(image, 7, 10), 0xFF0000u);
  EXPECT_EQ(at(image, 17, 10), 0xFF0000u);
  EXPECT_EQ(at(image, 7, 1), 0xFFFFFFu);
  EXPECT_EQ(at(image, 30, 10), 0xFFFFFFu);
  EXPECT_EQ(at(image, 7, 20), 0xFFFFFFu);
}

// Shape-flag hit tests on static text find its glyphs: the gap between two glyphs inside
// the text's box is not a hit, even before anything has been drawn.
TEST(Render, StaticTextIsHitOnItsGlyphsOnly) {
  // "a" is a square glyph half an em wide, from the baseline up 0.8 em.
  const swf::DefineFont2 font = squareFont();
  // Two glyphs 20 px high (10 px wide) with a 10 px gap, the baseline at y = 20 px.
  swf::TextRecord record;
  record.fontId = 9;
  record.color = swf::Rgba{0, 0, 0, 255};
  record.xOffset = 0;
  record.yOffset = 400;
  record.textHeight = 400;
  record.glyphs = {{0, 400}, {0, 400}};
  swf::DefineText text;
  text.id = 2;
  text.bounds = {0, 600, 80, 400};
  text.records = {record};
  auto data = buildMovie(test::makeMovie(100, 100, {Tag{font}, Tag{text}, kShow}));
  render::StageRenderer renderer;
  const HitTester hits = renderer.hitTester(data);
  const auto character = data->character(2);
  ASSERT_TRUE(character);
  EXPECT_TRUE(hits(*character, 100, 300, 0)) << "inside the first glyph";
  EXPECT_FALSE(hits(*character, 300, 300, 0)) << "between the glyphs";
  EXPECT_TRUE(hits(*character, 500, 300, 0)) << "inside the second glyph";
}

// PNG data carries straight colours; they are multiplied by their alpha rounding down, so
// a half-covered pixel over white comes out as the movie shows it.
TEST(Render, PngBitmapsPremultiplyRoundingDown) {
  QImage straight(2, 1, QImage::Format_ARGB32);
  straight.setPixel(0, 0, qRgba(255, 174, 49, 63));
  straight.setPixel(1, 0, qRgba(255, 173, 50, 127));
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(straight.save(&buffer, "PNG"));
  swf::DefineBitsJpeg tag;
  tag.version = 2;
  tag.imageData.assign(png.begin(), png.end());
  const QImage decoded = render::decodeBitmap(BitmapDefinition{tag, {}});
  ASSERT_EQ(decoded.format(), QImage::Format_ARGB32_Premultiplied);
  const auto* raw = reinterpret_cast<const QRgb*>(decoded.constScanLine(0));  // as stored
  EXPECT_EQ(raw[0], qRgba(63, 42, 12, 63)) << "174 * 63 / 255 = 42.98";
  EXPECT_EQ(raw[1], qRgba(127, 86, 24, 127)) << "50 * 127 / 255 = 24.9";
}

// An edit text as a mask covers its glyphs where the layout puts them, baseline between
// pixels included: a glyph 15.5 px tall on a baseline at 18.4 px spans 2.9 to 18.4, which
// takes the centres of rows 3 to 17 and leaves row 2 out.
TEST(Render, EditTextMaskCoversGlyphsOnTheirExactBaseline) {
  swf::DefineFont2 font = squareFont();
  font.glyphs = {swf::Shape{test::rectShape(0, 0, -15872, 10240, 15872, test::solid(0, 0, 0)).shape.records}};
  font.layout->ascent = 16794;  // 328 twips at 400: the baseline 2 + 16.4 px down
  const swf::DefineEditText field = squareField("a", 400, {0, 4000, 0, 2000});
  swf::PlaceObject mask = test::place(1, 2);
  mask.clipDepth = 2;
  auto movie = test::makeMovie(
      100, 50,
      {background(255, 255, 255), Tag{font}, Tag{field}, Tag{test::rectShape(3, 0, 0, 2000, 1000, test::solid(255, 0, 0))},
       Tag{mask}, Tag{test::place(2, 3)}, kShow});
  const QImage image = renderMovie(movie);
  EXPECT_EQ(at(image, 7, 2), 0xFFFFFFu) << "the glyph's top at 2.9 leaves row 2 out";
  EXPECT_EQ(at(image, 7, 3), 0xFF0000u);
  EXPECT_EQ(at(image, 7, 17), 0xFF0000u);
  EXPECT_EQ(at(image, 7, 18), 0xFFFFFFu) << "the baseline at 18.4 leaves row 18 out";
}

TEST(Render, AliasedGlyphPixelsAreThoseWhoseCentresTheCurvedOutlineHolds) {
  // "a": an arch half an em wide from the baseline, its top on the quadratic
  // y = x (w - x) / (w / 4) with w = 0.8 em; drawn at 200 px, 160 px wide.
  swf::DefineFont2 font = squareFont();
  swf::StyleChange start;
  start.moveTo = swf::MoveTo{0, 0};
  start.fillStyle1 = 1u;
  font.glyphs = {swf::Shape{{start, swf::StraightEdge{16384, 0}, swf::CurvedEdge{-8192, -32768, -8192, 32768}}}};
  const swf::DefineEditText field = squareField("a", 4000, {0, 4000, 0, 4000});
  const QImage image = renderMovie(test::makeMovie(200, 200, {Tag{font}, Tag{field}, Tag{test::place(1, 2)}, kShow}));
  // The glyph starts at the 2 px gutter on the baseline 162 px down (2 px gutter + 160 px ascent).
  int wrong = 0;
  for (int py = 0; py < 200; ++py)
    for (int px = 0; px < 200; ++px) {
      const double x = px + 0.5 - 2, y = 162 - (py + 0.5);
      const bool inside = x > 0 && x < 160 && y > 0 && y < x * (160 - x) / 40;
      if ((at(image, px, py) != 0xFFFFFFu) != inside) ++wrong;
    }
  EXPECT_EQ(wrong, 0);
}

TEST(Render, GlyphsComeOutAStepDarkerInChannelsNeitherEmptyNorFull) {
  struct Case {
    swf::Rgba colour;
    QRgb shown;
  } cases[] = {
      {{255, 0, 0, 255}, 0xFF0000u},
      {{0x99, 0xCC, 0xFF, 255}, 0x98CBFFu},
      {{1, 2, 128, 255}, 0x00017Fu},
  };
  for (const Case& c : cases)
    for (bool antialias : {false, true}) {
      QImage image = renderMovie(squareTextMovie(c.colour), {}, ScaleMode::ShowAll, {}, antialias);
      EXPECT_EQ(at(image, 7, 10), c.shown) << std::hex << c.shown << " antialias " << antialias;
    }
}

// How many rows of the picture hold ink (anything not white).
int inkedRows(const QImage& image) {
  int rows = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (at(image, x, y) != 0xFFFFFFu) {
        ++rows;
        break;
      }
  return rows;
}

TEST(Render, HtmlFontSizesOfDeviceTextArePixels) {
  auto heightOf = [](const char* size) {
    swf::DefineEditText field;
    field.id = 1;
    field.bounds = {0, 4000, 0, 2000};
    field.fontHeight = 240;  // 12 px
    field.html = field.readOnly = true;
    field.initialText = std::string("<font size=\"") + size + "\">H</font>";
    return inkedRows(renderMovie(test::makeMovie(200, 100, {Tag{field}, Tag{test::place(1, 1)}, kShow})));
  };
  const int small = heightOf("20"), large = heightOf("60");
  ASSERT_GT(small, 8);
  EXPECT_NEAR(large, 3 * small, 3) << "sizes past the document engine's seven steps still scale";
  EXPECT_EQ(heightOf("+8"), small) << "a signed size is relative to the field's";
}

}  // namespace
}  // namespace plavex::engine
