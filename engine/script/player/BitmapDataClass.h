#pragma once
// flash.display.BitmapData for SWF 8 movies and later: the pixels live in an
// engine::ScriptBitmap that attached clips share. The methods answer the reference
// player's status numbers: -1 for a disposed bitmap or missing arguments, -2 and lower
// for the first argument that is not usable.

#include <memory>

#include "engine/core/ScriptBitmap.h"
#include "engine/script/Vm.h"

namespace plavex::script {

class PlayerScripts;

// The pixels one player's scripts may hold in bitmaps at once: past it a new bitmap is
// refused (undefined) instead of exhausting memory.
class PixelBudget {
 public:
  explicit PixelBudget(long long limit) : left_(limit) {}
  bool take(long long n) {
    if (n > left_) return false;
    left_ -= n;
    return true;
  }
  void give(long long n) { left_ += n; }

 private:
  long long left_;
};

struct BitmapDataState : HostData {
  std::shared_ptr<engine::ScriptBitmap> pixels;  // null once disposed
  std::shared_ptr<PixelBudget> budget;
  long long reserved = 0;

  BitmapDataState() = default;
  BitmapDataState(const BitmapDataState&) = delete;
  BitmapDataState& operator=(const BitmapDataState&) = delete;
  ~BitmapDataState() override { release(); }
  void release() {
    pixels.reset();
    if (budget) budget->give(reserved);
    reserved = 0;
  }
};

// The live pixels behind a BitmapData value, or null (not one, or disposed).
std::shared_ptr<engine::ScriptBitmap> bitmapPixels(const Value& v);

void installBitmapData(PlayerScripts& scripts);

}  // namespace plavex::script
