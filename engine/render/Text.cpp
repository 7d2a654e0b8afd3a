/*
 * Turns text characters into painter output along two paths. Static text goes through
 * staticTextRuns, which walks the DefineText records and builds glyph outlines from the
 * RenderCache into one path per record; drawStaticText then fills those paths under the text's
 * matrix. Edit texts with device-style layout go through drawEditText: it draws the box in whole
 * device pixels, or as a one-pixel cosmetic rectangle once the field is turned, then lays out the
 * initial text in a QTextDocument measured in pixels, using sanitizedHtml for HTML fields.
 * drawEmbeddedEditText calls drawEditText for the box only, then fills each glyph that
 * forEachEditTextGlyph reports from the engine's own text layout. Glyph fills without
 * anti-aliasing go through fillGlyph's pixel-centre coverage.
 */
#include "engine/render/Text.h"

#include <QAbstractTextDocumentLayout>
#include <QRegularExpression>
#include <QTextDocument>
#include <algorithm>
#include <cmath>

#include "engine/core/Geometry.h"
#include "engine/core/TextLayout.h"
#include "engine/render/ScanFill.h"

namespace plavex::engine::render {

namespace {
QTransform toQt(const swf::Matrix& m) {
  Affine a = Affine::from(m);
  return QTransform(a.a, a.b, a.c, a.d, a.tx, a.ty);
}

// Fills a glyph outline given in the painter's coordinates. Without anti-aliasing the pixels
// are those whose centres the outline holds, as for shapes, along the glyph's true curves.
void fillGlyph(QPainter& painter, const QPainterPath& path, const QColor& colour) {
  const QPaintDevice* device = painter.device();
  // Qt's own fill is used when anti-aliasing is on, and also when there is no device, because
  // without one there is no size to build the coverage clip from.
  if (painter.testRenderHint(QPainter::Antialiasing) || !device) {
    painter.fillPath(path, colour);
    return;
  }
  const QRect clip(0, 0, device->width(), device->height());
  // The outline is mapped into device pixels first, so coverage is worked out per pixel over the
  // whole device. It is then painted with an identity transform so the painter's transform is not
  // applied a second time.
  paintRegion(painter, aliasedCoverage(painter.transform().map(path), clip, kGlyphChords), QBrush(colour), QTransform());
}
}  // namespace

// Font, height, colour and pen position carry over from record to record. A record without a
// fontId keeps the previous font, and one without offsets keeps drawing where the last record's
// advances left the pen. Each record gives at most one run; records that yield no outline are
// dropped but still move x.
std::vector<TextRun> staticTextRuns(RenderCache& cache, const MovieData& movie, const swf::DefineText& text) {
  std::vector<TextRun> runs;
  std::shared_ptr<const Character> font;
  swf::Rgba color{0, 0, 0, 255};
  double x = 0, y = 0, height = 0;
  for (const auto& record : text.records) {
    if (record.fontId) {
      font = movie.character(*record.fontId);
      height = record.textHeight;
    }
    if (record.color) color = *record.color;
    if (record.xOffset) x = *record.xOffset;
    if (record.yOffset) y = *record.yOffset;
    TextRun run{QPainterPath(), color};
    // All of a record's glyphs share one path, so the even-odd rule is what leaves the counters of
    // letters such as "o" unfilled.
    run.path.setFillRule(Qt::OddEvenFill);
    const auto* def = font ? std::get_if<FontDefinition>(&font->body) : nullptr;
    for (const auto& g : record.glyphs) {
      // With a missing font, or a character that is not a FontDefinition, no outline is added but
      // the advance below still applies.
      if (def) {
        const QPainterPath& outline = cache.glyph(*font, g.index);
        if (!outline.isEmpty()) {
          // Outlines are in font units per em square. For example, a height of 240 twips with an
          // emSquare of 1024 gives s = 0.234375, and the glyph is then moved to the pen at (x, y),
          // with y on the baseline.
          double s = height / def->emSquare;
          QTransform t(s, 0, 0, s, x, y);
          run.path.addPath(t.map(outline));
        }
      }
      x += g.advance;
    }
    if (!run.path.isEmpty()) runs.push_back(std::move(run));
  }
  return runs;
}

void drawStaticText(QPainter& painter, RenderCache& cache, const MovieData& movie, const swf::DefineText& text,
                    const QTransform& world, const CxForm& cx) {
  // The text's own matrix comes before world, so the run paths, which are in the text's twips,
  // reach the device.
  painter.setTransform(toQt(text.matrix) * world);
  painter.setPen(Qt::NoPen);
  for (const auto& run : staticTextRuns(cache, movie, text)) fillGlyph(painter, run.path, cx.apply(run.color));
}

namespace {
// A font tag's attributes with its size="N" (pixels; "+N"/"-N" relative to `basePixels`)
// given as a style the document engine reads in pixels, not as its own size steps.
QString fontAttributesInPixels(const QString& attributes, double basePixels) {
  // The value may be double-quoted, single-quoted or bare. Exactly one of the three groups
  // captures, so joining them gives the value.
  static const QRegularExpression size(QStringLiteral("\\bsize\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))"),
                                       QRegularExpression::CaseInsensitiveOption);
  auto m = size.match(attributes);
  // Tags without a size attribute pass through unchanged.
  if (!m.hasMatch()) return attributes;
  QString value = (m.captured(1) + m.captured(2) + m.captured(3)).trimmed();
  bool ok = false;
  double n = value.toDouble(&ok);
  QString replacement;
  if (ok && std::isfinite(n)) {
    // A leading sign makes the size relative to the base: "+2" with a base of 12 gives 14, and
    // "-3" gives 9.
    if (value.startsWith(QLatin1Char('+')) || value.startsWith(QLatin1Char('-'))) n += basePixels;
    // The size is rounded and then kept within 1 to 2000 pixels: 0 becomes 1 and 2500 becomes
    // 2000.
    n = std::clamp(std::round(n), 1.0, 2000.0);
    replacement = QStringLiteral("style=\"font-size:%1px\"").arg(n);
  }
  QString out = attributes;
  // Only the first size attribute is rewritten. A value that does not parse leaves the replacement
  // empty, so the attribute is removed.
  out.replace(m.capturedStart(), m.capturedLength(), replacement);
  return out;
}
}  // namespace

// Text outside tags is copied verbatim. Known tags keep their attributes as written, except that
// an opening font tag has its size rewritten. For example, "<b>Hi</b><span>x</span>" becomes
// "<b>Hi</b>x". Closing font tags take the known-tag branch, because captured(1) holds their
// slash.
QString sanitizedHtml(const QString& html, double basePixels) {
  // Keep the tags the movie's text engine knows; drop the others (their text stays).
  static const QRegularExpression tag(QStringLiteral("<\\s*(/?)\\s*([a-zA-Z]+)([^>]*)>"));
  QString out;
  qsizetype last = 0;
  auto it = tag.globalMatch(html);
  while (it.hasNext()) {
    auto m = it.next();
    out += html.mid(last, m.capturedStart() - last);
    last = m.capturedEnd();
    QString name = m.captured(2).toLower();
    static const QStringList known{QStringLiteral("b"), QStringLiteral("i"), QStringLiteral("u"),
                                   QStringLiteral("font"), QStringLiteral("p"), QStringLiteral("br"),
                                   QStringLiteral("a")};
    if (name == QStringLiteral("font") && m.captured(1).isEmpty())
      out += QStringLiteral("<font") + fontAttributesInPixels(m.captured(3), basePixels) + QStringLiteral(">");
    else if (known.contains(name))
      out += m.captured(0);
  }
  // Text after the last tag, or the whole input when there are no tags.
  out += html.mid(last);
  return out;
}

FieldBox FieldBox::of(const swf::DefineEditText& definition) {
  FieldBox box;
  // The colours stay at the struct defaults, a black border on a white background.
  box.border = box.background = definition.border;
  return box;
}

FieldBox FieldBox::of(const EditTextSettings& settings) {
  // Braced order follows the field order: border, background, borderColor, backgroundColor.
  return {settings.border, settings.background, settings.borderColor, settings.backgroundColor};
}

void drawEditText(QPainter& painter, RenderCache& cache, const MovieData& movie, const swf::DefineEditText& text,
                  const FieldBox& box, const QTransform& world, const CxForm& cx) {
  const QRectF bounds(text.bounds.xMin, text.bounds.yMin, text.bounds.xMax - text.bounds.xMin,
                      text.bounds.yMax - text.bounds.yMin);
  painter.setTransform(world);
  if (box.border || box.background) {
    auto rgb = [](std::uint32_t c) {
      // Unpacks 0xRRGGBB as opaque: 0x3366CC gives (0x33, 0x66, 0xCC, 255). The colour transform
      // is applied afterwards.
      return swf::Rgba{static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c), 255};
    };
    const QColor back = cx.apply(rgb(box.backgroundColor)), line = cx.apply(rgb(box.borderColor));
    // A turn too small to move any corner by half a pixel draws the box upright.
    auto nearlyUpright = [&] {
      // Keeps the scale and translation but drops the turning terms, to compare where each corner
      // would land.
      const QTransform upright(world.m11(), 0, 0, world.m22(), world.dx(), world.dy());
      for (const QPointF& corner : {bounds.topLeft(), bounds.topRight(), bounds.bottomLeft(), bounds.bottomRight()}) {
        const QPointF off = world.map(corner) - upright.map(corner);
        if (std::abs(off.x()) >= 0.5 || std::abs(off.y()) >= 0.5) return false;
      }
      return true;
    };
    if (!world.isRotating() || nearlyUpright()) {
      // In whole device pixels: the top and left lines, the right line above the bottom
      // one, the bottom line left of the right one (the corner pixel stays empty).
      QRectF device = world.mapRect(bounds);
      // Each edge is rounded to a whole device pixel. For example, a mapped left of 10.4 and right
      // of 50.6 give x0 = 10 and x1 = 51, and the background covers x0 to x1-1.
      int x0 = qRound(device.left()), x1 = qRound(device.right()), y0 = qRound(device.top()), y1 = qRound(device.bottom());
      painter.save();
      // The fills below are in device pixels; save/restore brings back the world transform.
      painter.resetTransform();
      if (box.background) painter.fillRect(QRect(x0, y0, x1 - x0, y1 - y0), back);
      if (box.border) {
        painter.fillRect(QRect(x0, y0, x1 - x0 + 1, 1), line);
        painter.fillRect(QRect(x0, y0, 1, y1 - y0 + 1), line);
        painter.fillRect(QRect(x1, y0, 1, y1 - y0), line);
        painter.fillRect(QRect(x0, y1, x1 - x0, 1), line);
      }
      painter.restore();
    } else {
      // For a real turn, the background is filled in field twips under world, and a cosmetic
      // width-1 pen keeps the border one device pixel wide at any scale.
      painter.setPen(Qt::NoPen);
      if (box.background) painter.fillRect(bounds, back);
      if (box.border) {
        QPen pen(line);
        pen.setCosmetic(true);
        pen.setWidth(1);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(bounds);
      }
    }
  }
  // The box is drawn even when the field has no text.
  if (!text.initialText || text.initialText->empty()) return;
  QString content = QString::fromUtf8(text.initialText->data(), static_cast<qsizetype>(text.initialText->size()));
  // Every UTF-16 unit becomes '*', so the length is kept.
  if (text.password) content.fill(QLatin1Char('*'));

