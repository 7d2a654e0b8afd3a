#pragma once
// Aliased filling with the movie's own pixel rule. The painter's rasterizer rounds
// outline points to 1/64 pixel, which moves slanted edges across pixel centres the
// movie's rasterizer leaves alone; this filler puts the points on a 1/256 pixel grid
// and decides every pixel by its centre, exactly in whole grid units.

#include <QPainter>
#include <QPainterPath>
#include <QRegion>

namespace plavex::engine::render {

// How curves become chords: each chord within `flatness` pixels of its curve, the points
// between put on whole twips (1/20 pixel) as the movie's rasterizer does for shapes, or
// kept exact.
struct CurveChords {
  double flatness = 0.1;
  bool onTwips = true;
};
// Shapes: a tenth of a pixel and points on twips match the movie's own pixels on curves.
inline constexpr CurveChords kShapeChords{};
// Glyphs follow their true curves to a small fraction of a pixel.
inline constexpr CurveChords kGlyphChords{0.002, false};

// The pixels of `devicePath` (already in device pixels) whose centres lie inside it under
// the path's fill rule, limited to `clip`, as a region of scanline spans.
// A centre exactly on an edge is inside when the edge is the span's left end or the
// edge's upper end (spans are [left, right), edges [top, bottom)).
QRegion aliasedCoverage(const QPainterPath& devicePath, const QRect& clip, CurveChords chords = kShapeChords);

// The pixels of an aliased hairline along `devicePath`: every edge on its own is a band
// one pixel wide, pixels chosen by their centres; a centre exactly on an end of an edge
// belongs to it, and no join fills the corner outside two edges.
QRegion aliasedHairline(const QPainterPath& devicePath, const QRect& clip);

// Paints the device pixels `area` with `brush`, whose own space `brushToDevice` maps to the
// device; the painter's transform and clip are as before afterwards.
void paintRegion(QPainter& painter, const QRegion& area, const QBrush& brush, const QTransform& brushToDevice);

}  // namespace plavex::engine::render
