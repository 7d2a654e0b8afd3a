/*
 * Lays out the text of an edit field in twips and answers questions about that layout. FontMetrics
 * turns one character format into ascent, descent, leading and per-character advance, using an
 * embedded font's layout when the field embeds fonts and built-in device-font advances otherwise.
 * MetricsTable builds one per distinct format. layoutText() splits the text into paragraphs at
 * '\r' and wraps each greedily into TextLines with position and size. The scroll, hit-test and
 * auto-size functions all read that layout, and the hit tests rebuild metrics from the same movie
 * and embed setting so their advances match it.
 */
#include "engine/core/TextLayout.h"

#include <algorithm>
#include <cmath>

namespace plavex::engine {

namespace {

// Whole twips of `units` font units at `sizeTwips`, cut toward zero as the player does.
std::int32_t scaled(double units, double em, double sizeTwips) {
  // A non-positive em or a non-finite result gives 0; the ±1e9 clamp keeps the cast to 32 bits
  // defined. Example: 512 units of a 1024 em at 240 twips gives 120.
  if (em <= 0) return 0;
  double v = units * sizeTwips / em;
  if (!std::isfinite(v)) return 0;
  return static_cast<std::int32_t>(std::clamp(std::trunc(v), -1e9, 1e9));
}

std::int32_t clamp32(std::int64_t v) {
  // Narrows 64-bit sums back to 32 bits, clamped to ±1e9.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, -1'000'000'000, 1'000'000'000));
}

std::int32_t toTwips(double pixels) {
  if (!std::isfinite(pixels)) return 0;
  // 20 twips per pixel, cut toward zero: 1.57 pixels gives 31.
  return static_cast<std::int32_t>(std::clamp(std::trunc(pixels * 20), -1e9, 1e9));
}

// The device font: the advances of the default sans-serif face in thousandths of an em,
// for U+0020..U+007E then U+00A0..U+00FF, regular and bold.
constexpr std::uint16_t kDeviceRegular[] = {
    260, 269, 408, 646, 572, 831, 732, 225, 300, 300, 551, 572, 268, 322, 268, 372,
    572, 572, 572, 572, 572, 572, 572, 572, 572, 572, 268, 268, 572, 572, 572, 434,
    899, 639, 650, 632, 730, 556, 519, 728, 741, 339, 273, 619, 524, 907, 760, 781,
    605, 781, 622, 549, 556, 731, 600, 930, 586, 566, 572, 329, 372, 329, 572, 444,
    281, 561, 615, 480, 615, 564, 344, 615, 618, 258, 258, 534, 258, 935, 618, 605,
    615, 615, 413, 479, 361, 618, 508, 786, 529, 510, 470, 380, 551, 380, 572, 260,
    269, 572, 572, 572, 572, 551, 513, 580, 832, 357, 509, 572, 322, 832, 500, 428,
    572, 350, 350, 281, 623, 655, 268, 225, 350, 376, 509, 745, 771, 781, 434, 639,
    639, 639, 639, 639, 639, 881, 632, 556, 556, 556, 556, 339, 339, 339, 339, 730,
    760, 781, 781, 781, 781, 781, 572, 781, 731, 731, 731, 731, 566, 605, 631, 561,
    561, 561, 561, 561, 561, 864, 480, 564, 564, 564, 564, 258, 258, 258, 258, 605,
    618, 605, 605, 605, 605, 605, 572, 605, 618, 618, 618, 618, 510, 615, 510,
};
constexpr std::uint16_t kDeviceBold[] = {
    260, 286, 472, 646, 572, 901, 750, 266, 339, 339, 545, 572, 285, 322, 285, 413,
    572, 572, 572, 572, 572, 572, 572, 572, 572, 572, 285, 285, 572, 572, 572, 477,
    897, 690, 672, 637, 740, 560, 549, 724, 765, 389, 331, 664, 565, 943, 813, 796,
    628, 796, 660, 551, 579, 756, 650, 967, 667, 624, 579, 331, 413, 331, 572, 411,
    362, 604, 633, 514, 633, 591, 387, 633, 657, 305, 305, 620, 305, 982, 657, 619,
    633, 633, 454, 497, 434, 657, 569, 856, 578, 569, 488, 394, 551, 394, 572, 260,
    286, 572, 572, 572, 572, 551, 486, 607, 832, 383, 615, 572, 322, 832, 500, 428,
    572, 379, 379, 362, 660, 655, 285, 205, 379, 388, 615, 830, 874, 845, 477, 690,
    690, 690, 690, 690, 690, 952, 637, 560, 560, 560, 560, 389, 389, 389, 389, 740,
    813, 796, 796, 796, 796, 796, 572, 796, 756, 756, 756, 756, 624, 628, 711, 604,
    604, 604, 604, 604, 604, 917, 514, 591, 591, 591, 591, 305, 305, 305, 305, 619,
    657, 619, 619, 619, 619, 619, 572, 619, 657, 657, 657, 657, 569, 633, 569,
};

// Thousandths of an em; characters outside the tables take the face's default advance.
int sansAdvanceUnits(char16_t c, bool bold) {
  const std::uint16_t* table = bold ? kDeviceBold : kDeviceRegular;
  // Printable ASCII takes the first 95 entries.
  if (c >= 0x20 && c <= 0x7E) return table[c - 0x20];
  // Latin-1 follows directly: 0xA0 maps to entry 95.
  if (c >= 0xA0 && c <= 0xFF) return table[(0x7F - 0x20) + (c - 0xA0)];
  return 600;
}

// The serif face: an average advance per kind of character.
int serifAdvanceUnits(char16_t c) {
  // No table: a few classes of character share one average width.
  if (c == u' ' || c == u'i' || c == u'l' || c == u'.' || c == u',') return 260;
  if (c == u'm' || c == u'w' || c == u'M' || c == u'W') return 850;
  if (c >= u'A' && c <= u'Z') return 620;
  return 520;
}

std::string lowerAscii(std::string s) {
  // Only ASCII letters change; other bytes, UTF-8 included, stay as they are.
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

}  // namespace

DeviceFace deviceFaceOf(const std::string& name) {
  // Typewriter text is shown in the sans-serif face too.
  const std::string n = lowerAscii(name);
  // Matched case-insensitively; any name holding "times" counts as serif, and every other name
  // falls back to sans-serif.
  if (n == "_serif" || n.find("times") != std::string::npos || n == "serif" || n == "georgia") return DeviceFace::Serif;
  return DeviceFace::Sans;
}

namespace {

int deviceAdvanceUnits(DeviceFace face, char16_t c, bool bold) {
  return face == DeviceFace::Serif ? serifAdvanceUnits(c) : sansAdvanceUnits(c, bold);
}

// Tab, space and no-break space are the break opportunities for wrapping.
bool isSpace(char16_t c) { return c == u' ' || c == u'\t' || c == 0xA0; }

}  // namespace

FontMetrics::FontMetrics(const CharFormat& format, const MovieData* movie, bool embedded) {
  // Size defaults to 12 and is clamped to 0..10000 before the ×20 to twips: 12 gives 240.
  const double size = std::clamp(format.size.value_or(12), 0.0, 10000.0);
  sizeTwips_ = std::trunc(size * 20);
  letterSpacing_ = toTwips(format.letterSpacing.value_or(0));
  bold_ = format.bold.value_or(false);
  italic_ = format.italic.value_or(false);
  face_ = deviceFaceOf(format.font.value_or(""));
  // Only embedded fields look up a movie font by name, bold and italic. font_ is set only when the
  // found definition's body is a FontDefinition.
  if (embedded && movie && format.font) {
    holder_ = movie->fontNamed(*format.font, format.bold.value_or(false), format.italic.value_or(false));
    font_ = holder_ ? std::get_if<FontDefinition>(&holder_->body) : nullptr;
  }
  if (font_) {
    if (font_->layout) {
      ascent_ = scaled(font_->layout->ascent, font_->emSquare, sizeTwips_);
      descent_ = scaled(font_->layout->descent, font_->emSquare, sizeTwips_);
    } else {
      // Without layout data the em splits 0.8 above and 0.2 below: 240 twips gives 192 and 48.
      ascent_ = scaled(font_->emSquare * 0.8, font_->emSquare, sizeTwips_);
      descent_ = scaled(font_->emSquare * 0.2, font_->emSquare, sizeTwips_);
    }
  } else if (embedded) {
    // Embedded text in a font the movie lacks shows nothing and takes no room.
    missing_ = true;
  } else {
    // Device font: at 240 twips, 1.069 and 0.293 give 256 and 70.
    ascent_ = scaled(1.069, 1, sizeTwips_);
    descent_ = scaled(0.293, 1, sizeTwips_);
  }
  leading_ = toTwips(format.leading.value_or(0));
}

std::int32_t FontMetrics::advance(char16_t c) const {
  std::int32_t a = 0;
  if (missing_) return 0;
  if (font_) {
    auto glyph = font_->glyphFor(c);
    // A character the font lacks takes no room, and letter spacing is not added to it.
    if (!glyph) return 0;
    // A glyph past the advance table gets a base advance of 0, plus any positive spacing.
    if (font_->layout && *glyph < font_->layout->advances.size())
      a = scaled(font_->layout->advances[*glyph], font_->emSquare, sizeTwips_);
  } else {
    const int units = deviceAdvanceUnits(face_, c, bold_);
    if (face_ == DeviceFace::Serif) {
      a = scaled(units, 1000, sizeTwips_);
    } else {
      // Sans-serif text advances by whole pixels.
      const double pixels = std::round(units * sizeTwips_ / 20000.0);
      a = std::isfinite(pixels) ? static_cast<std::int32_t>(std::clamp(pixels, 0.0, 5e7)) * 20 : 0;
    }
  }
  // Spacing that would leave a character no advance is dropped for it.
  return a + letterSpacing_ > 0 ? a + letterSpacing_ : a;
}

const FontMetrics& MetricsTable::of(const CharFormat& f) {
  // Linear search by equality; a new format gets its metrics built once and reused after that.
  for (const auto& [format, metrics] : entries_)
    if (format == f) return metrics;
  entries_.emplace_back(f, FontMetrics(f, movie_, embedded_));
  return entries_.back().second;
}

namespace {

// Missing or negative margins count as 0; the value is in pixels and becomes twips.
std::int32_t px(const std::optional<double>& v) { return toTwips(std::max(0.0, v.value_or(0))); }

}  // namespace

TextLayout layoutText(const EditTextState& state, const MovieData* movie) {
  TextLayout out;
  const std::u16string& text = state.text();
  const swf::Rect& b = state.settings.bounds;
  const std::int64_t fieldWidth = std::int64_t{b.xMax} - b.xMin;
  MetricsTable metrics(movie, state.settings.embedFonts);
  std::vector<CharFormat> formats;
  formats.reserve(text.size() + 1);
  // Formats are fetched once per character. Positions at or past the end, such as an empty last
  // paragraph, use the format for new text.
  for (int i = 0; i < state.length(); ++i) formats.push_back(state.formatAt(i));
  auto formatAt = [&](int i) -> const CharFormat& {
    return i < static_cast<int>(formats.size()) ? formats[static_cast<std::size_t>(i)] : state.newTextFormat();
  };

  // Sums run in 64 bits: long texts in huge sizes must not overflow.
  std::int64_t top = kTextGutterTwips;
  const int n = static_cast<int>(text.size());
  int paraStart = 0;
  // `<=` gives text ending in '\r', and empty text, a final empty paragraph.
  while (paraStart <= n) {
    int paraEnd = paraStart;
    while (paraEnd < n && text[static_cast<std::size_t>(paraEnd)] != u'\r') ++paraEnd;
    // The paragraph's settings come from its first character.
    const CharFormat& pf = formatAt(paraStart < n ? paraStart : std::max(0, n - 1));
    const std::int64_t left = std::int64_t{px(pf.leftMargin)} + px(pf.blockIndent);
    const std::int64_t right = px(pf.rightMargin);
    const std::int64_t indent = toTwips(pf.indent.value_or(0));
    const std::string align = pf.align.value_or("left");
    int lineStart = paraStart;
    bool firstLine = true;
    do {
      const std::int64_t lineLeft = left + (firstLine ? indent : 0);
      // Gutters on both sides, the left margin with the first-line indent, and the right margin
      // all come off the field width.
      const std::int64_t available = fieldWidth - 2 * kTextGutterTwips - lineLeft - right;
      // Take characters until the line is full, then go back to the last break.
      std::int64_t width = 0;
      int end = lineStart, lastBreak = -1;
      while (end < paraEnd) {
        char16_t c = text[static_cast<std::size_t>(end)];
        std::int32_t a = metrics.of(formatAt(end)).advance(c);
        // Only a non-space character that overflows breaks the line, and only after the line has
        // one character. So each line advances by at least one character, and a too-wide word is
        // split.
        if (state.settings.wordWrap && !isSpace(c) && width + a > available && end > lineStart) {
          // The line goes back to just after its last space when there is one; otherwise the word
          // is cut where it overflowed.
          if (lastBreak > lineStart) end = lastBreak;
          break;
        }
        width += a;
        ++end;
        if (isSpace(c)) lastBreak = end;
      }
      TextLine line;
      line.begin = lineStart;
      line.end = end;
      std::int64_t w = 0, visible = 0;
      // A second pass sums the kept characters; `visible` stops at the last non-space, so trailing
      // spaces are left out of it.
      for (int i = lineStart; i < end; ++i) {
        const FontMetrics& m = metrics.of(formatAt(i));
        w += m.advance(text[static_cast<std::size_t>(i)]);
        if (!isSpace(text[static_cast<std::size_t>(i)])) visible = w;
        line.ascent = std::max(line.ascent, m.ascent());
        line.descent = std::max(line.descent, m.descent());
        line.leading = std::max(line.leading, m.leading());
      }
      // Empty lines would otherwise have zero height.
      if (lineStart == end) {
        // An empty line takes the height of the format at its place.
        const FontMetrics& m = metrics.of(formatAt(std::min(lineStart, std::max(0, n - 1))));
        line.ascent = m.ascent();
        line.descent = m.descent();
        line.leading = m.leading();
      }
      // A left-aligned line's width keeps the spaces it ends with; other alignments drop them.
      line.width = clamp32(align == "left" ? w : visible);
      const std::int64_t slack = std::max<std::int64_t>(0, available - visible);
      // Example: available 2000, visible 1500: centred lines move 250 right, right-aligned ones
      // 500.
      line.x = clamp32(kTextGutterTwips + lineLeft + (align == "center" ? slack / 2 : align == "right" ? slack : 0));
      line.top = clamp32(top);
      top += std::int64_t{line.ascent} + line.descent + line.leading;
      out.textWidth = std::max(out.textWidth, line.width);
      out.lines.push_back(line);
      // Spaces at a wrap stay on the line they end.
      lineStart = end;
      firstLine = false;
    } while (lineStart < paraEnd);
    paraStart = paraEnd + 1;
  }
  // Empty text has no lines at all, though the loop made one.
  if (n == 0) {
    out.lines.clear();
    return out;
  }
  // A trailing paragraph end starts an empty line that does not count.
  if (text.back() == u'\r' && out.lines.size() > 1) out.lines.pop_back();
  std::int64_t height = 0;
  for (const TextLine& line : out.lines) height += std::int64_t{line.ascent} + line.descent + line.leading;
  // The last line's leading counts only when it is the only line.
  if (out.lines.size() > 1) height -= out.lines.back().leading;
  out.textHeight = clamp32(height);
  return out;
}

namespace {
std::int64_t textAreaHeight(const swf::Rect& bounds) {
  // Field height minus the gutters at top and bottom.
  return std::int64_t{bounds.yMax} - bounds.yMin - 2 * kTextGutterTwips;
}
}  // namespace

int bottomScroll(const TextLayout& layout, const swf::Rect& bounds, int scroll) {
  const int count = static_cast<int>(layout.lines.size());
  // The 1-based scroll is clamped to the lines that exist.
  const int first = std::clamp(scroll, 1, std::max(1, count));
  if (count == 0) return first;
  const std::int64_t room = textAreaHeight(bounds);
  std::int64_t used = 0;
  int last = first;
  for (int i = first - 1; i < count; ++i) {
    const TextLine& line = layout.lines[static_cast<std::size_t>(i)];
    used += std::int64_t{line.ascent} + line.descent;
    if (used > room && i > first - 1) break;
    last = i + 1;
    used += line.leading;
  }
  return last;
}

int maxScroll(const TextLayout& layout, const swf::Rect& bounds) {
  const int count = static_cast<int>(layout.lines.size());
  if (count == 0) return 1;
  const std::int64_t room = textAreaHeight(bounds);
  std::int64_t used = 0;
  int first = count;
  // Walk up from the last line while the lines below still fit.
  for (int i = count - 1; i >= 0; --i) {
    const TextLine& line = layout.lines[static_cast<std::size_t>(i)];
    // Walks upward: the bottom line's leading is left out. With the same lines the second-to-last
    // reaches 440, so the last line alone is the answer.
    used += std::int64_t{line.ascent} + line.descent + (i == count - 1 ? 0 : line.leading);
    if (used > room && i < count - 1) break;
    first = i + 1;
  }
  return first;
}

int maxHScroll(const TextLayout& layout, const swf::Rect& bounds) {
  const std::int64_t room = std::int64_t{bounds.xMax} - bounds.xMin - 2 * kTextGutterTwips;
  // Overflow in whole pixels: text 3000 twips wide in 2000 of room gives 50.
  return static_cast<int>(std::max<std::int64_t>(0, (layout.textWidth - room) / 20));
}

int caretIndexAt(const EditTextState& state, const TextLayout& layout, const MovieData* movie, double x, double y,
                 int scroll) {
  if (layout.lines.empty()) return 0;
  const int count = static_cast<int>(layout.lines.size());
  const int first = std::clamp(scroll, 1, count) - 1;
  // Lines above the first showing one are scrolled out: the first showing one sits at the top.
  const double shift = layout.lines[static_cast<std::size_t>(first)].top - kTextGutterTwips;
  // A point below all lines picks the last one.
  int index = count - 1;
  for (int i = first; i < count; ++i) {
    const TextLine& line = layout.lines[static_cast<std::size_t>(i)];
    if (y < line.top - shift + line.ascent + line.descent + line.leading) {
      index = i;
      break;
    }
  }
  const TextLine& line = layout.lines[static_cast<std::size_t>(index)];
  MetricsTable metrics(movie, state.settings.embedFonts);
  const std::u16string& text = state.text();
  double edge = line.x;
  for (int i = line.begin; i < line.end; ++i) {
    const double advance = metrics.of(state.formatAt(i)).advance(text[static_cast<std::size_t>(i)]);
    // The left half of a character puts the caret before it, the right half after it.
    if (x < edge + advance / 2) return i;
    edge += advance;
  }
  return line.end;
}

int characterAt(const EditTextState& state, const TextLayout& layout, const MovieData* movie, double x, double y,
                int scroll) {
  const int count = static_cast<int>(layout.lines.size());
  if (count == 0) return -1;
  const int first = std::clamp(scroll, 1, count) - 1;
  const double shift = layout.lines[static_cast<std::size_t>(first)].top - kTextGutterTwips;
  MetricsTable metrics(movie, state.settings.embedFonts);
  const std::u16string& text = state.text();
  for (int i = first; i < count; ++i) {
    const TextLine& line = layout.lines[static_cast<std::size_t>(i)];
    const double top = line.top - shift;
    // Points above, below or between lines are skipped; a point left of line.x or past the last
    // character gives -1.
    if (y < top || y >= top + line.ascent + line.descent + line.leading) continue;
    double edge = line.x;
    for (int c = line.begin; c < line.end; ++c) {
      const double advance = metrics.of(state.formatAt(c)).advance(text[static_cast<std::size_t>(c)]);
      if (x >= edge && x < edge + advance) return c;
      edge += advance;
    }
    // Lines don't overlap, so the first line that matches vertically decides.
    return -1;
  }
  return -1;
}

LineExtent measureLine(const CharFormat& format, std::u16string_view text, const MovieData* movie, bool embedded) {
  FontMetrics m(format, movie, embedded);
  LineExtent e;
  // One line, unwrapped: the width is the sum of advances, spacing included.
  for (char16_t c : text) e.width += m.advance(c);
  e.ascent = m.ascent();
  e.descent = m.descent();
  e.leading = m.leading();
  return e;
}

AutoSizeResult autoSizedBounds(const EditTextState& state, const TextLayout& layout) {
  AutoSizeResult r{state.settings.bounds, 0};
  const std::string& mode = state.settings.autoSize;
  // Other modes fit the height to the text plus both gutters.
  if (mode == "none") return r;
  swf::Rect& b = r.bounds;
  b.yMax = clamp32(std::int64_t{b.yMin} + layout.textHeight + 2 * kTextGutterTwips);
  // Wrapped text keeps its width; only the height follows the text.
  if (state.settings.wordWrap) return r;
  const CharFormat& f = state.length() > 0 ? state.formatAt(0) : state.newTextFormat();
  const std::int32_t width =
      clamp32(std::int64_t{layout.textWidth} + 2 * kTextGutterTwips + px(f.leftMargin) + px(f.rightMargin) +
              px(f.blockIndent) + std::max(0, toTwips(f.indent.value_or(0))));
  const std::int64_t oldWidth = std::int64_t{b.xMax} - b.xMin;
  // Example: old width 2000, new 1500: "center" moves it 250, "right" 500.
  if (mode == "center") r.shiftX = clamp32((oldWidth - width) / 2);
  else if (mode == "right") r.shiftX = clamp32(oldWidth - width);
  b.xMax = clamp32(std::int64_t{b.xMin} + width);
  return r;
}

}  // namespace plavex::engine
