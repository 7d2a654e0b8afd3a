/*
 * Draws display content or another bitmap into a script bitmap's premultiplied pixel buffer, and
 * builds such a buffer from a library bitmap character. Both drawing functions force an opaque
 * bitmap's alpha first, wrap the pixel vector as a QImage that paints in place, and draw with a
 * QPainter scoped to a block. When that block ends they force alpha again and bump the bitmap's
 * revision. drawIntoBitmap renders through a DisplayRenderer with a fresh RenderCache, while
 * drawBitmapIntoBitmap tints a copy of the source with the colour transform before painting it.
 */
#include "engine/render/ScriptBitmapDrawing.h"

#include <QPainter>
#include <cmath>

#include "engine/core/Timeline.h"
#include "engine/render/Bitmaps.h"
#include "engine/render/DisplayRenderer.h"
#include "engine/render/RenderCache.h"

namespace plavex::engine::render {

namespace {
// The pixels as an image without copying (both are premultiplied 0xAARRGGBB words).
QImage wrap(ScriptBitmap& b) {
  // The image borrows the vector's storage, so the vector must keep its size while the image or a
  // painter on it lives; each row is width * 4 bytes.
  return QImage(reinterpret_cast<uchar*>(b.pixels.data()), b.width, b.height, b.width * 4,
                QImage::Format_ARGB32_Premultiplied);
}

// An opaque bitmap keeps alpha at 255 whatever was drawn.
void settle(ScriptBitmap& b) {
  if (b.transparent) return;
  // Only the alpha byte is set; the colour channels stay as stored.
  for (auto& p : b.pixels) p |= 0xff000000u;
}
}  // namespace

void drawIntoBitmap(ScriptBitmap& target, const Player& player, const DisplayObject* object, const QTransform& matrix,
                    const CxForm& cx, bool smooth) {
  if (target.pixels.empty()) return;
  // Settling first lets the painter compose over pixels that already read as opaque.
  settle(target);
  QImage image = wrap(target);
  RenderCache cache;
  const MovieData& movie = object ? player.movieOf(*object) : player.movie();
  // The geometric mean of the matrix's scale factors, times 20. For example, a matrix shrinking
  // twips by 1/20 on both axes has determinant 1/400, whose root 1/20 times 20 gives 1.
  const double scale = std::sqrt(std::abs(matrix.determinant())) * 20.0;
  {
    // The painter lives only in this block, so all its writes are done before the final settle and
    // revision bump.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    DisplayRenderer renderer(cache, movie, true, scale);
    if (!object) {
      renderer.drawTimeline(painter, player.root(), matrix, cx);
    } else {
      // The object alone, at the origin of its own coordinates.
      DisplayList single;
      // The copy takes only content fields, not the object's placement matrix or colour transform,
      // so `matrix` and `cx` alone place and tint it.
      DisplayObject& copy = single.objects()[0];
      copy.placement.character = object->placement.character;
      copy.placement.ratio = object->placement.ratio;
      copy.scriptBitmap = object->scriptBitmap;
      copy.bitmapSmoothing = object->bitmapSmoothing;
      copy.editText = object->editText;
      if (object->sprite) {
        renderer.drawTimeline(painter, *object->sprite, matrix, cx);
        // The sprite's timeline is already drawn; clearing the character keeps drawList from
        // drawing it a second time.
        copy.placement.character = nullptr;
      }
      if (copy.placement.character) renderer.drawList(painter, single, matrix, cx);
    }
  }
  // Antialiased edges can leave alpha below 255, so an opaque bitmap is settled again.
  settle(target);
  ++target.revision;
}

void drawBitmapIntoBitmap(ScriptBitmap& target, const ScriptBitmap& source, const QTransform& matrix,
                          const CxForm& cx, bool smooth) {
  if (target.pixels.empty() || source.pixels.empty()) return;
  settle(target);
  QImage image = wrap(target);
  QImage from(reinterpret_cast<const uchar*>(source.pixels.data()), source.width, source.height, source.width * 4,
              QImage::Format_ARGB32_Premultiplied);
  // `from` borrows the source's const storage; the alpha fix and the tint write to this copy
  // instead.
  QImage tinted = from.copy();
  if (!source.transparent)
    for (int y = 0; y < tinted.height(); ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(tinted.scanLine(y));
      for (int x = 0; x < tinted.width(); ++x) row[x] |= 0xff000000u;
    }
  if (!cx.isIdentity()) applyToImage(tinted, cx);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    // Here `matrix` maps source pixels straight to target pixels.
    painter.setTransform(matrix);
    painter.drawImage(0, 0, tinted);
  }
  settle(target);
  ++target.revision;
}

std::shared_ptr<ScriptBitmap> libraryBitmap(const Character& character) {
  const auto* definition = std::get_if<BitmapDefinition>(&character.body);
  if (!definition) return nullptr;
  QImage image = decodeBitmap(*definition).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return nullptr;
  auto out = std::make_shared<ScriptBitmap>(image.width(), image.height(), image.hasAlphaChannel(), 0);
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
    std::copy(row, row + image.width(), &out->at(0, y));
  }
  return out;
}

}  // namespace plavex::engine::render
