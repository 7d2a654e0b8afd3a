#pragma once
// Lays out an edit text's lines the way the player measures them: in whole twips, glyph
// advances and font metrics scaled from the font's em square and cut to whole twips, a
// 2-pixel gutter inside the field's bounds, margins and indents from each paragraph's
// format, word wrap at spaces (a word longer than the line breaks between characters).

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/EditTextState.h"
#include "engine/core/Movie.h"

namespace plavex::engine {

// Pixels between a field's bounds and its text, on every side.
constexpr std::int32_t kTextGutterTwips = 40;

// The kind of device font a font name asks for.
enum class DeviceFace { Sans, Serif };
DeviceFace deviceFaceOf(const std::string& name);

// The metrics of one character format in twips.
class FontMetrics {
 public:
  // The embedded font `format` names when `embedded` is set and the movie holds one,
  // else the device font model.
  FontMetrics(const CharFormat& format, const MovieData* movie, bool embedded);

  std::int32_t ascent() const { return ascent_; }
  std::int32_t descent() const { return descent_; }
  std::int32_t leading() const { return leading_; }
  // The advance of `c` including the format's letter spacing.
  std::int32_t advance(char16_t c) const;
  // The embedded font drawing the text (null for device fonts) and the character holding it.
  const FontDefinition* font() const { return font_; }
  const std::shared_ptr<const Character>& fontCharacter() const { return holder_; }
  double sizeTwips() const { return sizeTwips_; }
  // For device text: the face, and whether it is bold or italic.
  DeviceFace deviceFace() const { return face_; }
  bool bold() const { return bold_; }
  bool italic() const { return italic_; }

 private:
  const FontDefinition* font_ = nullptr;
  std::shared_ptr<const Character> holder_;
  double sizeTwips_ = 240;
  bool missing_ = false;  // an embedded font the movie does not hold
  bool bold_ = false, italic_ = false;
  DeviceFace face_ = DeviceFace::Sans;
  std::int32_t ascent_ = 0, descent_ = 0, leading_ = 0, letterSpacing_ = 0;
};

struct TextLine {
  int begin = 0, end = 0;   // the characters in [begin, end), the paragraph end excluded
  std::int32_t x = 0;       // left edge of the text from the field's left bound, gutter included
  std::int32_t top = 0;     // top of the line from the field's top bound, gutter included
  std::int32_t width = 0;   // spaces at its end included
  std::int32_t ascent = 0, descent = 0, leading = 0;
};

struct TextLayout {
  std::vector<TextLine> lines;
  std::int32_t textWidth = 0, textHeight = 0;  // twips, as textWidth/textHeight report (after / 20)
};

// Resolves the metrics of each character's format once per distinct format.
class MetricsTable {
 public:
  MetricsTable(const MovieData* movie, bool embedded) : movie_(movie), embedded_(embedded) {}
  const FontMetrics& of(const CharFormat& format);

 private:
  const MovieData* movie_;
  bool embedded_;
  std::deque<std::pair<CharFormat, FontMetrics>> entries_;  // stable addresses
};

// Lays out `state` in its current bounds.
TextLayout layoutText(const EditTextState& state, const MovieData* movie);

// Scrolling in lines (1-based) and pixels: the last line that shows whole when `scroll`
// is the first, the largest first line that still fills the field, and how far the
// widest line reaches past the field's width.
int bottomScroll(const TextLayout& layout, const swf::Rect& bounds, int scroll);
int maxScroll(const TextLayout& layout, const swf::Rect& bounds);
int maxHScroll(const TextLayout& layout, const swf::Rect& bounds);

// The caret place nearest to a point given in twips from the field's top-left bound corner,
// with `scroll` the first line showing: the line under the point (the first or last line
// beyond them), then the character edge nearest along it.
int caretIndexAt(const EditTextState& state, const TextLayout& layout, const MovieData* movie, double x, double y,
                 int scroll);

// The character whose box holds the point (coordinates as for caretIndexAt), or -1.
int characterAt(const EditTextState& state, const TextLayout& layout, const MovieData* movie, double x, double y,
                int scroll);

// The extent of one line of `text` in one format (TextFormat.getTextExtent).
struct LineExtent {
  std::int32_t width = 0, ascent = 0, descent = 0, leading = 0;
};
LineExtent measureLine(const CharFormat& format, std::u16string_view text, const MovieData* movie, bool embedded);

// The bounds an auto-sizing field takes for its text (unchanged when it does not size
// itself); `shiftX` says how far its left edge moved, for the placement to follow.
struct AutoSizeResult {
  swf::Rect bounds;
  std::int32_t shiftX = 0;
};
AutoSizeResult autoSizedBounds(const EditTextState& state, const TextLayout& layout);

}  // namespace plavex::engine
