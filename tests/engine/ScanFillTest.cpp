// The aliased filler: pixels decided by their exact centres, the tie rule, fill rules and curves.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/ScanFill.h"

namespace plavex::engine::render {
namespace {

const QRect kClip(0, 0, 64, 64);

// A slanted edge on whole twips, (0, 0) to (1.1, 12.05) pixels, passes 0.0021 px right
// of pixel (0, 5)'s centre; rounded to 1/64 pixel it would pass left of it.
TEST(ScanFill, SlantedEdgeKeepsItsExactPosition) {
  QPainterPath p;
  p.moveTo(0, 0);
  p.lineTo(1.1, 12.05);
  p.lineTo(0, 12.05);
  p.closeSubpath();
  QRegion r = aliasedCoverage(p, kClip);
  EXPECT_TRUE(r.contains(QPoint(0, 5)));
  EXPECT_FALSE(r.contains(QPoint(0, 4)));  // edge at 0.41 there
  EXPECT_FALSE(r.contains(QPoint(1, 11)));
}

// An edge from (21.85, 21.15) to (18.75, 41.95) passes 0.00024 px left of pixel (21, 23)'s
// centre; with its points on the 1/256 pixel grid it passes 0.0009 px right of it, and
// the movie's rasterizer leaves that pixel out of the shape to the right of the edge.
TEST(ScanFill, PointsSnapToTheSubPixelGrid) {
  QPainterPath p;
  p.moveTo(21.85, 21.15);
  p.lineTo(18.75, 41.95);
  p.lineTo(30, 41.95);
  p.lineTo(30, 21.15);
  p.closeSubpath();
  QRegion r = aliasedCoverage(p, kClip);
  EXPECT_FALSE(r.contains(QPoint(21, 23)));
  EXPECT_TRUE(r.contains(QPoint(22, 23)));
  EXPECT_TRUE(r.contains(QPoint(21, 24)));  // edge at 21.35 there
}

// Edges exactly through pixel centres: the left and top edges take the pixels, the
// right and bottom ones do not, so shapes sharing an edge never overlap or leave a gap.
TEST(ScanFill, CentresOnEdgesGoToLeftAndTopEdges) {
  QPainterPath left, right;
  left.addRect(QRectF(0.5, 0.5, 2, 2));
  right.addRect(QRectF(2.5, 0.5, 2, 2));
  QRegion a = aliasedCoverage(left, kClip), b = aliasedCoverage(right, kClip);
  EXPECT_EQ(a.boundingRect(), QRect(0, 0, 2, 2));
  EXPECT_EQ(b.boundingRect(), QRect(2, 0, 2, 2));
  EXPECT_TRUE(a.intersected(b).isEmpty());
}

TEST(ScanFill, FillRulesDecideOverlaps) {
  for (bool nonZero : {false, true}) {
    QPainterPath p;
    p.setFillRule(nonZero ? Qt::WindingFill : Qt::OddEvenFill);
    p.addRect(0, 0, 20, 20);
    p.addRect(10, 10, 20, 20);
    QRegion r = aliasedCoverage(p, kClip);
    EXPECT_TRUE(r.contains(QPoint(5, 5)));
    EXPECT_EQ(r.contains(QPoint(15, 15)), nonZero) << nonZero;
    EXPECT_TRUE(r.contains(QPoint(25, 25)));
  }
}

TEST(ScanFill, CurvesFollowTheCurveAndClipLimitsTheArea) {
  QPainterPath p;
  p.moveTo(0, 40);
  p.quadTo(20, -40, 40, 40);  // apex at y = 0 over x = 20
  p.closeSubpath();
  QRegion r = aliasedCoverage(p, kClip);
  EXPECT_TRUE(r.contains(QPoint(20, 1)));
  EXPECT_FALSE(r.contains(QPoint(3, 10)));  // below the chord, outside the curve
  EXPECT_TRUE(r.contains(QPoint(10, 12)));
  QRegion clipped = aliasedCoverage(p, QRect(0, 0, 64, 20));
  EXPECT_EQ(clipped.boundingRect().bottom(), 19);
  EXPECT_TRUE(aliasedCoverage(QPainterPath(), kClip).isEmpty());
}

// Small curves: the pixels follow n equal-parameter chords (n from the curve's bend),
// their inner points on whole twips, not the curve itself nor halved chords.
struct CurveCase {
  QPointF from, control, to;
  QPointF back1, back2;  // close the area on the curve's inner side
  QPoint pixel;
  bool inside;
};

class ScanFillCurve : public ::testing::TestWithParam<CurveCase> {};

TEST_P(ScanFillCurve, PixelsFollowTheMoviesChords) {
  const CurveCase& c = GetParam();
  QPainterPath p;
  p.moveTo(c.from);
  p.quadTo(c.control, c.to);
  p.lineTo(c.back1);
  p.lineTo(c.back2);
  p.closeSubpath();
  QRegion r = aliasedCoverage(p.translated(-200, 0), QRect(0, 0, 128, 128));
  EXPECT_EQ(r.contains(c.pixel - QPoint(200, 0)), c.inside);
}

INSTANTIATE_TEST_SUITE_P(
    Chords, ScanFillCurve,
    ::testing::Values(
        // Three chords; two halves would pass right of the centre (240.5, 47.5).
        CurveCase{{238.6, 48.65}, {241.35, 46.4}, {244.35, 46.4}, {244.35, 60}, {238.6, 60}, {240, 47}, true},
        // Two chords meeting at (274.85, 92.3) on whole twips; at (274.8625, 92.275)
        // they would take in the centre (274.5, 92.5), and so would the curve.
        CurveCase{{272.95, 93.45}, {274.8, 91.9}, {276.9, 91.85}, {276.9, 100}, {272.95, 100}, {274, 92}, false},
        // Two chords leave out the centre (266.5, 155.5); three would take it, so would the curve.
        CurveCase{{266.5, 156.1}, {266.65, 154.4}, {266.1, 152.95}, {250, 152.95}, {250, 156.1}, {266, 155}, false}));

// A hairline's edges are bands one pixel wide taken one by one: the ends include
// centres lying exactly on them, and the corner outside two edges stays empty.
TEST(ScanFill, HairlineEdgesWithoutJoins) {
  QPainterPath outline;  // a rectangle drawn clockwise from its top right corner
  outline.moveTo(12, 4.5);
  outline.lineTo(12, 10.45);
  outline.lineTo(6, 10.45);
  outline.lineTo(6, 4.5);
  outline.lineTo(12, 4.5);
  QRegion r = aliasedHairline(outline, kClip);
  EXPECT_TRUE(r.contains(QPoint(5, 4)));    // left edge, its end on the centre (5.5, 4.5)
  EXPECT_TRUE(r.contains(QPoint(5, 9)));
  EXPECT_FALSE(r.contains(QPoint(5, 10)));  // bottom left corner: outside both edges
  EXPECT_TRUE(r.contains(QPoint(6, 10)));
  EXPECT_TRUE(r.contains(QPoint(11, 10)));
  EXPECT_FALSE(r.contains(QPoint(12, 10)));
  EXPECT_FALSE(r.contains(QPoint(8, 5)));   // inside stays empty
  QPainterPath edge;  // ends exactly on the centres of pixels 2 and 6
  edge.moveTo(6.5, 1.45);
  edge.lineTo(2.5, 1.45);
  EXPECT_EQ(aliasedHairline(edge, kClip).boundingRect(), QRect(2, 1, 5, 1));
}

// A hairline's curve follows the same chords as a fill's, but their inner points stay
// where they fall on the curve: on whole twips the middle chords would sit 0.02 px lower
// and trade pixel (7, 11) for (7, 10).
TEST(ScanFill, HairlineChordsKeepTheirExactPoints) {
  QPainterPath curve;
  curve.moveTo(2, 10.2);
  curve.quadTo(7.75, 11.85, 12, 10.2);
  const QRegion r = aliasedHairline(curve, kClip);
  EXPECT_TRUE(r.contains(QPoint(7, 11)));
  EXPECT_FALSE(r.contains(QPoint(7, 10)));
}

// Outlines far outside any sane range or not numbers at all give few pixels or none,
// quickly.
TEST(ScanFill, HugeAndBrokenCurvesStayBounded) {
  const double nan = std::nan("");
  QPainterPath huge;
  huge.moveTo(0, 0);
  huge.quadTo(1e12, -1e12, 1, 40);
  huge.closeSubpath();
  QPainterPath broken;
  broken.moveTo(0, 0);
  broken.quadTo(nan, 5, 10, 10);
  broken.lineTo(0, 10);
  EXPECT_LE(aliasedCoverage(huge, kClip).rectCount(), 64);
  EXPECT_TRUE(aliasedCoverage(broken, kClip).isEmpty());
  EXPECT_TRUE(aliasedHairline(broken, kClip).isEmpty());
}

}  // namespace
}  // namespace plavex::engine::render
