#pragma once
// The renderer's side of BitmapData: drawing clips into a bitmap's pixels and reading the
// library's bitmaps into them.

#include <QTransform>
#include <memory>

#include "engine/core/Player.h"
#include "engine/core/ScriptBitmap.h"
#include "engine/render/ColorTransform.h"

namespace plavex::engine::render {

// Draws `object`'s content (its own matrix left out), or the player's whole list when it is
// null, over the pixels. `matrix` maps the content's twips to bitmap pixels.
void drawIntoBitmap(ScriptBitmap& target, const Player& player, const DisplayObject* object, const QTransform& matrix,
                    const CxForm& cx, bool smooth);
// Draws another bitmap over the pixels through `matrix` (pixels to pixels).
void drawBitmapIntoBitmap(ScriptBitmap& target, const ScriptBitmap& source, const QTransform& matrix,
                          const CxForm& cx, bool smooth);
// A library bitmap's pixels, or none when the character is not a bitmap.
std::shared_ptr<ScriptBitmap> libraryBitmap(const Character& character);

}  // namespace plavex::engine::render
