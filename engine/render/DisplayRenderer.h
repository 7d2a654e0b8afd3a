#pragma once
// Draws a display list with QPainter: shapes and morphs from their cached paths, fills
// (solid, gradient, bitmap), lines, texts, buttons and sprites, masks (clip depths),
// colour transforms, filters and blend modes.

#include <QPainter>
#include <functional>
#include <span>

#include "engine/core/DisplayList.h"
#include "engine/render/ColorTransform.h"
#include "engine/render/RenderCache.h"

namespace plavex::engine {
class Timeline;
}

namespace plavex::engine::render {

class DisplayRenderer {
 public:
  DisplayRenderer(RenderCache& cache, const MovieData& movie, bool antialias, double stageScale);

  // `world` maps the list's coordinates (twips) to device pixels.
  void drawList(QPainter& painter, const DisplayList& list, const QTransform& world, const CxForm& cx);
  // A sprite's or the root's drawing, then its display list.
  void drawTimeline(QPainter& painter, const Timeline& timeline, const QTransform& world, const CxForm& cx);
  // The area an object covers, in device pixels (for masks).
  QPainterPath coverage(const DisplayObject& object, const QTransform& world);

 private:
  using ObjectIterator = DisplayList::Objects::const_iterator;
  // The objects in [first, last): a clip-depth mask clips the ones up to its clip depth.
  void drawObjects(QPainter& painter, ObjectIterator first, ObjectIterator last, const QTransform& world,
                   const CxForm& cx);
  void drawObject(QPainter& painter, const DisplayObject& object, const QTransform& world, const CxForm& cx);
  void drawUnmasked(QPainter& painter, const DisplayObject& object, const QTransform& world, const CxForm& cx);
  // Runs `body`, which draws on `painter`, so that it shows only where `mask` fills (at
  // `maskWorld`, in device pixels); at high quality the mask's edges are anti-aliased.
  using MaskedBody = std::function<void()>;
  void drawMasked(QPainter& painter, const DisplayObject& mask, const QTransform& maskWorld, const MaskedBody& body);
  void drawContent(QPainter& painter, const DisplayObject& object, const QTransform& world, const CxForm& cx);
  // attachBitmap: a script's pixels at the object's origin, a pixel per 20 twips.
  void drawScriptBitmap(QPainter& painter, const DisplayObject& object, const QTransform& world, const CxForm& cx);
  // A drawn shape's bitmap fills take their pixels from `fillBitmaps`, the movie's shapes from
  // its bitmap characters.
  using FillBitmaps = std::span<const std::shared_ptr<const ScriptBitmap>>;
  // `paintSpace` maps the fills' own space (the shape's) to the space of the outlines.
  void drawShape(QPainter& painter, const BuiltShape& shape, const QTransform& world, const CxForm& cx,
                 FillBitmaps fillBitmaps = {}, const QTransform& paintSpace = {});
  // A scaled clip with a scaling grid: its shapes warped by the grid, the rest scaled as
  // usual. False when the grid does not apply (no grid, rotated or skewed, scroll rect).
  bool drawGridScaled(QPainter& painter, const DisplayObject& object, const QTransform& world, const CxForm& cx);
  // Fills `path` (in shape space) without anti-aliasing, pixels chosen by the movie's rule.
  void fillAliased(QPainter& painter, const QPainterPath& path, const QTransform& world, const QBrush& brush);
  // A gradient fill without anti-aliasing: the filler's pixels, each painted from the
  // gradient at its centre.
  void fillPaintedGradient(QPainter& painter, const QPainterPath& path, const QTransform& world,
                           const swf::FillStyle& fill, const CxForm& cx);
  static QRect deviceRect(const QPainter& painter);
  bool drawShapeFromRaster(QPainter& painter, const Character& character, std::uint16_t ratio, const BuiltShape& shape,
                           const QTransform& world, const CxForm& cx);
  void drawWithEffects(QPainter& painter, const DisplayObject& object, const QTransform& world, const CxForm& cx);
  QBrush brushFor(const swf::FillStyle& fill, const CxForm& cx, bool& smooth, FillBitmaps fillBitmaps);
  // The picture of a bitmap fill; null when there is none.
  QImage fillImage(const swf::FillStyle& fill, FillBitmaps fillBitmaps);
  // Every outline an object fills (children included, masks left out), in device pixels.
  void forEachArea(const DisplayObject& object, const QTransform& world,
                   const std::function<void(const QPainterPath&)>& visit);
  QRegion aliasedArea(const DisplayObject& object, const QTransform& world, const QRect& clip);

  RenderCache& cache_;
  const MovieData* movie_;  // the movie whose characters are drawn: a loaded clip's own
  bool antialias_;
  double stageScale_;
  int layerDepth_ = 0;  // how many object layers the drawing is inside
};

QTransform toQTransform(const swf::Matrix& m);

}  // namespace plavex::engine::render
