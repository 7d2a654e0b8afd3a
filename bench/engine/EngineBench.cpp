// Engine benchmarks: a vector-heavy movie (550 x 400, 500 gradient-filled shapes that
// all move every frame, 240 frames at 24 fps) drawn at high quality; the goal is at
// least 240 frames per second on one core. A static frame shown again must cost < 1 ms.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cmath>

#include "engine/core/Player.h"
#include "engine/format/SwfReader.h"
#include "engine/format/SwfWriter.h"
#include "engine/render/StageRenderer.h"

namespace {

using namespace plavex;

// Builds a filled circle shape whose radius comes from the seed as 200 + (seed·37 mod 400) twips,
// so it lies in 200..599; seed 0 gives 200 and seed 1 gives 237. The single fill is a gradient,
// radial for odd seeds and linear for even ones. The outline is eight quadratic curves. The seed
// also tints the gradient stops; its uint8_t casts wrap modulo 256.
swf::Tag shapeTag(std::uint16_t id, int seed) {
  swf::DefineShape s;
  s.version = 3;
  s.id = id;
  const int r = 200 + (seed * 37) % 400;  // twips
  s.bounds = {-r, r, -r, r};
  swf::FillStyle f;
  f.type = seed % 2 ? swf::fill::kRadial : swf::fill::kLinear;
  f.gradient.records = {{0, {std::uint8_t(seed * 13), 40, 200, 255}},
                        {128, {255, std::uint8_t(seed * 7), 0, 200}},
                        {255, {0, 160, std::uint8_t(seed * 3), 255}}};
  // A gradient is drawn on a 32768-unit square, so this factor stretches that square to the
  // circle's diameter 2r. The matrix scale is 16.16 fixed point: for r = 200, k ≈ 0.0122 and the
  // scale is 800.
  double k = 2.0 * r / 32768.0;
  f.matrix.scaleX = f.matrix.scaleY = static_cast<std::int32_t>(k * 65536);
  s.shape.fills = {f};
  // A circle of 8 quadratic curves.
  swf::StyleChange start;
  // The outline starts at angle 0 on the +x axis, and fill style 1 refers to the first (only)
  // entry of `fills`.
  start.moveTo = swf::MoveTo{r, 0};
  start.fillStyle1 = 1u;
  s.shape.records.push_back(start);
  std::int32_t px = r, py = 0;
  for (int i = 0; i < 8; ++i) {
    // Each curve spans 45°. Its control point lies on the middle angle at radius r / cos(22.5°),
    // where the tangents at both ends cross.
    double mid = (i + 0.5) * M_PI / 4, end = (i + 1) * M_PI / 4, cr = r / std::cos(M_PI / 8);
    auto cx = std::int32_t(std::lround(cr * std::cos(mid))), cy = std::int32_t(std::lround(cr * std::sin(mid)));
    // The last curve ends exactly at (r, 0), so rounding cannot leave the outline open.
    auto ex = i == 7 ? r : std::int32_t(std::lround(r * std::cos(end)));
    auto ey = i == 7 ? 0 : std::int32_t(std::lround(r * std::sin(end)));
    // Curve edges store deltas: control minus previous end, then end minus control.
    s.shape.records.push_back(swf::CurvedEdge{cx - px, cy - py, ex - cx, ey - cy});
    px = ex, py = ey;
  }
  return swf::Tag{s};
}

// `masked`: a big circle (a clip-depth mask at depth 1) clips the first half of the shapes.
swf::Movie vectorMovie(bool masked) {
  constexpr int kShapes = 500, kFrames = 240;
  // With the mask at depth 1, the shapes take depths 2..501 instead of 1..500.
  const int firstDepth = masked ? 2 : 1;
  swf::Movie m;
  m.header.signature = "CWS";
  m.header.version = 10;
  // The stage is in twips, 20 to a pixel: 550·20 = 11000 by 400·20 = 8000.
  m.header.stage = {0, 550 * 20, 0, 400 * 20};
  m.header.frameRate = 24;
  m.header.frameCount = kFrames;
  m.tags.push_back(swf::Tag{swf::SetBackgroundColor{{255, 255, 255, 255}}});
  for (int i = 0; i < kShapes; ++i) m.tags.push_back(shapeTag(std::uint16_t(i + 1), i));
  if (masked) {
    // Character 501 uses seed 0 (r = 200). Scaled 15 times, its radius becomes 3000 twips (150
    // px), and it is centred on the stage middle (5500, 4000).
    m.tags.push_back(shapeTag(kShapes + 1, 0));  // radius 200 twips, placed 15 times as big
    swf::PlaceObject p;
    p.version = 2;
    p.depth = 1;
    p.characterId = std::uint16_t(kShapes + 1);
    swf::Matrix mx;
    mx.scaleX = mx.scaleY = 15 * 65536;
    mx.translateX = 5500;
    mx.translateY = 4000;
    p.matrix = mx;
    // The clip depth is 2 + 250 = 252, the top depth the mask covers, so it clips the shapes
    // placed at depths 2 through 252.
    p.clipDepth = std::uint16_t(firstDepth + kShapes / 2);
    m.tags.push_back(swf::Tag{p});
  }
  for (int frame = 0; frame < kFrames; ++frame) {
    for (int i = 0; i < kShapes; ++i) {
      swf::PlaceObject p;
      p.version = 2;
      p.depth = std::uint16_t(i + firstDepth);
      // Frame 0 places each character. Later frames only move the object already at that depth,
      // with a new matrix.
      if (frame == 0) p.characterId = std::uint16_t(i + 1);
      else p.move = true;
      double t = frame * 0.05 + i;
      swf::Matrix mx;
      // Centres swing 4500 twips around x = 5500 and 3200 around y = 4000, staying within
      // 1000..10000 and 800..7200. For frame 0 and i = 0, the point is (5500, 7200).
      mx.translateX = std::int32_t(5500 + 4500 * std::sin(t * 0.7 + i));
      mx.translateY = std::int32_t(4000 + 3200 * std::cos(t * 0.9 + i * 0.3));
      p.matrix = mx;
      m.tags.push_back(swf::Tag{p});
    }
    // Each frame is 500 placements closed by ShowFrame, so the movie holds 240 × 501 of these
    // tags.
    m.tags.push_back(swf::Tag{swf::ShowFrame{}});
  }
  return m;
}

const std::vector<std::uint8_t>& movieBytes() {
  // The bytes are built on the first call and kept for the rest of the run, so whichever benchmark
  // runs first pays for writing them.
  static const std::vector<std::uint8_t> bytes = swf::writeSwf(vectorMovie(false)).bytes;
  return bytes;
}

const std::vector<std::uint8_t>& maskedMovieBytes() {
  static const std::vector<std::uint8_t> bytes = swf::writeSwf(vectorMovie(true)).bytes;
  return bytes;
}

engine::render::StageOptions highQuality() {
  engine::render::StageOptions o;
  // The viewport equals the stage size in pixels, so the movie is drawn at 1:1.
  o.viewport = QSize(550, 400);
  o.antialias = true;
  return o;
}

void BM_ParseVectorMovie(benchmark::State& state) {
  for (auto _ : state) {
    // Each iteration reads the bytes and builds the movie data from scratch.
    auto r = swf::readSwf(movieBytes());
    auto data = engine::buildMovie(r.movie);
    benchmark::DoNotOptimize(data);
  }
}
BENCHMARK(BM_ParseVectorMovie)->Unit(benchmark::kMillisecond);

// One iteration: advance one frame and draw it (every shape moved).
void playAndRender(benchmark::State& state, const std::vector<std::uint8_t>& bytes) {
  // Loading and one first render happen before the timed loop, so only tick plus render are
  // measured.
  auto data = engine::buildMovie(swf::readSwf(bytes).movie);
  engine::Player player(data);
  engine::render::StageRenderer renderer;
  auto o = highQuality();
  renderer.render(player, o);
  for (auto _ : state) {
    player.tick();
    const QImage& frame = renderer.render(player, o);
    benchmark::DoNotOptimize(frame.constBits());
  }
  // As a rate, the iteration count becomes frames per second. With UseRealTime, that rate is over
  // wall time.
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
void BM_PlayAndRenderMovingFrame(benchmark::State& state) { playAndRender(state, movieBytes()); }
BENCHMARK(BM_PlayAndRenderMovingFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
// The same with half the shapes under a mask.
void BM_PlayAndRenderMaskedFrame(benchmark::State& state) { playAndRender(state, maskedMovieBytes()); }
BENCHMARK(BM_PlayAndRenderMaskedFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same frame shown again: the cached image.
void BM_StaticFrameShownAgain(benchmark::State& state) {
  auto data = engine::buildMovie(swf::readSwf(movieBytes()).movie);
  engine::Player player(data);
  engine::render::StageRenderer renderer;
  auto o = highQuality();
  // Nothing ticks inside the loop, so every timed render sees the same frame as this first one.
  renderer.render(player, o);
  for (auto _ : state) {
    const QImage& frame = renderer.render(player, o);
    benchmark::DoNotOptimize(frame.constBits());
  }
}
BENCHMARK(BM_StaticFrameShownAgain)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // The platform must be set before QGuiApplication is constructed, so Qt's image rendering works
  // without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
