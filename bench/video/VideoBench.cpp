// Embedded video decoding cost: 320x240 streams at 30 frames a second of a moving picture,
// Sorenson H.263 (made at start-up by libavcodec's encoder) with and without its deblocking
// filter, and VP6 (made by the tests' VP6 encoder, with motion vectors) at every
// post-processing setting, decoded and converted to RGB as the player does; and the
// conversion alone. `core_share` is the part of one core that playing the stream in real
// time takes (the goal: below 0.25).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

#include "engine/video/VideoDecoder.h"
#include "engine/video/YuvToRgba.h"
#include "tests/video/EncodedVideo.h"
#include "tests/video/Vp6Encoder.h"

namespace {

using namespace plavex::engine::video;

constexpr int kWidth = 320, kHeight = 240, kFps = 30, kFrames = 90;

// Moving content: a drifting gradient, a bouncing block and a little texture, so that
// inter frames carry motion and residue as camera video does.
const std::vector<test::YuvImage>& pictures() {
  static const std::vector<test::YuvImage> all = [] {
    std::vector<test::YuvImage> out;
    for (int f = 0; f < kFrames; ++f) {
      test::YuvImage p(kWidth, kHeight);
      for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
          const double wave = std::sin((x + 3 * f) * 0.05) * std::cos((y - 2 * f) * 0.04);
          p.y[static_cast<std::size_t>(y) * kWidth + x] =
              static_cast<std::uint8_t>(110 + 60 * wave + ((x * 7 + y * 13 + f) % 9));
        }
      for (std::size_t i = 0; i < p.u.size(); ++i) {
        p.u[i] = static_cast<std::uint8_t>(100 + (i + static_cast<std::size_t>(f)) % 40);
        p.v[i] = static_cast<std::uint8_t>(150 - (i / 160) % 30);
      }
      const int bx = (f * 5) % (kWidth - 48), by = static_cast<int>(std::abs(std::sin(f * 0.2)) * (kHeight - 48));
      p.fillRect(bx, by, 48, 48, 220, 60, 200);
      out.push_back(std::move(p));
    }
    return out;
  }();
  return all;
}

const std::vector<test::Bytes>& h263Stream() {
  static const std::vector<test::Bytes> frames = test::encodeH263(pictures(), {.keyInterval = kFps, .quantizer = 5});
  return frames;
}

// A key frame every 45 frames; the quantizer index gives about the picture quality of the
// H.263 stream.
const std::vector<test::Bytes>& vp6Stream() {
  static const std::vector<test::Bytes> frames =
      test::encodeVp6(pictures(), {.keyInterval = 45, .quantizer = 36, .searchRange = 6});
  return frames;
}

// The mean PSNR (dB) of the decoded pictures against the source, so that the streams'
// costs are compared at a known quality.
double meanPsnr(std::uint8_t codec, const std::vector<test::Bytes>& frames, std::uint8_t deblocking) {
  auto decoder = VideoDecoder::create({codec, kWidth, kHeight, deblocking}).decoder;
  if (!decoder) return 0;
  double total = 0;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const auto& p = pictures()[i];
    const Picture source = yuv420ToPicture({{p.y.data(), kWidth, kWidth, kHeight},
                                            {p.u.data(), kWidth / 2, kWidth / 2, kHeight / 2},
                                            {p.v.data(), kWidth / 2, kWidth / 2, kHeight / 2},
                                            {}},
                                           kWidth, kHeight);
    const Picture decoded = decoder->decode(frames[i]).picture;
    if (decoded.pixels.size() != source.pixels.size()) return 0;
    double sum = 0;
    for (std::size_t k = 0; k < source.pixels.size(); ++k)
      for (int shift : {0, 8, 16}) {
        const double d = double((source.pixels[k] >> shift) & 0xff) - double((decoded.pixels[k] >> shift) & 0xff);
        sum += d * d;
      }
    total += 10 * std::log10(255.0 * 255.0 / std::max(sum / (3.0 * double(source.pixels.size())), 1e-9));
  }
  return total / double(frames.size());
}

void decodeStream(benchmark::State& state, std::uint8_t codec, const std::vector<test::Bytes>& frames, std::uint8_t deblocking) {
  std::size_t bytes = 0;
  for (const auto& f : frames) bytes += f.size();
  state.counters["psnr_db"] = meanPsnr(codec, frames, deblocking);
  for (auto _ : state) {
    auto created = VideoDecoder::create({codec, kWidth, kHeight, deblocking});
    if (!created.decoder) {
      state.SkipWithError(created.error.c_str());
      return;
    }
    for (const auto& f : frames) {
      auto result = created.decoder->decode(f);
      if (!result.ok()) {
        state.SkipWithError(result.error.c_str());
        return;
      }
      benchmark::DoNotOptimize(result.picture.pixels.data());
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kFrames);
  state.counters["stream_kbit_s"] = static_cast<double>(bytes) * 8 / 1000 / (double(kFrames) / kFps);
  // Seconds of CPU per second of video.
  state.counters["core_share"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrames / kFps,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_H263_320x240_30fps(benchmark::State& state) { decodeStream(state, 2, h263Stream(), 1); }
void BM_H263_320x240_30fps_Deblocked(benchmark::State& state) { decodeStream(state, 2, h263Stream(), 2); }
// The argument is the stream's deblocking setting: 1 off, 2 fast deblocking, 3 better
// deblocking, 4 and fast deringing, 5 and better deringing.
void BM_VP6_320x240_30fps(benchmark::State& state) {
  decodeStream(state, 4, vp6Stream(), static_cast<std::uint8_t>(state.range(0)));
}

void BM_YuvToRgba_320x240(benchmark::State& state) {
  test::YuvImage p(kWidth, kHeight, 120, 90, 200);
  Yuv420View view{{p.y.data(), kWidth, kWidth, kHeight},
                  {p.u.data(), kWidth / 2, kWidth / 2, kHeight / 2},
                  {p.v.data(), kWidth / 2, kWidth / 2, kHeight / 2},
                  {}};
  for (auto _ : state) {
    Picture out = yuv420ToPicture(view, kWidth, kHeight);
    benchmark::DoNotOptimize(out.pixels.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

BENCHMARK(BM_H263_320x240_30fps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_H263_320x240_30fps_Deblocked)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VP6_320x240_30fps)->ArgName("deblocking")->DenseRange(1, 5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_YuvToRgba_320x240)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
