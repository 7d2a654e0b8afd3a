#include "engine/video/Deblocking.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <libpostproc/postprocess.h>
}

namespace plavex::engine::video {

namespace {
constexpr std::array<std::uint8_t, 32> kStrengthOfQuantizer = {0, 1, 1, 2, 2, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 7,
                                                               7, 8, 8, 8, 9, 9, 9, 10, 10, 10, 11, 11, 11, 12, 12, 12};

// The ramp that lets small steps through and leaves large ones (real edges) alone.
int upDownRamp(int x, int strength) {
  const int ax = std::abs(x);
  const int v = std::max(ax - std::max(2 * (ax - strength), 0), 0);
  return x < 0 ? -v : v;
}

// Arithmetic shifts (rounding towards minus infinity), as the reference filter computes.
int floorShift(int x, int n) { return x >= 0 ? x >> n : -((-x + (1 << n) - 1) >> n); }
}  // namespace

int deblockingStrength(int quantizer) {
  if (quantizer < 1 || quantizer > 31) return 0;
  return kStrengthOfQuantizer[static_cast<std::size_t>(quantizer)];
}

void deblockSamples(std::uint8_t& a, std::uint8_t& b, std::uint8_t& c, std::uint8_t& d, int strength) {
  const int A = a, B = b, C = c, D = d;
  const int delta = floorShift(A - 4 * B + 4 * C - D, 3);
  const int d1 = upDownRamp(delta, strength);
  const int limit = std::abs(floorShift(d1, 1));
  const int d2 = std::clamp(floorShift(A - D, 2), -limit, limit);
  a = static_cast<std::uint8_t>(A - d2);
  b = static_cast<std::uint8_t>(std::clamp(B + d1, 0, 255));
  c = static_cast<std::uint8_t>(std::clamp(C - d1, 0, 255));
  d = static_cast<std::uint8_t>(D + d2);
}

void deblockPlane(std::uint8_t* data, int stride, int width, int height, int strength) {
  if (!data || strength <= 0 || width <= 0 || height <= 0) return;
  auto at = [&](int x, int y) -> std::uint8_t& { return data[static_cast<std::ptrdiff_t>(y) * stride + x]; };
  // Horizontal edges: the rows above and below each multiple of 8.
  for (int edge = 8; edge + 1 < height; edge += 8)
    for (int x = 0; x < width; ++x) deblockSamples(at(x, edge - 2), at(x, edge - 1), at(x, edge), at(x, edge + 1), strength);
  // Vertical edges: the columns left and right of each multiple of 8 that has two columns after it.
  for (int y = 0; y < height; ++y)
    for (int edge = 8; edge + 2 <= width; edge += 8)
      deblockSamples(at(edge - 2, y), at(edge - 1, y), at(edge, y), at(edge + 1, y), strength);
}

}  // namespace plavex::engine::video

