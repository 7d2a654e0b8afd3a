#pragma once
// What a clip's drawing methods made, shown under the clip's children. The drawing is
// kept as shape records in layers: every fill begun or ended starts a layer above the
// ones before, and lines drawn while a fill is open belong to its layer, so they lie on
// top of it. A fill still open shows as if it were closed back to where it started.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Movie.h"

namespace plavex::engine {

class Drawing {
 public:
  // Coordinates are twips in the clip's own space.
  void beginFill(const swf::FillStyle& fill);
  // A fill painted with a script's pixels; the matrix maps them (pixels) into the clip (twips).
  // The fill shows the pixels as they are whenever drawn, later changes included.
  void beginBitmapFill(std::shared_ptr<const ScriptBitmap> bitmap, const swf::Matrix& matrix, bool repeat,
                       bool smooth);
  void endFill();
  // No style: edges drawn from now on have no line.
  void lineStyle(std::optional<swf::LineStyle> line);
  // A fill (gradient) painting the current line instead of its colour; no effect without a line.
  void lineFill(const swf::FillStyle& fill);
  void moveTo(std::int32_t x, std::int32_t y);
  void lineTo(std::int32_t x, std::int32_t y);
  void curveTo(std::int32_t controlX, std::int32_t controlY, std::int32_t x, std::int32_t y);
  void clear();

  bool empty() const { return layers_.empty() && !fill_; }
  // The drawing as a shape character with exact bounds; null when nothing is drawn.
  // The character is made again only after the drawing changed.
  std::shared_ptr<const Character> shape() const;

 private:
  struct Point {
    std::int32_t x = 0, y = 0;
    bool operator==(const Point&) const = default;
  };
  struct Layer {
    std::optional<swf::FillStyle> fill;
    std::vector<swf::LineStyle> lines;
    std::vector<swf::ShapeRecord> records;
    std::uint32_t activeLine = 0;  // 1-based index into lines, 0: none
    Point pen;                     // where the records leave the pen
    bool hasEdges = false;
  };

  Layer& layerForEdge();
  void addEdge(const swf::ShapeRecord& edge, Point to);
  // Draws the edge back to where the open fill started.
  void closeFill();
  void changed() { shape_.reset(); }

  std::vector<Layer> layers_;
  // The pixels the bitmap fills name: a fill's bitmap id counts into this list from 1.
  std::vector<std::shared_ptr<const ScriptBitmap>> bitmaps_;
  std::optional<swf::FillStyle> fill_;
  std::optional<swf::LineStyle> line_;
  bool newLayer_ = true;  // the next edge starts a layer
  Point pen_, fillStart_;
  mutable std::shared_ptr<const Character> shape_;
};

}  // namespace plavex::engine
