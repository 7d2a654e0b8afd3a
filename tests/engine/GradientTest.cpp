// Gradient ramps: records sharing a ratio, the step from one ramp entry to the next, linear
// light; gradients painted pixel by pixel.

#include <gtest/gtest.h>

#include <utility>

#include "engine/render/Gradient.h"

namespace plavex::engine::render {
namespace {

swf::GradientRecord record(std::uint8_t ratio, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return {ratio, {r, g, b, 255}};
}

QRgb rgb(QRgb c) { return c & 0xFFFFFFu; }

TEST(GradientRamp, RecordsSharingARatioTakeOneEntryEach) {
  swf::Gradient g;
  g.records = {record(6, 255, 0, 0), record(6, 0, 255, 0), record(6, 0, 0, 255), record(6, 0, 0, 0),
               record(150, 255, 0, 0), record(150, 0, 255, 255), record(150, 0, 0, 255), record(200, 255, 255, 0)};
  const GradientRamp ramp = buildRamp(g, CxForm{});
  EXPECT_EQ(rgb(ramp[5]), 0xFF0000u) << "before the first ratio";
  EXPECT_EQ(rgb(ramp[6]), 0xFF0000u);
  EXPECT_EQ(rgb(ramp[7]), 0x00FF00u);
  EXPECT_EQ(rgb(ramp[8]), 0x0000FFu);
  // The run's last record starts the span at the shared ratio: a few steps from black
  // towards red, not black itself.
  EXPECT_EQ(qRed(ramp[9]), 5);
  EXPECT_EQ(rgb(ramp[150]), 0xFF0000u);
  EXPECT_EQ(rgb(ramp[151]), 0x00FFFFu);
  // Blue starts the span to yellow at 150: two steps in by 152.
  EXPECT_EQ(rgb(ramp[152]), qRgb(10, 10, 245) & 0xFFFFFFu);
  EXPECT_EQ(rgb(ramp[255]), 0xFFFF00u) << "after the last ratio";
}

// Linear-light blending keeps its values in steps of 1/255, rounded down: a dark channel
// equal at both ends comes back darker (20 there is 13 on the way).
TEST(GradientRamp, LinearLightLosesDarkChannels) {
  swf::Gradient g;
  g.interpolationMode = 1;
  g.records = {record(0, 14, 20, 255), record(255, 255, 20, 25)};
  const GradientRamp ramp = buildRamp(g, CxForm{});
  for (int i : {1, 128, 254}) EXPECT_EQ(qGreen(ramp[static_cast<std::size_t>(i)]), 13) << i;
  EXPECT_GT(qRed(ramp[128]), 128) << "mid-way is brighter in linear light";
}

// The records' own colours go through linear light too: before the first ratio, after the
// last and on the entries of records sharing a ratio.
TEST(GradientRamp, LinearLightRecordColoursLoseDarkChannels) {
  swf::Gradient g;
  g.interpolationMode = 1;
  g.records = {record(50, 255, 18, 25), record(50, 14, 20, 255)};
  const GradientRamp ramp = buildRamp(g, CxForm{});
  EXPECT_EQ(rgb(ramp[0]), qRgb(255, 13, 22) & 0xFFFFFFu) << "before the first ratio";
  EXPECT_EQ(rgb(ramp[50]), qRgb(255, 13, 22) & 0xFFFFFFu) << "the shared ratio's first record";
  EXPECT_EQ(rgb(ramp[200]), qRgb(13, 13, 255) & 0xFFFFFFu) << "after the last ratio";
}

// A translucent linear-light entry: its colour premultiplied, taken to linear light and
// divided by its alpha there. Full blue at alpha 204 comes out as 225; opaque entries
// keep their colour.
TEST(GradientRamp, LinearLightTranslucentEntriesDarken) {
  swf::Gradient g;
  g.interpolationMode = 1;
  g.records = {{0, {255, 0, 0, 255}}, {255, {0, 0, 255, 204}}};
  const GradientRamp ramp = buildRamp(g, CxForm{});
  EXPECT_EQ(qBlue(ramp[255]), 225);
  EXPECT_EQ(qAlpha(ramp[255]), 204);
  EXPECT_EQ(qRed(ramp[0]), 255);
  // Half way, alpha 229: the linear-light mix of red (187) darkened to 176.
  EXPECT_EQ(qAlpha(ramp[128]), 229);
  EXPECT_EQ(qRed(ramp[128]), 176);
  g.interpolationMode = 0;
  EXPECT_EQ(qBlue(buildRamp(g, CxForm{})[255]), 255) << "straight colour keeps its channels";
}

// Painted pixel by pixel, a linear-light gradient mixes the two ramp entries a pixel centre
// falls between, in linear light: half-way from a red entry to a blue one is 188 of each.
TEST(PaintedGradient, MixesNeighbouringEntriesInLinearLight) {
  swf::Gradient g;
  g.interpolationMode = 1;
  g.records = {record(128, 255, 0, 0), record(128, 0, 0, 255)};  // red up to entry 128, blue after
  // 128 device pixels per half square; the pixel centre lands at 129/256 of the way, the
  // middle between entries 128 and 129.
  const QTransform squareToDevice(128.0 / 16384, 0, 0, 128.0 / 16384, -0.5, 0);
  const QImage image = paintedGradient(swf::fill::kLinear, g, squareToDevice, CxForm{}, QRect(0, 0, 1, 1));
  const QRgb mid = image.pixel(0, 0);
  EXPECT_EQ(qRed(mid), 188);
  EXPECT_EQ(qBlue(mid), 188);
  EXPECT_EQ(qAlpha(mid), 255);
}

// A focal gradient measures each point along the ray from the focal point to the circle:
// the focal point itself is the start, half-way to the circle the middle of the ramp (from
// black to white: 128 mixed straight, 188 in linear light).
TEST(PaintedGradient, FocalPositionIsTheShareOfTheWayToTheCircle) {
  for (const auto& [mode, middle] : {std::pair{0, 128}, std::pair{1, 188}}) {
    swf::Gradient g;
    g.interpolationMode = static_cast<std::uint8_t>(mode);
    g.focalPoint = 128;  // half-way to the right edge
    g.records = {record(0, 0, 0, 0), record(255, 255, 255, 255)};
    // 32 pixels per half square, the centre of pixel (32, 32) on the square's centre.
    const QTransform squareToDevice(32.0 / 16384, 0, 0, 32.0 / 16384, 32.5, 32.5);
    const QImage image = paintedGradient(swf::fill::kFocal, g, squareToDevice, CxForm{}, QRect(0, 0, 64, 64));
    EXPECT_LE(qRed(image.pixel(48, 32)), 1) << "the focal point, mode " << mode;
    // Left of the focal point, half-way to the circle at -1: u = -0.25.
    EXPECT_NEAR(qRed(image.pixel(24, 32)), middle, 1) << mode;
    // Right of it the circle is nearer: half-way to +1 is u = 0.75.
    EXPECT_NEAR(qRed(image.pixel(56, 32)), middle, 1) << mode;
  }
}

TEST(GradientRamp, DistinctRatiosBlendStraight) {
  swf::Gradient g;
  g.records = {record(0, 0, 0, 0), record(255, 255, 255, 255)};
  const GradientRamp ramp = buildRamp(g, CxForm{});
  for (int i : {0, 64, 128, 255}) EXPECT_EQ(qRed(ramp[static_cast<std::size_t>(i)]), i);
}

}  // namespace
}  // namespace plavex::engine::render
