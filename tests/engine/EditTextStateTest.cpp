// The edit-text model: HTML in and out, formats over ranges, what typing lets through.
#include <gtest/gtest.h>

#include "engine/core/EditTextState.h"
#include "engine/core/Movie.h"

namespace plavex::engine {
namespace {

// Each test takes a fresh 100 by 20 field with HTML on, so settings changed in one case never
// reach the next.
EditTextState htmlField() {
  EditTextState s = EditTextState::created(100, 20);
  s.settings.html = true;
  return s;
}

// The entity decodes in the plain text. Output names tags and attributes in upper case with double
// quotes, fills in the default face, spacing and kerning, and writes one FONT run per stretch of
// equal format: the bold "b" gets its own run.
TEST(EditTextState, HtmlReadsBackInThePlayersUpperCaseForm) {
  EditTextState s = htmlField();
  s.setHtmlText("<p align='center'><font color='#ff0000' size='20'>a &amp; <b>b</b></font></p>");
  EXPECT_EQ(s.textUtf8(), "a & b");
  EXPECT_EQ(s.htmlText(8),
            "<P ALIGN=\"CENTER\"><FONT FACE=\"Times New Roman\" SIZE=\"20\" COLOR=\"#FF0000\" LETTERSPACING=\"0\" "
            "KERNING=\"0\">a &amp; </FONT><FONT FACE=\"Times New Roman\" SIZE=\"20\" COLOR=\"#FF0000\" "
            "LETTERSPACING=\"0\" KERNING=\"0\"><B>b</B></FONT></P>");
}

// The font is both bold and italic, but characters set from the field's HTML carry only what their
// own tags say.
TEST(EditTextState, DefinedHtmlTextIsBoldOnlyWhereItsTagsSayWhateverTheFieldsFont) {
  swf::DefineFont2 font;
  font.version = 3;
  font.id = 1;
  font.name = "Test";
  font.bold = font.italic = true;
  swf::DefineEditText text;
  text.id = 2;
  text.fontId = 1;
  text.fontHeight = 400;
  text.html = true;
  text.initialText = "<b>B</b><i>I</i>r";
  swf::Movie movie;
  movie.header.version = 8;
  movie.tags = {swf::Tag{font}, swf::Tag{text}};
  auto data = buildMovie(movie);
  EditTextState s = EditTextState::fromDefinition(text, data.get());
  // Checked first so the formatAt calls below stay within "B", "I" and "r".
  ASSERT_EQ(s.length(), 3);
  EXPECT_EQ(s.formatAt(0).bold, true);
  EXPECT_EQ(s.formatAt(0).italic, false);
  EXPECT_EQ(s.formatAt(1).bold, false);
  EXPECT_EQ(s.formatAt(1).italic, true);
  EXPECT_EQ(s.formatAt(2).bold, false);
  EXPECT_EQ(s.formatAt(2).italic, false);
  // Text the field takes later still comes in the font's style.
  EXPECT_EQ(s.newTextFormat().bold, true);
  EXPECT_EQ(s.newTextFormat().italic, true);
}

TEST(EditTextState, ParagraphsAndBreaksEndWithCarriageReturns) {
  struct Case {
    const char* html;
    const char* text;
  } cases[] = {
      {"<p>a</p><p>b</p>", "a\rb\r"},
      {"a<br>b", "a\rb"},
      {"<unknown>x</unknown>", "x"},
      {"&lt;&#65;&#x42;&gt;", "<AB>"},
      {"a<b", "a"},  // an unclosed tag ends the text
  };
  // Multiline is on here so that a closing paragraph gives a carriage return; the next test covers
  // the single-line case.
  for (const auto& c : cases) {
    EditTextState s = htmlField();
    s.settings.multiline = true;
    s.setHtmlText(c.html);
    EXPECT_EQ(s.textUtf8(), c.text) << c.html;
  }
}

// In a single-line field a closing paragraph adds nothing. In a multiline one, even an empty last
// paragraph still yields one carriage return.
TEST(EditTextState, ClosingParagraphsEndLinesInMultilineFieldsOnly) {
  struct Case {
    const char* html;
    bool multiline;
    const char* text;
  } cases[] = {
      {"<p>a</p>b", false, "ab"},
      {"<p>a</p>b", true, "a\rb"},
      {"<p align='left'></p>", false, ""},
      {"<p align='left'></p>", true, "\r"},  // the last paragraph keeps its end too
  };
  for (const auto& c : cases) {
    EditTextState s = htmlField();
    s.settings.multiline = c.multiline;
    s.setHtmlText(c.html);
    EXPECT_EQ(s.textUtf8(), c.text) << c.html << " multiline " << c.multiline;
  }
}

// The outer colour 0x123456 stays whenever the inner one is rejected: no leading hash, a leading
// space, or no hex digit after the hash. Otherwise, spaces after the hash are skipped, digits stop
// at the first non-hex character, and only the last six count: "#2345678" gives 0x345678.
TEST(EditTextState, HtmlColoursNeedAHashAndKeepTheLastSixDigits) {
  struct Case {
    const char* color;
    std::uint32_t expected;
  } cases[] = {
      {"#234567", 0x234567}, {"202020", 0x123456},    {"#2345678", 0x345678}, {"# 234567", 0x234567},
      {"#2 34567", 0x2},     {"#23g45", 0x23},        {"#g", 0x123456},       {" #234567", 0x123456},
      {"#ABC", 0xABC},       {"#123456789abcdef123456789abcdef", 0xABCDEF},
  };
  for (const auto& c : cases) {
    EditTextState s = htmlField();
    s.setHtmlText(std::string("<font color='#123456'><font color='") + c.color + "'>x</font></font>");
    EXPECT_EQ(s.formatOf(0, 1).color, c.expected) << c.color;
  }
}

// Bold covers only characters 0 and 1, so over all four it differs and comes back unset, while the
// font is the same everywhere and is still reported.
TEST(EditTextState, FormatOfAMixedRangeLeavesTheMixedFieldsUnset) {
  EditTextState s = EditTextState::created(100, 20);
  s.setText("abcd");
  CharFormat bold;
  bold.bold = true;
  s.setFormat(0, 2, bold);
  EXPECT_EQ(s.formatOf(0, 2).bold, true);
  EXPECT_FALSE(s.formatOf(0, 4).bold.has_value());
  EXPECT_EQ(s.formatOf(0, 4).font, "Times New Roman");
}

// "x" fails the restrict and is dropped. After "abc" the three-character limit is reached, so the
// rest and the newline go in a single-line field. The caret ends after the last inserted
// character.
TEST(EditTextState, TypingHonoursRestrictMaxCharsAndMultiline) {
  EditTextState s = EditTextState::created(100, 20);
  s.settings.input = true;
  s.settings.restrict = "a-c";
  s.settings.maxChars = 3;
  s.typeText("abxcba\n");
  EXPECT_EQ(s.textUtf8(), "abc");
  EXPECT_EQ(s.selectionBegin, 3);
}

// "A" and "C" become lower case because only a to c is allowed. "x" becomes "X", the only case
// allowed. "D" fits neither case and is dropped.
TEST(EditTextState, TypedLetterTakesTheCaseRestrictAllows) {
  EditTextState s = EditTextState::created(100, 20);
  s.settings.input = true;
  s.settings.restrict = "a-cX";
  s.typeText("AbCxD");
  EXPECT_EQ(s.textUtf8(), "abcX");
}

// A caret excludes what follows it, a backslash makes the next character literal, and an empty
// pattern allows nothing, whereas no pattern at all allows everything.
TEST(EditTextState, RestrictPatterns) {
  struct Case {
    const char* pattern;
    char16_t c;
    bool allowed;
  } cases[] = {
      {"a-z", u'q', true}, {"a-z", u'Q', false}, {"^0-9", u'5', false}, {"^0-9", u'x', true},
      {"a-z^q", u'q', false}, {"\\-", u'-', true}, {"", u'a', false},
      // Dashes: a trailing one is ignored, a leading one starts at the lowest character,
      // one after a range starts a new range there, a backwards range holds its start.
      {"a-", u'a', true}, {"a-", u'-', false}, {"-b", u'A', true}, {"-b", u'c', false}, {"-", u'-', false},
      {"--", u' ', false}, {"a-b-A", u'0', true}, {"a-b-A", u'c', false}, {"b-a", u'b', true},
      {"b-a", u'a', false}, {"\\\\-\\^", u']', true}, {"a\\", u'a', true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(restrictAllows(std::string(c.pattern), c.c), c.allowed) << c.pattern << " " << char(c.c);
  EXPECT_TRUE(restrictAllows(std::nullopt, u'x'));
}

// Both "\r\n" and "\n" become a single "\r". replaceText replaces the half-open range, so (1, 2)
// swaps just that "\r" for "XY".
TEST(EditTextState, SetTextStoresLineEndsAsCarriageReturns) {
  EditTextState s = EditTextState::created(100, 20);
  s.setText("a\r\nb\nc");
  EXPECT_EQ(s.textUtf8(), "a\rb\rc");
  s.replaceText(1, 2, "XY");
  EXPECT_EQ(s.textUtf8(), "aXYb\rc");
  s.replaceText(50, 60, "!");  // past the end: appends
  EXPECT_EQ(s.textUtf8(), "aXYb\rc!");
}

}  // namespace
}  // namespace plavex::engine
