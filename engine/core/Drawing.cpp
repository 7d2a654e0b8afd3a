/*
 * Records scripted drawing calls as SWF shape records in layers and turns them on demand into a
 * DefineShape character with computed bounds. The pen, the open fill and the line style are
 * current state; addEdge appends each edge to the last layer, opening a new one through
 * layerForEdge after a fill begins or ends, and writes a style-change record only when the layer's
 * line or pen position differs. shape() works on a copy with the open fill closed, fills in each
 * layer's line styles, measures the extent and caches the character in shape_ until changed()
 * clears it. Bitmap fills name their pixels by 1-based position in bitmaps_.
 */
#include "engine/core/Drawing.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace plavex::engine {

namespace {

// The box of one layer's styled edges; lines add half their width around them.
struct Extent {
  // Starting at plus and minus infinity lets the first add set every edge; empty() holds until
  // then.
  double xMin = std::numeric_limits<double>::infinity(), yMin = xMin;
  double xMax = -std::numeric_limits<double>::infinity(), yMax = xMax;
  bool empty() const { return xMin > xMax; }
  void add(double x, double y, double pad) {
    xMin = std::min(xMin, x - pad);
    yMin = std::min(yMin, y - pad);
    xMax = std::max(xMax, x + pad);
    yMax = std::max(yMax, y + pad);
  }
};

// The extremes of a quadratic curve along one axis, at t in (0, 1).
std::optional<double> curveExtremeT(double p0, double p1, double p2) {
  // Setting the derivative of (1-t)^2 p0 + 2t(1-t) p1 + t^2 p2 to zero gives t = (p0 - p1) / (p0 -
  // 2p1 + p2); zero means no turn on this axis. E.g. 0, 10, 0 gives t = 0.5 and a peak of 5.
  const double denominator = p0 - 2 * p1 + p2;
  if (denominator == 0) return std::nullopt;
  const double t = (p0 - p1) / denominator;
  // Extremes at or past the ends are already covered by the end points.
  if (t <= 0 || t >= 1) return std::nullopt;
  return t;
}

void addRecordsExtent(const std::vector<swf::ShapeRecord>& records, bool filled,
                      const std::vector<swf::LineStyle>& lines, Extent& extent) {
  double x = 0, y = 0;
  std::uint32_t line = 0;
  // An edge with a line pads by half its width, a filled edge without one by zero; edges with
  // neither, or with an index outside the layer's styles and no fill, add nothing.
  auto pad = [&]() -> std::optional<double> {
    if (line > 0 && line <= lines.size()) return lines[line - 1].width / 2.0;
    if (filled) return 0.0;
    return std::nullopt;
  };
  for (const auto& record : records) {
    if (const auto* sc = std::get_if<swf::StyleChange>(&record)) {
      if (sc->lineStyle) line = *sc->lineStyle;
      // moveTo is absolute; the edges after it are deltas from the pen.
      if (sc->moveTo) x = sc->moveTo->x, y = sc->moveTo->y;
    } else if (const auto* se = std::get_if<swf::StraightEdge>(&record)) {
      const double nx = x + se->dx, ny = y + se->dy;
      if (auto p = pad()) {
        extent.add(x, y, *p);
        extent.add(nx, ny, *p);
      }
      x = nx, y = ny;
    } else if (const auto* ce = std::get_if<swf::CurvedEdge>(&record)) {
      const double cx = x + ce->controlDx, cy = y + ce->controlDy;
      const double nx = cx + ce->anchorDx, ny = cy + ce->anchorDy;
      if (auto p = pad()) {
        extent.add(x, y, *p);
        extent.add(nx, ny, *p);
        auto at = [&](double t, double a, double b, double c) { return (1 - t) * (1 - t) * a + 2 * t * (1 - t) * b + t * t * c; };
        // The control point is not added itself, since the curve only bends toward it; each axis's
        // turning point is evaluated in both coordinates.
        if (auto t = curveExtremeT(x, cx, nx)) extent.add(at(*t, x, cx, nx), at(*t, y, cy, ny), *p);
        if (auto t = curveExtremeT(y, cy, ny)) extent.add(at(*t, x, cx, nx), at(*t, y, cy, ny), *p);
      }
      x = nx, y = ny;
    }
  }
}

// Rounding then clamping to the int32 range keeps the cast in range for huge coordinates.
std::int32_t toTwips(double v) { return static_cast<std::int32_t>(std::clamp(std::round(v), -2147483647.0, 2147483647.0)); }

}  // namespace

void Drawing::beginFill(const swf::FillStyle& fill) {
  // An open fill is closed back to its start before the next one begins.
  closeFill();
  fill_ = fill;
  fillStart_ = pen_;
  newLayer_ = true;
  changed();
}

void Drawing::beginBitmapFill(std::shared_ptr<const ScriptBitmap> bitmap, const swf::Matrix& matrix, bool repeat,
                              bool smooth) {
  if (!bitmap) return;
  // One entry per picture, however many fills use it.
  auto it = std::find(bitmaps_.begin(), bitmaps_.end(), bitmap);
  if (it == bitmaps_.end()) {
    if (bitmaps_.size() >= std::numeric_limits<std::uint16_t>::max()) return;  // no id left to name it
    it = bitmaps_.insert(bitmaps_.end(), std::move(bitmap));
  }
  swf::FillStyle fill;
  fill.type = repeat ? (smooth ? swf::fill::kRepeatingBitmap : swf::fill::kHardRepeatingBitmap)
                     : (smooth ? swf::fill::kClippedBitmap : swf::fill::kHardClippedBitmap);
  // Ids count from 1: the first picture in bitmaps_ is id 1.
  fill.bitmapId = static_cast<std::uint16_t>(it - bitmaps_.begin() + 1);
  fill.matrix = matrix;
  beginFill(fill);
}

