#pragma once
// Filters and blend modes, as pixel operations on premultiplied ARGB images.

#include <QImage>
#include <QMargins>
#include <QTransform>
#include <vector>

#include "engine/format/Records.h"

namespace plavex::engine::render {

// Box blur, `passes` times; a pass averages a box of `sizeX` by `sizeY` pixels.
void blurImage(QImage& image, double sizeX, double sizeY, int passes);

// Applies the filters in order; `scale` converts the filters' pixel sizes to the image's.
// The image must have room around the content for the effects to spread into.
void applyFilters(QImage& image, const std::vector<swf::Filter>& filters, double scale);

// How far one filter's effect reaches past the content on each side, in image pixels.
QMargins filterReach(const swf::Filter& filter, double scale);

// How far a layer for `filters` must reach past the area it shows, in image pixels: what
// lies that far outside can still spread into view. Limited, to keep layers small.
int filterLayerMargin(const std::vector<swf::Filter>& filters, double scale);

// Where an object under filters is drawn on its layer: from a whole-pixel origin (the
// fraction of its position dropped) and, when drawn without anti-aliasing, with its pixels
// taken at their top-left corners rather than their centres.
QTransform filterLayerWorld(const QTransform& world, bool aliased);

// Composites `source` onto `target` at `offset` with a SWF blend mode (0..14).
void blendInto(QImage& target, const QImage& source, QPoint offset, std::uint8_t mode);

}  // namespace plavex::engine::render