  // Text is laid out in pixels at the field's scale: twips / 20.
  QFont font(QStringLiteral("Times New Roman"));
  if (text.fontId) {
    if (auto c = movie.character(*text.fontId))
      if (const auto* f = std::get_if<FontDefinition>(&c->body)) {
        std::string name = f->name;
        while (!name.empty() && name.back() == '\0') name.pop_back();
        if (!name.empty() && name != "_sans" && name != "_serif" && name != "_typewriter")
          font.setFamily(QString::fromUtf8(name.c_str()));
        else if (name == "_sans")
          font.setFamily(QStringLiteral("Sans"));
        else if (name == "_typewriter")
          font.setFamily(QStringLiteral("Monospace"));
        // Bold and italic come from the definition even when a device family is mapped.
        font.setBold(f->bold);
        font.setItalic(f->italic);
      }
  }
  // Twips to whole pixels, with a minimum of 1: 240 twips gives 12 px, and 10 twips gives 1.
  font.setPixelSize(std::max(1, static_cast<int>(text.fontHeight / 20.0 + 0.5)));
  swf::Rgba colour = text.textColor.value_or(swf::Rgba{0, 0, 0, 255});
  QColor qc = cx.apply(colour);

  QTextDocument doc;
  doc.setDocumentMargin(0);
  doc.setDefaultFont(font);
  QTextOption option;
  int align = text.layout ? text.layout->align : 0;
  // Align codes are 1 right, 2 centre and 3 justify; any other value is left.
  option.setAlignment(align == 1 ? Qt::AlignRight : align == 2 ? Qt::AlignHCenter : align == 3 ? Qt::AlignJustify : Qt::AlignLeft);
  option.setWrapMode(text.wordWrap ? QTextOption::WordWrap : QTextOption::NoWrap);
  doc.setDefaultTextOption(option);
  // Zero paragraph margins keep p tags from adding vertical space.
  doc.setDefaultStyleSheet(QStringLiteral("p { margin: 0; }"));
  if (text.html) {
    // The wrapping div gives untagged text the field's colour, and the field's pixel size is the
    // base for relative font sizes.
    doc.setHtml(QStringLiteral("<div style=\"color:%1\">").arg(qc.name()) + sanitizedHtml(content, font.pixelSize()) +
                QStringLiteral("</div>"));
  } else {
    // A single-line field turns every line break into a space.
    if (!text.multiline) content.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    else content.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    doc.setPlainText(content);
  }
  const double gutter = 2;  // pixels between the field's edge and its text
  const double leftMargin = text.layout ? text.layout->leftMargin / 20.0 : 0;
  const double rightMargin = text.layout ? text.layout->rightMargin / 20.0 : 0;
  // For example, a field 2000 twips wide with no margins is 100 px, which leaves 96 px after both
  // gutters. The minimum of 1 keeps tiny or negative widths usable for layout.
  const double width = bounds.width() / 20.0 - 2 * gutter - leftMargin - rightMargin;
  doc.setTextWidth(std::max(1.0, width));