void Drawing::endFill() {
  closeFill();
  // Ending an open fill starts a new layer so later edges lie above it; with no fill open the
  // layering is unchanged.
  if (fill_) newLayer_ = true;
  fill_.reset();
  changed();
}

void Drawing::lineStyle(std::optional<swf::LineStyle> line) {
  // No new layer: the next edge records the switch of style.
  line_ = std::move(line);
}

void Drawing::lineFill(const swf::FillStyle& fill) {
  if (line_) line_->fill = fill;
}

void Drawing::moveTo(std::int32_t x, std::int32_t y) {
  // The point becomes where a later fill closes back to.
  closeFill();
  pen_ = fillStart_ = {x, y};
}

void Drawing::lineTo(std::int32_t x, std::int32_t y) {
  addEdge(swf::StraightEdge{x - pen_.x, y - pen_.y}, {x, y});
}

void Drawing::curveTo(std::int32_t controlX, std::int32_t controlY, std::int32_t x, std::int32_t y) {
  addEdge(swf::CurvedEdge{controlX - pen_.x, controlY - pen_.y, x - controlX, y - controlY}, {x, y});
}

void Drawing::clear() {
  layers_.clear();
  bitmaps_.clear();
  fill_.reset();
  line_.reset();
  newLayer_ = true;
  pen_ = fillStart_ = {};
  changed();
}

void Drawing::closeFill() {
  // This goes through lineTo, so the closing edge takes the current line style too.
  if (fill_ && !(pen_ == fillStart_)) lineTo(fillStart_.x, fillStart_.y);
}

Drawing::Layer& Drawing::layerForEdge() {
  // The layer opens with a StyleChange declaring at most one fill, used as fillStyle1, and a move
  // to the pen; its line styles are added by shape() once known.
  if (newLayer_ || layers_.empty()) {
    Layer layer;
    layer.fill = fill_;
    swf::StyleChange start;
    start.newStyles = swf::NewStyles{};
    if (fill_) start.newStyles->fills.push_back(*fill_);
    start.fillStyle0 = 0;
    start.fillStyle1 = fill_ ? 1 : 0;
    start.lineStyle = 0;
    start.moveTo = swf::MoveTo{pen_.x, pen_.y};
    layer.records.push_back(std::move(start));
    layer.pen = pen_;
    layers_.push_back(std::move(layer));
    newLayer_ = false;
  }
  return layers_.back();
}

void Drawing::addEdge(const swf::ShapeRecord& edge, Point to) {
  if (!fill_ && !line_) {
    pen_ = to;  // nothing to show: the pen only moves
    return;
  }
  Layer& layer = layerForEdge();
  swf::StyleChange change;
  bool needChange = false;
  // The layer's own list of the line styles its edges use.
  std::uint32_t wanted = 0;
  // Equal line styles share one entry, so going back to an earlier style reuses its 1-based index.
  if (line_) {
    auto it = std::find(layer.lines.begin(), layer.lines.end(), *line_);
    if (it == layer.lines.end()) it = layer.lines.insert(layer.lines.end(), *line_);
    wanted = static_cast<std::uint32_t>(it - layer.lines.begin()) + 1;
  }
  if (wanted != layer.activeLine) {
    change.lineStyle = wanted;
    layer.activeLine = wanted;
    needChange = true;
  }
  // After a moveTo the layer's pen lags behind, and a move record carries it to the edge's start.
  if (!(layer.pen == pen_)) {
    change.moveTo = swf::MoveTo{pen_.x, pen_.y};
    needChange = true;
  }
  if (needChange) layer.records.push_back(std::move(change));
  layer.records.push_back(edge);
  layer.pen = to;
  layer.hasEdges = true;
  pen_ = to;
  changed();
}

std::shared_ptr<const Character> Drawing::shape() const {
  // A cached character is returned as it is; an empty drawing gives the null shape_.
  if (shape_ || empty()) return shape_;
  // An open fill shows closed; the drawing itself stays open for more edges.
  Drawing closed = *this;
  closed.shape_.reset();
  closed.closeFill();
  swf::DefineShape definition;
  definition.version = 4;
  Extent extent;
  for (const auto& layer : closed.layers_) {
    // Layers opened but never given an edge add no records.
    if (!layer.hasEdges) continue;
    // Line styles are only known once the layer is done: they go into its opening record.
    std::vector<swf::ShapeRecord> records = layer.records;
    auto& start = std::get<swf::StyleChange>(records.front());
    start.newStyles->lines = layer.lines;
    // The fill flag only decides whether edges without a line count toward the extent.
    addRecordsExtent(records, layer.fill.has_value(), layer.lines, extent);
    definition.shape.records.insert(definition.shape.records.end(), std::make_move_iterator(records.begin()),
                                    std::make_move_iterator(records.end()));
  }
  if (!extent.empty())
    definition.bounds = {toTwips(extent.xMin), toTwips(extent.xMax), toTwips(extent.yMin), toTwips(extent.yMax)};
  else
    definition.bounds = {0, -1, 0, -1};  // nothing drawn: an empty box
  // Edge bounds equal the shape bounds, line padding included.
  definition.edgeBounds = definition.bounds;
  auto character = std::make_shared<Character>();
  character->body = std::move(definition);
  character->drawn = true;
  // The character shares the pixel pointers, so changes to the pictures show when drawn.
  character->fillBitmaps = bitmaps_;
  shape_ = std::move(character);
  return shape_;
}

}  // namespace plavex::engine
