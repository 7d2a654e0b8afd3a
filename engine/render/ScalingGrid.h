#pragma once
// Nine-slice scaling of a clip that has a scaling grid: when the clip is scaled, what lies
// in the four corner cells keeps its size, the top and bottom cells stretch across only,
// the left and right cells only up and down, and the middle cell both ways. The scale is
// taken out of the clip's matrix and put into the geometry of its shapes instead.

#include <QPainterPath>
#include <QRectF>
#include <QTransform>
#include <optional>

#include "engine/render/ShapeBuilder.h"

namespace plavex::engine::render {

// One axis: a piecewise-linear map of [start, end] onto the scaled [start·s, end·s] whose
// outer pieces keep their length (shrunk in proportion when the whole is too small for them).
class GridAxis {
 public:
  GridAxis(double start, double cellStart, double cellEnd, double end, double scale);
  double map(double v) const;

 private:
  double from_[4];
  double to_[4];
};

class ScalingGridWarp {
 public:
  // `bounds` is the clip's content and `grid` its middle cell, both in the clip's own space;
  // `scaleX`/`scaleY` the magnitudes of the clip's scale. Nothing when the grid cannot apply
  // (no area, no scale, or a cell outside the content).
  static std::optional<ScalingGridWarp> make(const QRectF& bounds, const QRectF& grid, double scaleX, double scaleY);

  QPointF map(const QPointF& p) const { return {x_.map(p.x()), y_.map(p.y())}; }
  // Every point of the path, control points included: exact for curves that stay in a cell.
  QPainterPath map(const QPainterPath& path) const;

 private:
  ScalingGridWarp(GridAxis x, GridAxis y) : x_(x), y_(y) {}
  GridAxis x_, y_;
};

// `shape` placed by `placement` in the clip, its outlines warped by `warp`.
BuiltShape warpedShape(const BuiltShape& shape, const QTransform& placement, const ScalingGridWarp& warp);

}  // namespace plavex::engine::render
