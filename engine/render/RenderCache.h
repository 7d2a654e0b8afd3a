#pragma once
// What the renderer builds once per character and keeps: shape paths, morph paths per
// ratio, decoded bitmaps, glyph outlines. Entries hold their character alive.

#include <QImage>
#include <QPainterPath>
#include <QRawFont>
#include <array>
#include <map>
#include <memory>
#include <unordered_map>

#include "engine/core/Movie.h"
#include "engine/core/TextLayout.h"
#include "engine/render/ShapeBuilder.h"

namespace plavex::engine::render {

class RenderCache {
 public:
  const BuiltShape& shape(const std::shared_ptr<const Character>& character, std::uint16_t ratio);
  const BuiltShape* shapeOf(const Character& character, std::uint16_t ratio);
  // A bitmap by character id, decoded on first use; null image when missing or broken.
  const QImage& bitmap(const MovieData& movie, std::uint16_t id);
  const QPainterPath& glyph(const Character& font, std::size_t index);
  // A script's bitmap as an image to paint with (an opaque one with every alpha byte full),
  // made again only when its pixels have changed.
  const QImage& scriptBitmap(const std::shared_ptr<const ScriptBitmap>& bitmap);
  // The outline of `c` in a device font of the system, in thousandths of an em from the
  // baseline (y down); empty when the system has no such character.
  const QPainterPath& deviceGlyph(DeviceFace face, bool bold, bool italic, char16_t c);
  // Shapes drawn at high quality are kept as small images per character, ratio, colour
  // transform, linear part of the transform and half-pixel offset, so that a shape that
  // only moves is blitted instead of filled again.
  struct RasterKey {
    const Character* character;
    std::uint16_t ratio;
    std::array<double, 4> linear;
    std::array<double, 8> cx;
    int halfX, halfY;
    auto operator<=>(const RasterKey&) const = default;
  };
  struct Raster {
    QImage image;
    QPoint offset;  // of the image's top left from the whole-pixel translation
  };
  const Raster* raster(const RasterKey& key) const;
  const Raster& storeRaster(const RasterKey& key, Raster raster);

  void clear();

 private:
  std::map<RasterKey, Raster> rasters_;
  std::size_t rasterBytes_ = 0;
  struct ShapeEntry {
    std::shared_ptr<const Character> keep;
    BuiltShape shape;
  };
  std::unordered_map<const Character*, ShapeEntry> shapes_;
  std::unordered_map<const Character*, ShapeEntry> drawings_;  // shapes of clips' drawing methods
  std::map<std::pair<const Character*, std::uint16_t>, ShapeEntry> morphs_;
  struct BitmapEntry {
    std::shared_ptr<const Character> keep;
    QImage image;
  };
  // By definition, so that a loaded movie's pictures and the root's do not mix.
  std::unordered_map<const Character*, BitmapEntry> bitmaps_;
  std::map<std::pair<const Character*, std::size_t>, QPainterPath> glyphs_;
  struct ScriptBitmapEntry {
    std::shared_ptr<const ScriptBitmap> keep;
    std::uint64_t revision = 0;
    QImage image;
  };
  std::unordered_map<const ScriptBitmap*, ScriptBitmapEntry> scriptBitmaps_;
  std::map<int, QRawFont> deviceFonts_;  // by face, bold and italic
  std::map<std::pair<int, char16_t>, QPainterPath> deviceGlyphs_;
};

}  // namespace plavex::engine::render
