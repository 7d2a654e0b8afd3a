#pragma once
// Post-filters for display. The one that smooths the 8x8 block edges of a decoded H.263
// picture, with the strength the picture's quantizer gives, and VP6's deblocking and
// deringing levels. They filter copies: the decoder's reference pictures stay unfiltered.

#include <cstdint>

namespace plavex::engine::video {

// Filter strength (1..12) for a quantizer 1..31; 0 (no filtering) outside that range.
int deblockingStrength(int quantizer);

// Filters one plane in place: the horizontal block edges first, then the vertical ones.
void deblockPlane(std::uint8_t* data, int stride, int width, int height, int strength);

// The filter on one line of four samples across an edge (A, B | C, D).
void deblockSamples(std::uint8_t& a, std::uint8_t& b, std::uint8_t& c, std::uint8_t& d, int strength);

}  // namespace plavex::engine::video

#include <memory>
#include <vector>

#include "engine/video/Picture.h"

namespace plavex::engine::video {

// The post-processing of decoded VP6 pictures at the stream's deblocking setting, through
// libpostproc: 2 fast deblocking (luma), 3 better deblocking, 4 better deblocking and fast
// deringing (luma), 5 better deblocking and deringing of all planes. The decoder's own
// pictures stay untouched (they are the references of the frames after them).
class Vp6PostFilter {
 public:
  // Nothing for the settings that do not filter (0, 1 and unknown values).
  static std::unique_ptr<Vp6PostFilter> create(std::uint8_t deblocking);
  ~Vp6PostFilter();
  Vp6PostFilter(const Vp6PostFilter&) = delete;
  Vp6PostFilter& operator=(const Vp6PostFilter&) = delete;

  // Filters the colour planes into buffers of the filter's own (valid until the next call);
  // the alpha plane is passed through. The planes' size must be whole 8x8 blocks (coded
  // pictures are whole macroblocks); anything else comes back unfiltered.
  Yuv420View apply(const Yuv420View& in, int vp6Quantizer);

  // The MPEG-scale quantizer (1..31) whose thresholds match a VP6 quantizer index's step.
  static int postQuantizer(int vp6Quantizer);

 private:
  struct Handles;
  explicit Vp6PostFilter(std::unique_ptr<Handles> handles);
  std::unique_ptr<Handles> handles_;
  int width_ = 0, height_ = 0;
  // A plane inside a margin of repeated edge samples.
  struct PaddedPlane {
    int width = 0, height = 0, stride = 0;
    std::vector<std::uint8_t> data;
    void allocate(int w, int h);
    void fill(const PlaneView& from);
    std::uint8_t* origin();
    PlaneView view();
  };
  PaddedPlane sources_[3], results_[3];
  std::vector<std::int8_t> quantizers_;
};

}  // namespace plavex::engine::video