  painter.save();
  // Pixels are scaled by 20 into twips before world applies, so the document can be drawn in pixel
  // units.
  QTransform pixels = QTransform::fromScale(20, 20) * world;
  painter.setTransform(pixels);
  QRectF clip(bounds.x() / 20.0, bounds.y() / 20.0, bounds.width() / 20.0, bounds.height() / 20.0);
  painter.setClipRect(clip, Qt::IntersectClip);
  // The origin moves to the field's top-left plus the gutter and left margin. The right margin
  // only narrows the width set above.
  painter.translate(clip.x() + gutter + leftMargin, clip.y() + gutter);
  QAbstractTextDocumentLayout::PaintContext context;
  context.palette.setColor(QPalette::Text, qc);
  doc.documentLayout()->draw(&painter, context);
  painter.restore();
}

void forEachEditTextGlyph(RenderCache& cache, const MovieData& movie, const EditTextState& state,
                          const std::function<void(const QPainterPath&, const swf::Rgba&)>& visit) {
  const TextLayout layout = layoutText(state, &movie);
  if (layout.lines.empty()) return;
  const swf::Rect& b = state.settings.bounds;
  MetricsTable metrics(&movie, state.settings.embedFonts);
  const std::u16string& text = state.text();
  const int first = std::clamp(state.scroll, 1, static_cast<int>(layout.lines.size())) - 1;
  // scroll counts from 1 and is clamped to the line range. The first visible line is shifted up so
  // its top sits one gutter below yMin.
  const double shift = layout.lines[static_cast<std::size_t>(first)].top - kTextGutterTwips;
  const double bottom = b.yMax - b.yMin;
  for (std::size_t l = static_cast<std::size_t>(first); l < layout.lines.size(); ++l) {
    const TextLine& line = layout.lines[l];
    const double top = line.top - shift;
    // Lines that start at or below the field's height end the walk. A partly visible last line is
    // still reported, and clipping is left to the caller.
    if (top >= bottom) break;
    // The baseline stays where the layout puts it, in twips.
    const double baseline = b.yMin + top + line.ascent;
    // hscroll is in pixels, so it is multiplied by 20 to get twips.
    double x = b.xMin + line.x - state.hscroll * 20.0;
    for (int i = line.begin; i < line.end; ++i) {
      const CharFormat& format = state.formatAt(i);
      const FontMetrics& m = metrics.of(format);
      // In a password field, '*' is used for both the outline and the advance.
      const char16_t c = state.settings.password ? u'*' : text[static_cast<std::size_t>(i)];
      const FontDefinition* font = m.font();
      // A missing colour is black (0).
      const std::uint32_t rgb = format.color.value_or(0);
      // Glyphs come out a step darker in every channel that is neither empty nor full.
      auto channel = [](std::uint32_t v) {
        v &= 0xFF;
        return static_cast<std::uint8_t>(v > 0 && v < 255 ? v - 1 : v);
      };
      const swf::Rgba colour{channel(rgb >> 16), channel(rgb >> 8), channel(rgb), 255};
      if (!state.settings.embedFonts) {
        const QPainterPath& outline = cache.deviceGlyph(m.deviceFace(), m.bold(), m.italic(), c);
        if (!outline.isEmpty()) {
          // Device outlines are scaled as if in 1000 units per em: a size of 240 twips gives 0.24.
          const double scale = m.sizeTwips() / 1000.0;
          visit(QTransform(scale, 0, 0, scale, x, baseline).map(outline), colour);
        }
      } else if (font && m.fontCharacter()) {
        // A character with no glyph in the embedded font draws nothing but still advances.
        if (auto glyph = font->glyphFor(c)) {
          const QPainterPath& outline = cache.glyph(*m.fontCharacter(), *glyph);
          if (!outline.isEmpty()) {
            const double scale = m.sizeTwips() / font->emSquare;
            visit(QTransform(scale, 0, 0, scale, x, baseline).map(outline), colour);
          }
        }
      }
      // The pen advances whether or not an outline was drawn.
      x += m.advance(c);
    }
  }
}