namespace plavex::engine::video {

namespace {
// The AC step of each VP6 quantizer index (coarsest first).
constexpr std::array<std::uint8_t, 64> kVp6AcStep = {94, 92, 90, 88, 86, 82, 78, 74, 70, 66, 62, 58, 54, 53, 52, 51,
                                                     50, 49, 48, 47, 46, 45, 44, 43, 42, 40, 39, 37, 36, 35, 34, 33,
                                                     32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17,
                                                     16, 15, 14, 13, 12, 11, 10, 9,  8,  7,  6,  5,  4,  3,  2,  1};

// libpostproc's filters for each setting: x1 filters for speed, its default deblocking
// filters for quality; deringing of luma only, or of all planes.
const char* modeFor(std::uint8_t deblocking) {
  switch (deblocking) {
    case 2: return "h1,v1";
    case 3: return "hb,vb";
    case 4: return "hb,vb,dr:y";
    case 5: return "hb,vb,dr";
    default: return nullptr;
  }
}

// The filters look a pixel or so past the plane's sides (deringing reads the 10x10 area
// around each block): they get copies with repeated edges around them, so that they read
// neither memory that is not theirs nor whatever the decoder keeps beyond its planes.
constexpr int kMargin = 16;
int paddedStride(int width) { return (width + 2 * kMargin + 31) / 32 * 32; }
}  // namespace

void Vp6PostFilter::PaddedPlane::allocate(int w, int h) {
  width = w;
  height = h;
  stride = paddedStride(w);
  data.resize(static_cast<std::size_t>(stride) * (h + 2 * kMargin));
}

std::uint8_t* Vp6PostFilter::PaddedPlane::origin() { return data.data() + static_cast<std::size_t>(kMargin) * stride + kMargin; }

PlaneView Vp6PostFilter::PaddedPlane::view() { return {origin(), stride, width, height}; }

void Vp6PostFilter::PaddedPlane::fill(const PlaneView& from) {
  allocate(from.width, from.height);
  for (int y = -kMargin; y < height + kMargin; ++y) {
    const std::uint8_t* row = from.data + static_cast<std::ptrdiff_t>(std::clamp(y, 0, height - 1)) * from.stride;
    std::uint8_t* out = origin() + static_cast<std::ptrdiff_t>(y) * stride;
    std::memset(out - kMargin, row[0], kMargin);
    std::memcpy(out, row, static_cast<std::size_t>(width));
    std::memset(out + width, row[width - 1], static_cast<std::size_t>(stride - width - kMargin));
  }
}

struct Vp6PostFilter::Handles {
  struct ModeFree {
    void operator()(pp_mode* m) const { pp_free_mode(m); }
  };
  struct ContextFree {
    void operator()(pp_context* c) const { pp_free_context(c); }
  };
  std::unique_ptr<pp_mode, ModeFree> mode;
  std::unique_ptr<pp_context, ContextFree> context;
};

std::unique_ptr<Vp6PostFilter> Vp6PostFilter::create(std::uint8_t deblocking) {
  const char* name = modeFor(deblocking);
  if (!name) return nullptr;
  auto handles = std::make_unique<Handles>();
  handles->mode.reset(pp_get_mode_by_name_and_quality(name, PP_QUALITY_MAX));
  if (!handles->mode) return nullptr;
  return std::unique_ptr<Vp6PostFilter>(new Vp6PostFilter(std::move(handles)));
}

Vp6PostFilter::Vp6PostFilter(std::unique_ptr<Handles> handles) : handles_(std::move(handles)) {}
Vp6PostFilter::~Vp6PostFilter() = default;

int Vp6PostFilter::postQuantizer(int vp6Quantizer) {
  const int step = kVp6AcStep[static_cast<std::size_t>(std::clamp(vp6Quantizer, 0, 63))];
  // An MPEG quantizer q steps its coefficients by 2q.
  return std::clamp((step + 1) / 2, 1, 31);
}

Yuv420View Vp6PostFilter::apply(const Yuv420View& in, int vp6Quantizer) {
  const int w = in.y.width, h = in.y.height;
  if (w <= 0 || h <= 0 || w % 16 || h % 16 || in.u.width != w / 2 || in.u.height != h / 2 || in.v.width != w / 2 ||
      in.v.height != h / 2)
    return in;
  if (!handles_->context || w != width_ || h != height_) {
    handles_->context.reset(pp_get_context(w, h, PP_FORMAT_420 | PP_CPU_CAPS_AUTO));
    width_ = w;
    height_ = h;
    if (!handles_->context) return in;
  }
  // One quantizer per macroblock; a stride of 0 uses the one row for every row.
  quantizers_.assign(static_cast<std::size_t>(w / 16 + 1), static_cast<std::int8_t>(postQuantizer(vp6Quantizer)));
  const PlaneView planes[3] = {in.y, in.u, in.v};
  const std::uint8_t* src[3];
  std::uint8_t* dst[3];
  int strides[3];
  for (int i = 0; i < 3; ++i) {
    sources_[i].fill(planes[i]);
    results_[i].allocate(planes[i].width, planes[i].height);
    src[i] = sources_[i].origin();
    dst[i] = results_[i].origin();
    strides[i] = sources_[i].stride;
  }
  pp_postprocess(src, strides, dst, strides, w, h, quantizers_.data(), 0, handles_->mode.get(), handles_->context.get(), 0);
  return Yuv420View{results_[0].view(), results_[1].view(), results_[2].view(), in.alpha};
}

}  // namespace plavex::engine::video
