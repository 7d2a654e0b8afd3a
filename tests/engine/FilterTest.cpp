// Filters as pixel operations: the blur box and its spread per pass, strength, the glow's
// falloff, convolution, the gradient glow and the bevels, each on a small image with a known shape.

#include <gtest/gtest.h>

#include "engine/render/Effects.h"

namespace plavex::engine::render {
namespace {

constexpr std::int32_t kOne = 65536;  // 1.0 in 16.16

// A transparent `size` square with an opaque white square from `from` to `to` (exclusive).
QImage squareImage(int size, int from, int to) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  for (int y = from; y < to; ++y)
    for (int x = from; x < to; ++x) image.setPixel(x, y, qRgba(255, 255, 255, 255));
  return image;
}

QRgb at(const QImage& image, int x, int y) { return image.pixel(x, y); }

// The columns of row `y` with any alpha.
int coveredWidth(const QImage& image, int y) {
  int count = 0;
  for (int x = 0; x < image.width(); ++x) count += qAlpha(image.pixel(x, y)) > 0;
  return count;
}

swf::Filter blur(double size, int passes) {
  swf::Filter f;
  f.type = swf::filter::kBlur;
  f.blurX = f.blurY = static_cast<std::int32_t>(size * kOne);
  f.passes = static_cast<std::uint8_t>(passes);
  return f;
}

TEST(Filters, EachBlurPassSpreadsABoxOfTheBlurSize) {
  // An even size reaches half into one more pixel on each side.
  struct Case {
    double size;
    int passes, width;
  } cases[] = {{5, 1, 5}, {5, 2, 9}, {5, 3, 13}, {3, 1, 3}, {4, 1, 5}, {6, 2, 13}, {2, 1, 3}, {1, 1, 1}};
  for (const auto& c : cases) {
    QImage image(32, 1, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setPixel(16, 0, qRgba(255, 255, 255, 255));
    applyFilters(image, {blur(c.size, c.passes)}, 1.0);
    EXPECT_EQ(coveredWidth(image, 0), c.width) << c.size << " x" << c.passes;
  }
}

// The alpha of row 0 of a one-row image with a lone opaque pixel at 4, blurred.
std::vector<int> blurredDot(double size) {
  QImage image(9, 1, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  image.setPixel(4, 0, qRgba(255, 255, 255, 255));
  applyFilters(image, {blur(size, 1)}, 1.0);
  std::vector<int> out;
  for (int x = 0; x < image.width(); ++x) out.push_back(qAlpha(image.pixel(x, 0)));
  return out;
}

TEST(Filters, ABlurAveragesABoxAsWideAsItsSizeAndTruncates) {
  // Five pixels in full: 255 / 5.
  EXPECT_EQ(blurredDot(5), (std::vector<int>{0, 0, 51, 51, 51, 51, 51, 0, 0}));
  // Four pixels wide: three in full and half of the next on each side; 255 / 4 = 63.75
  // and 255 / 8 = 31.875, both truncated.
  EXPECT_EQ(blurredDot(4), (std::vector<int>{0, 0, 31, 63, 63, 63, 31, 0, 0}));
}

swf::Filter glow(swf::Rgba colour, double size, double strength) {
  swf::Filter f;
  f.type = swf::filter::kGlow;
  f.colors = {colour};
  f.blurX = f.blurY = static_cast<std::int32_t>(size * kOne);
  f.strength = static_cast<std::int16_t>(strength * 256);
  f.passes = 1;
  f.compositeSource = true;
  return f;
}

TEST(Filters, GlowStrengthMultipliesItsAlphaUpToOpaque) {
  const QImage source = squareImage(20, 5, 15);
  QImage weak = source, strong = source;
  applyFilters(weak, {glow({255, 0, 0, 255}, 4, 1)}, 1.0);
  applyFilters(strong, {glow({255, 0, 0, 255}, 4, 3)}, 1.0);
  const int a = qAlpha(at(weak, 4, 10));
  ASSERT_GT(a, 0);
  EXPECT_EQ(qAlpha(at(strong, 4, 10)), std::min(255, 3 * a));
  EXPECT_EQ(at(strong, 10, 10), qRgba(255, 255, 255, 255)) << "the object stays on top";
  EXPECT_EQ(qRed(at(strong, 4, 10)), qAlpha(at(strong, 4, 10))) << "red, premultiplied";
}

TEST(Filters, GlowFadesOutFromTheShapesEdgeAndCorner) {
  // A red glow of size 5 around an opaque square from 8 to 16: along an edge the box
  // still holds two, then one of its five pixels inside the square; past the corner both
  // directions thin it, truncating each time (255 * 2 / 5 = 102, then 102 * 2 / 5 = 40.8).
  QImage image = squareImage(24, 8, 16);
  applyFilters(image, {glow({255, 0, 0, 255}, 5, 1)}, 1.0);
  EXPECT_EQ(at(image, 7, 12), qRgba(102, 0, 0, 102));
  EXPECT_EQ(at(image, 6, 12), qRgba(51, 0, 0, 51));
  EXPECT_EQ(qAlpha(at(image, 5, 12)), 0);
  EXPECT_EQ(at(image, 7, 7), qRgba(40, 0, 0, 40));
  EXPECT_EQ(at(image, 8, 8), qRgba(255, 255, 255, 255)) << "the object on top";
}

swf::Filter convolution(int columns, int rows, std::vector<float> matrix) {
  swf::Filter f;
  f.type = swf::filter::kConvolution;
  f.matrixX = static_cast<std::uint8_t>(columns);
  f.matrixY = static_cast<std::uint8_t>(rows);
  f.matrix = std::move(matrix);
  f.divisor = 1;
  f.clamp = true;
  return f;
}

TEST(Filters, ConvolutionWeighsTheNeighbourhoodAroundEachPixel) {
  QImage image(9, 9, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  image.setPixel(4, 4, qRgba(200, 100, 50, 255));
  // Each pixel takes its right-hand neighbour: the dot moves one to the left.
  QImage moved = image;
  applyFilters(moved, {convolution(3, 3, {0, 0, 0, 0, 0, 1, 0, 0, 0})}, 1.0);
  EXPECT_EQ(at(moved, 3, 4), qRgba(200, 100, 50, 255));
  EXPECT_EQ(qAlpha(at(moved, 4, 4)), 0);

  // A divisor of two and a bias: half the colour plus 10 on every channel.
  swf::Filter halved = convolution(1, 1, {1});
  halved.divisor = 2;
  halved.bias = 10;
  halved.preserveAlpha = true;
  QImage dim = image;
  applyFilters(dim, {halved}, 1.0);
  EXPECT_EQ(at(dim, 4, 4), qRgba(110, 60, 35, 255));
  EXPECT_EQ(qAlpha(at(dim, 0, 0)), 0) << "alpha kept: the empty stays empty";
}

TEST(Filters, ConvolutionBeyondTheEdgeTakesTheEdgeOrTheDefaultColour) {
  QImage image(4, 4, QImage::Format_ARGB32_Premultiplied);
  image.fill(qRgba(0, 0, 255, 255));
  swf::Filter left = convolution(3, 1, {1, 0, 0});  // each pixel takes its left-hand neighbour
  QImage clamped = image;
  applyFilters(clamped, {left}, 1.0);
  EXPECT_EQ(at(clamped, 0, 0), qRgba(0, 0, 255, 255));
  left.clamp = false;
  left.defaultColor = {0, 255, 0, 255};
  QImage filled = image;
  applyFilters(filled, {left}, 1.0);
  EXPECT_EQ(at(filled, 0, 0), qRgba(0, 255, 0, 255));
  EXPECT_EQ(at(filled, 1, 0), qRgba(0, 0, 255, 255));
}

TEST(Filters, AConvolutionTooBigToWorkThroughLeavesThePictureAlone) {
  QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
  image.fill(qRgba(0, 0, 255, 255));
  const QImage before = image;
  applyFilters(image, {convolution(255, 255, std::vector<float>(255 * 255, 1.0f))}, 1.0);
  EXPECT_EQ(image, before);
}

swf::Filter gradientFilter(std::uint8_t type, std::vector<swf::Rgba> colours, std::vector<std::uint8_t> ratios) {
  swf::Filter f;
  f.type = type;
  f.colors = std::move(colours);
  f.ratios = std::move(ratios);
  f.blurX = f.blurY = 3 * kOne;
  f.strength = 256;
  f.passes = 1;
  f.compositeSource = true;
  return f;
}

TEST(Filters, GradientGlowColoursTheGlowByItsStrength) {
  // Transparent where the glow is faint, green where it is strong.
  swf::Filter f = gradientFilter(swf::filter::kGradientGlow, {{0, 255, 0, 0}, {0, 255, 0, 255}}, {0, 255});
  f.knockout = true;
  QImage image = squareImage(24, 8, 16);
  applyFilters(image, {f}, 1.0);
  EXPECT_EQ(qAlpha(at(image, 12, 12)), 0) << "knocked out";
  EXPECT_EQ(qAlpha(at(image, 2, 12)), 0) << "beyond the blur";
  const QRgb edge = at(image, 7, 12);
  EXPECT_GT(qAlpha(edge), 0);
  EXPECT_EQ(qGreen(edge), qAlpha(edge));
  EXPECT_EQ(qRed(edge), 0);
}

TEST(Filters, InnerGradientGlowStaysInsideTheShape) {
  swf::Filter f = gradientFilter(swf::filter::kGradientGlow, {{0, 0, 255, 0}, {0, 0, 255, 255}}, {0, 255});
  f.innerShadow = true;
  QImage image = squareImage(24, 8, 16);
  applyFilters(image, {f}, 1.0);
  EXPECT_EQ(qAlpha(at(image, 6, 12)), 0) << "nothing outside";
  const QRgb edge = at(image, 8, 12);
  EXPECT_EQ(qAlpha(edge), 255);
  EXPECT_GT(qBlue(edge), qRed(edge)) << "blue glow over the white edge";
  EXPECT_EQ(at(image, 12, 12), qRgba(255, 255, 255, 255)) << "the middle, far from the edge, stays white";
}

TEST(Filters, GradientBevelLightsOneSideAndShadesTheOther) {
  // Highlight (ratio 0) red, nothing in the middle, shadow (ratio 255) blue; the
  // shadow falls to the right (angle 0).
  swf::Filter f = gradientFilter(swf::filter::kGradientBevel, {{255, 0, 0, 255}, {0, 0, 0, 0}, {0, 0, 255, 255}},
                                 {0, 128, 255});
  f.distance = 2 * kOne;
  f.innerShadow = true;
  f.knockout = true;
  QImage image = squareImage(24, 6, 18);
  applyFilters(image, {f}, 1.0);
  const QRgb left = at(image, 6, 12), right = at(image, 17, 12);
  EXPECT_GT(qRed(left), 0);
  EXPECT_EQ(qBlue(left), 0);
  EXPECT_GT(qBlue(right), 0);
  EXPECT_EQ(qRed(right), 0);
  EXPECT_EQ(qAlpha(at(image, 12, 12)), 0) << "no light or shade away from the edges";
  EXPECT_EQ(qAlpha(at(image, 3, 12)), 0) << "an inner bevel stays inside";
}

TEST(Filters, OuterBevelKeepsOffTheShape) {
  swf::Filter f;
  f.type = swf::filter::kBevel;
  f.colors = {{255, 255, 0, 255}, {0, 0, 0, 255}};  // highlight, shadow
  f.blurX = f.blurY = 2 * kOne;
  f.distance = 3 * kOne;
  f.strength = 256;
  f.passes = 1;
  f.compositeSource = true;
  QImage image = squareImage(24, 6, 18);
  applyFilters(image, {f}, 1.0);
  EXPECT_EQ(at(image, 12, 12), qRgba(255, 255, 255, 255));
  const QRgb beyondRight = at(image, 19, 12), beyondLeft = at(image, 4, 12);
  EXPECT_GT(qAlpha(beyondRight), 0);
  EXPECT_EQ(qRed(beyondRight), 0) << "the shadow is black";
  EXPECT_GT(qRed(beyondLeft), 0) << "the highlight is yellow";
}

TEST(Filters, OuterBevelLiesWholeBeneathATranslucentObject) {
  // An unblurred bevel moved 2 px each way on a half transparent grey square from 6 to 18:
  // 2 px inside the left edge the light falls in full (128 of coverage, red), inside the
  // right edge the shade (blue); the object lies over either at its own transparency.
  swf::Filter f;
  f.type = swf::filter::kBevel;
  f.colors = {{255, 0, 0, 255}, {0, 0, 255, 255}};  // highlight, shadow
  f.blurX = f.blurY = kOne;
  f.distance = 2 * kOne;
  f.strength = 256;
  f.passes = 1;
  f.compositeSource = true;
  QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  for (int y = 6; y < 18; ++y)
    for (int x = 6; x < 18; ++x) image.setPixel(x, y, qRgba(64, 64, 64, 128));
  applyFilters(image, {f}, 1.0);
  // 64 + 128 * 127 / 255 = 127 and 128 + 63 = 191.
  EXPECT_EQ(at(image, 7, 12), qRgba(127, 64, 64, 191));
  EXPECT_EQ(at(image, 16, 12), qRgba(64, 64, 127, 191));
  EXPECT_EQ(at(image, 12, 12), qRgba(64, 64, 64, 128)) << "no light or shade away from the edges";
}

}  // namespace
}  // namespace plavex::engine::render