void drawEmbeddedEditText(QPainter& painter, RenderCache& cache, const MovieData& movie, const swf::DefineEditText& base,
                          const EditTextState& state, const QTransform& world, const CxForm& cx) {
  // The box (border and background) as for any field, then the glyphs.
  swf::DefineEditText box = state.forDrawing(base);
  // Clearing the text makes drawEditText return right after the box, so the glyphs come only from
  // the layout below.
  box.initialText.reset();
  drawEditText(painter, cache, movie, box, FieldBox::of(state.settings), world, cx);
  const swf::Rect& b = state.settings.bounds;
  painter.save();
  painter.setTransform(world);
  // The glyphs are clipped to the field's bounds in field twips, within any clip already set, and
  // restore drops the clip afterwards.
  painter.setClipRect(QRectF(b.xMin, b.yMin, b.xMax - b.xMin, b.yMax - b.yMin), Qt::IntersectClip);
  painter.setPen(Qt::NoPen);
  forEachEditTextGlyph(cache, movie, state, [&](const QPainterPath& glyph, const swf::Rgba& colour) {
    // Each glyph goes through fillGlyph, so fills without anti-aliasing use the same pixel-centre
    // coverage as static text.
    fillGlyph(painter, glyph, cx.apply(colour));
  });
  painter.restore();
}

}  // namespace plavex::engine::render
