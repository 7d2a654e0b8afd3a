/*
 * Maps a scaled clip's shape outlines through a piecewise-linear warp along each axis, so that the
 * scale lives in the geometry. ScalingGridWarp::make checks the scale and cuts the grid to the
 * content, then builds one GridAxis per axis. warpedShape places each path in the clip, warps
 * every element and recomputes the shape's bounds from the results.
 */
#include "engine/render/ScalingGrid.h"

#include <algorithm>
#include <cmath>

namespace plavex::engine::render {

GridAxis::GridAxis(double start, double cellStart, double cellEnd, double end, double scale)
    : from_{start, cellStart, cellEnd, end} {
  const double scaledStart = start * scale, scaledEnd = end * scale;
  const double before = cellStart - start, after = end - cellEnd, room = scaledEnd - scaledStart;
  // Example: content 0..100 with cell 10..90 at scale 0.1 leaves 10 units of room for 20 of
  // corners, so shrink is 0.5 and the targets are 0, 5, 5, 10; at scale 2 shrink stays 1, giving
  // 0, 10, 190, 200.
  const double shrink = before + after > room && before + after > 0 ? room / (before + after) : 1.0;
  to_[0] = scaledStart;
  to_[1] = scaledStart + before * shrink;
  to_[3] = scaledEnd;
  to_[2] = scaledEnd - after * shrink;
}

double GridAxis::map(double v) const {
  // Outside the content (it cannot happen for the clip's own shapes) the corners' rule goes on.
  if (v <= from_[1]) return to_[1] - (from_[1] - v) * (from_[1] > from_[0] ? (to_[1] - to_[0]) / (from_[1] - from_[0]) : 1.0);
  if (v >= from_[2]) return to_[2] + (v - from_[2]) * (from_[3] > from_[2] ? (to_[3] - to_[2]) / (from_[3] - from_[2]) : 1.0);
  // Never divides by zero, since make only accepts a cell of positive width. With scale 2 above,
  // 50 maps to 10 + 40·180/80 = 100.
  return to_[1] + (v - from_[1]) * (to_[2] - to_[1]) / (from_[2] - from_[1]);
}

std::optional<ScalingGridWarp> ScalingGridWarp::make(const QRectF& bounds, const QRectF& grid, double scaleX,
                                                     double scaleY) {
  // Written with negations so that NaN scales are rejected as well.
  if (!(scaleX > 0) || !(scaleY > 0) || !std::isfinite(scaleX) || !std::isfinite(scaleY)) return std::nullopt;
  if (!(grid.width() > 0) || !(grid.height() > 0) || bounds.isEmpty()) return std::nullopt;
  const QRectF cell = grid & bounds;
  if (!(cell.width() > 0) || !(cell.height() > 0)) return std::nullopt;
  return ScalingGridWarp(GridAxis(bounds.left(), cell.left(), cell.right(), bounds.right(), scaleX),
                         GridAxis(bounds.top(), cell.top(), cell.bottom(), bounds.bottom(), scaleY));
}

QPainterPath ScalingGridWarp::map(const QPainterPath& path) const {
  QPainterPath out = path;
  for (int i = 0; i < out.elementCount(); ++i) {
    const QPainterPath::Element e = out.elementAt(i);
    const QPointF p = map(QPointF(e.x, e.y));
    out.setElementPositionAt(i, p.x(), p.y());
  }
  return out;
}

BuiltShape warpedShape(const BuiltShape& shape, const QTransform& placement, const ScalingGridWarp& warp) {
  BuiltShape out = shape;
  QRectF bounds;
  for (auto& layer : out.layers) {
    for (auto* paths : {&layer.fillPaths, &layer.linePaths})
      for (auto& styled : *paths) {
        // Placed first, so the warp works in the clip's own space.
        styled.path = warp.map(placement.map(styled.path));
        bounds |= styled.path.controlPointRect();
      }
  }
  // Taken from control points, so it can enclose more than the drawn outline.
  out.bounds = bounds;
  return out;
}

}  // namespace plavex::engine::render
