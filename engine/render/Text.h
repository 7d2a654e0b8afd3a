#pragma once
// Static text (DefineText with embedded fonts) and edit texts (embedded or device fonts,
// border and background, alignment, word wrap, multiline and a small HTML subset).

#include <QPainter>
#include <functional>

#include "engine/core/EditTextState.h"
#include "engine/core/Movie.h"
#include "engine/render/ColorTransform.h"
#include "engine/render/RenderCache.h"

namespace plavex::engine::render {

// Glyph outlines of a static text, one path per colour run, in the text's own twips.
struct TextRun {
  QPainterPath path;
  swf::Rgba color;
};
std::vector<TextRun> staticTextRuns(RenderCache& cache, const MovieData& movie, const swf::DefineText& text);

void drawStaticText(QPainter& painter, RenderCache& cache, const MovieData& movie, const swf::DefineText& text,
                    const QTransform& world, const CxForm& cx);
// A field's box: its background and its one-pixel border, each drawn only when turned on.
struct FieldBox {
  bool border = false, background = false;
  std::uint32_t borderColor = 0x000000, backgroundColor = 0xFFFFFF;  // 0xRRGGBB
  // A placed field's flag turns on both, in black and white.
  static FieldBox of(const swf::DefineEditText& definition);
  static FieldBox of(const EditTextSettings& settings);
};

void drawEditText(QPainter& painter, RenderCache& cache, const MovieData& movie, const swf::DefineEditText& text,
                  const FieldBox& box, const QTransform& world, const CxForm& cx);

// An edit text whose characters come from embedded fonts, drawn from its layout: each
// character's glyph in its own size and colour, scrolled by scroll and hscroll.
void drawEmbeddedEditText(QPainter& painter, RenderCache& cache, const MovieData& movie, const swf::DefineEditText& base,
                          const EditTextState& state, const QTransform& world, const CxForm& cx);

// Each glyph outline (in the field's twips) and colour of an edit text with embedded fonts,
// as drawn but not clipped to the field's box.
void forEachEditTextGlyph(RenderCache& cache, const MovieData& movie, const EditTextState& state,
                          const std::function<void(const QPainterPath&, const swf::Rgba&)>& visit);

// The edit text's HTML reduced to what the text engine draws (b, i, u, font, p, br, a).
// A font's size is in pixels (absolute, or relative to `basePixels` with a sign), which the
// document engine is told as a style.
QString sanitizedHtml(const QString& html, double basePixels = 12);

}  // namespace plavex::engine::render
