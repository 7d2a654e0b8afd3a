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

struct BitmapDataState : HostData {
  std::shared_ptr<engine::ScriptBitmap> pixels;  // null once disposed
};

// The live pixels behind a BitmapData value, or null (not one, or disposed).
std::shared_ptr<engine::ScriptBitmap> bitmapPixels(const Value& v);

void installBitmapData(PlayerScripts& scripts);

}  // namespace plavex::script
