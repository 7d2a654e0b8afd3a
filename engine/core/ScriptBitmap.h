#pragma once
// The pixels of a script's BitmapData: shared between the script object that changes them
// and the display objects (attachBitmap) that show them.

#include <cstdint>
#include <vector>

namespace plavex::engine {

struct ScriptBitmap {
  int width = 0, height = 0;
  bool transparent = true;
  std::vector<std::uint32_t> pixels;  // premultiplied 0xAARRGGBB, rows top to bottom
  std::uint64_t revision = 0;         // moves on with every change, for caches

  ScriptBitmap(int w, int h, bool alpha, std::uint32_t premultipliedFill)
      : width(w), height(h), transparent(alpha), pixels(static_cast<std::size_t>(w) * h, premultipliedFill) {}
  std::uint32_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
  std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

}  // namespace plavex::engine
