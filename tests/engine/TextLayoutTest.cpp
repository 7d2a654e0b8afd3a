// Edit-text layout: whole-twip glyph advances and font metrics, the gutter, leading
// between lines, word wrap, auto-sizing and the scroll limits.
#include <gtest/gtest.h>

#include "engine/core/Movie.h"
#include "engine/core/TextLayout.h"

namespace plavex::engine {
namespace {

// A DefineFont3 (20480 units per em) named "Test" with a few glyphs and its layout.
std::shared_ptr<MovieData> fontMovie() {
  swf::DefineFont2 font;
  font.version = 3;
  font.id = 1;
  font.name = "Test";
  swf::FontLayout layout;
  layout.ascent = 16400;
  layout.descent = 4100;
  struct Glyph {
    char16_t code;
    std::int16_t advance;
  } glyphs[] = {{u' ', 5320}, {u'Q', 16000}, {u'e', 11560}, {u'a', 10240}};
  for (const auto& g : glyphs) {
    font.codes.push_back(g.code);
    font.glyphs.emplace_back();
    layout.advances.push_back(g.advance);
    layout.bounds.emplace_back();
  }
  font.layout = layout;
  swf::Movie movie;
  movie.header.version = 8;
  movie.tags.push_back(swf::Tag{font});
  return buildMovie(movie);
}

EditTextState field(const std::string& text, double size, double leading = 0, double width = 400) {
  EditTextState s = EditTextState::created(width, 100);
  s.settings.embedFonts = true;
  CharFormat f;
  f.font = "Test";
  f.size = size;
  f.leading = leading;
  s.setNewTextFormat(f);
  s.setText(text);
  return s;
}

TEST(TextLayout, GlyphAdvancesAreCutToWholeTwipsOneByOne) {
  auto movie = fontMovie();
  // At 10 px: Q 156.25, space 51.95, e 112.89 twips; cut one by one they make 319, not 321.
  EXPECT_EQ(layoutText(field("Q e", 10), movie.get()).textWidth, 319);
  EXPECT_EQ(layoutText(field("Qe", 20), movie.get()).textWidth, 312 + 225);
  // Without the embedded font the device model measures instead.
  EditTextState device = field("Q e", 10);
  device.settings.embedFonts = false;
  EXPECT_NE(layoutText(device, movie.get()).textWidth, 319);
}

TEST(TextLayout, LeadingCountsBetweenLinesAndOnASingleLine) {
  auto movie = fontMovie();
  struct Case {
    const char* text;
    double size, leading;
    std::int32_t height;
  } cases[] = {
      {"a", 20, 0, 400},           // ascent 320.3 + descent 80.07, each cut
      {"a", 30, 5, 700},           // one line keeps its leading
      {"a\ra", 30, 5, 1300},       // two lines: the last line's leading is left out
      {"a\ra\ra", 30, 5, 2000},
      {"a\r", 30, 0, 600},         // a closing paragraph end adds no line
  };
  for (const auto& c : cases) {
    TextLayout layout = layoutText(field(c.text, c.size, c.leading), movie.get());
    EXPECT_EQ(layout.textHeight, c.height) << c.text << " @" << c.size;
  }
}

TEST(TextLayout, WordWrapBreaksAtSpacesAndSplitsLongWords) {
  auto movie = fontMovie();
  // 100 px less the 2-pixel gutters: 1920 twips of room; at 40 px "a" is 400 twips, a space 207.
  EditTextState s = field("aaaa aaaa aaaaaaaa", 40, 0, 100);
  s.settings.wordWrap = true;
  TextLayout layout = layoutText(s, movie.get());
  ASSERT_EQ(layout.lines.size(), 4u);
  EXPECT_EQ(layout.lines[0].begin, 0);
  EXPECT_EQ(layout.lines[0].end, 5);  // the space stays on the line it ends
  EXPECT_EQ(layout.lines[0].width, 1600 + 207);  // a left-aligned line counts the space it ends with
  EXPECT_EQ(layout.lines[1].begin, 5);
  EXPECT_EQ(layout.lines[2].begin, 10);
  EXPECT_EQ(layout.lines[2].end, 14);  // a word wider than the line breaks where it fills it
  EXPECT_EQ(layout.lines[0].x, kTextGutterTwips);
  EXPECT_EQ(layout.lines[1].top, kTextGutterTwips + 800);
}

TEST(TextLayout, AutoSizeKeepsTheAnchoredEdge) {
  auto movie = fontMovie();
  struct Case {
    const char* mode;
    std::int32_t shift;
  } cases[] = {{"none", 0}, {"left", 0}, {"center", (2000 - 880) / 2}, {"right", 2000 - 880}};
  for (const auto& c : cases) {
    EditTextState s = field("aaaa", 20, 0, 100);  // text 800 twips, field 2000
    s.settings.autoSize = c.mode;
    AutoSizeResult r = autoSizedBounds(s, layoutText(s, movie.get()));
    if (std::string(c.mode) == "none") {
      EXPECT_EQ(r.bounds, s.settings.bounds);
      continue;
    }
    EXPECT_EQ(r.bounds.xMax - r.bounds.xMin, 800 + 2 * kTextGutterTwips) << c.mode;
    EXPECT_EQ(r.bounds.yMax - r.bounds.yMin, 400 + 2 * kTextGutterTwips) << c.mode;
    EXPECT_EQ(r.shiftX, c.shift) << c.mode;
  }
}

TEST(TextLayout, ScrollLimitsFollowTheLinesThatFit) {
  auto movie = fontMovie();
  // Field 100 px tall: 96 px of room, lines of 20 px (400 twips) -> four lines show.
  EditTextState s = field("a\ra\ra\ra\ra\ra", 20);
  TextLayout layout = layoutText(s, movie.get());
  ASSERT_EQ(layout.lines.size(), 6u);
  EXPECT_EQ(bottomScroll(layout, s.settings.bounds, 1), 4);
  EXPECT_EQ(bottomScroll(layout, s.settings.bounds, 3), 6);
  EXPECT_EQ(maxScroll(layout, s.settings.bounds), 3);
  // "aaaa" is 40 px: nothing to scroll sideways in 400 px; in a 10 px field 40 - 6 px.
  EditTextState narrow = field("aaaa", 20, 0, 10);
  EXPECT_EQ(maxHScroll(layoutText(narrow, movie.get()), narrow.settings.bounds), 34);
  EXPECT_EQ(maxHScroll(layout, s.settings.bounds), 0);
}

TEST(TextLayout, PointsFindTheNearestCaretPlaceAndTheCharacterUnderThem) {
  auto movie = fontMovie();
  // At 20 px "a" is 200 twips wide, lines 400 twips tall; the text starts 40 twips in.
  EditTextState s = field("aaa\raa\raa\raa", 20);
  TextLayout layout = layoutText(s, movie.get());
  struct Case {
    double x, y;
    int scroll, caret, character;
  } cases[] = {
      {40 + 90, 100, 1, 0, 0},     // left half of the first "a"
      {40 + 110, 100, 1, 1, 0},    // right half: after it
      {40 + 1000, 100, 1, 3, -1},  // past the line's end: its end, no character
      {40 + 250, 460, 1, 5, 5},    // second line
      {40 + 250, 5000, 1, 11, -1},  // below the text: the last line
      {40 + 250, 60, 3, 8, 8},      // scrolled to the third line, which now shows first
  };
  for (const auto& c : cases) {
    EXPECT_EQ(caretIndexAt(s, layout, movie.get(), c.x, c.y, c.scroll), c.caret) << c.x << "," << c.y;
    EXPECT_EQ(characterAt(s, layout, movie.get(), c.x, c.y, c.scroll), c.character) << c.x << "," << c.y;
  }
}

TEST(TextLayout, HugeSizesAndLongTextsStayInRange) {
  auto movie = fontMovie();
  EditTextState s = field(std::string(20000, 'a') + "\r" + std::string(20000, 'a'), 1e9, 1e9);
  CharFormat spaced;
  spaced.letterSpacing = 1e12;
  s.setFormat(0, s.length(), spaced);
  s.settings.autoSize = "center";
  TextLayout layout = layoutText(s, movie.get());
  EXPECT_EQ(layout.lines.size(), 2u);
  EXPECT_GT(layout.textWidth, 0);
  EXPECT_GT(layout.textHeight, 0);
  AutoSizeResult r = autoSizedBounds(s, layout);
  EXPECT_GE(r.bounds.xMax, r.bounds.xMin);
  EXPECT_GE(r.bounds.yMax, r.bounds.yMin);
}

}  // namespace
}  // namespace plavex::engine
