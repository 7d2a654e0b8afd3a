// Text fields as scripts measure them with an embedded font: textWidth/textHeight,
// autoSize moving the anchored edge, the extent of a rotated field, clicks placing the
// caret and following asfunction links, watchers of the text property, copies of a field,
// the style sheet property and the mouse wheel.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "Assembler.h"
#include "engine/core/Button.h"
#include "engine/core/EditTextState.h"
#include "engine/core/Movie.h"
#include "engine/core/Player.h"
#include "engine/script/player/PlayerScripts.h"
#include "engine/script/player/ScriptInput.h"
#include "tests/engine/Fixtures.h"
#include "tests/script/PlayerSession.h"

using namespace plavex;
using namespace plavex::engine;
using namespace plavex::engine::test;
using plavex::script::testing::Asm;
using Lines = std::vector<std::string>;

namespace {

// "Test": DefineFont3 with "a" half an em wide; ascent 0.8 em, descent 0.2 em.
Tag testFont() {
  swf::DefineFont2 font;
  font.version = 3;
  font.id = 9;
  font.name = "Test";
  swf::FontLayout layout;
  layout.ascent = 16384;
  layout.descent = 4096;
  font.codes = {u'a', u' '};
  font.glyphs.resize(2);
  layout.advances = {10240, 5120};
  layout.bounds.resize(2);
  font.layout = layout;
  return Tag{font};
}

// A field "t" at (50, 10), 100 x 30 px, in "Test" at 20 px, with `text`.
Asm makeField(const std::string& text) {
  Asm a;
  a.push({30, 100, 10, 50, 1, "t", 6, "_root"}).getVar().push({"createTextField"}).callMethod().pop();
  a.push({"t"}).getVar().push({"embedFonts", true}).setMember();
  a.push({"fmt", 0, "TextFormat"}).op(0x40).setVar();  // new TextFormat()
  a.push({"fmt"}).getVar().push({"font", "Test"}).setMember();
  a.push({"fmt"}).getVar().push({"size", 20}).setMember();
  a.push({"fmt"}).getVar().push({1, "t"}).getVar().push({"setNewTextFormat"}).callMethod().pop();
  a.push({"t"}).getVar().push({"text", text}).setMember();
  return a;
}

Asm traceField(const char* property) { return Asm().push({"t"}).getVar().push({property}).getMember().trace(); }

using Session = PlayerSession;

TEST(TextFieldScripts, MeasuresAndAutoSizesWithTheEmbeddedFont) {
  struct Case {
    const char* mode;
    Lines expected;  // textWidth, textHeight, _x, _width, _height
  } cases[] = {
      {"none", {"40", "20", "50", "100", "30"}},
      {"left", {"40", "20", "50", "44", "24"}},
      {"center", {"40", "20", "78", "44", "24"}},
      {"right", {"40", "20", "106", "44", "24"}},
  };
  for (const auto& c : cases) {
    Asm script = makeField("aaaa");
    script.push({"t"}).getVar().push({"autoSize", c.mode}).setMember();
    for (const char* p : {"textWidth", "textHeight", "_x", "_width", "_height"}) script.raw(traceField(p).bytes());
    Session s(makeMovie(400, 200, {testFont(), doAction(script), kShow}));
    EXPECT_EQ(s.lines, c.expected) << c.mode;
  }
}

TEST(TextFieldScripts, ARotatedFieldReportsTheExtentOfItsTurnedBounds) {
  Asm script = makeField("a");
  script.push({"t"}).getVar().push({"_rotation", 20}).setMember();
  script.raw(traceField("_width").bytes()).raw(traceField("_height").bytes());
  Session s(makeMovie(400, 200, {testFont(), doAction(script), kShow}));
  // 100 x 30 turned by 20 degrees, each corner on whole twips.
  EXPECT_EQ(s.lines, (Lines{"104.2", "62.4"}));
}

TEST(TextFieldScripts, SettingTheSizeOfAScaledFieldSetsItsBoundsNotTheShownExtent) {
  Asm script = makeField("a");
  script.push({"t"}).getVar().push({"_xscale", 200}).setMember();
  script.push({"t"}).getVar().push({"_width", 20}).setMember();
  script.push({"t"}).getVar().push({"_yscale", 50}).setMember();
  script.push({"t"}).getVar().push({"_height", 20}).setMember();
  for (const char* p : {"_width", "_height", "_xscale", "_yscale"}) script.raw(traceField(p).bytes());
  Session s(makeMovie(400, 200, {testFont(), doAction(script), kShow}));
  EXPECT_EQ(s.lines, (Lines{"40", "10", "200", "50"}));
}

TEST(TextFieldScripts, AClickPutsTheCaretAtTheNearestCharacterEdge) {
  Asm script = makeField("aaaa");
  script.push({"t"}).getVar().push({"type", "input"}).setMember();
  Session s(makeMovie(400, 200, {testFont(), doAction(script), kShow}));
  // The text starts 2 px inside the field at x 50; "a" is 10 px wide: 78 px is in the third "a"'s right half.
  s.player->mouseMove(78 * 20, 20 * 20);
  s.player->mouseDown(78 * 20, 20 * 20);
  s.player->mouseUp(78 * 20, 20 * 20);
  auto& vm = s.scripts->vm();
  script::Value selection = vm.getMember(script::Value(vm.global()), "Selection");
  script::Value caret = vm.callValue(vm.getMember(selection, "getCaretIndex"), selection, {});
  EXPECT_EQ(vm.toString(caret), "3");
}

TEST(TextFieldScripts, DraggingThePointerSelectsFromWhereThePressWas) {
  struct Case {
    int fromX, toX;  // stage pixels; the text starts at x 52 and each "a" is 10 px wide
    const char* begin;
    const char* end;
  } cases[] = {
      {68, 88, "2", "4"},   // forwards
      {88, 58, "1", "4"},   // backwards: the selection still runs from the lower index
      {68, 10, "0", "2"},   // past the field's left edge: to the start of the line
  };
  for (const Case& c : cases) {
    Asm script = makeField("aaaa");
    Session s(makeMovie(400, 200, {testFont(), doAction(script), kShow}));
    s.player->mouseMove(c.fromX * 20, 20 * 20);
    s.player->mouseDown(c.fromX * 20, 20 * 20);
    s.player->mouseMove(c.toX * 20, 20 * 20);
    s.player->mouseUp(c.toX * 20, 20 * 20);
    s.player->mouseMove(c.fromX * 20, 20 * 20);  // moving after the release changes nothing
    auto& vm = s.scripts->vm();
    script::Value selection = vm.getMember(script::Value(vm.global()), "Selection");
    EXPECT_EQ(vm.toString(vm.callValue(vm.getMember(selection, "getBeginIndex"), selection, {})), c.begin) << c.fromX;
    EXPECT_EQ(vm.toString(vm.callValue(vm.getMember(selection, "getEndIndex"), selection, {})), c.end) << c.fromX;
  }
}

TEST(TextFieldScripts, AClickOnAnAsfunctionLinkCallsTheFunctionWithItsArgument) {
  Asm script = makeField("");
  script.defineFunction("hello", {"arg"}, Asm().push({"arg"}).getVar().trace());
  script.push({"t"}).getVar().push({"html", true}).setMember();
  script.push({"t"}).getVar().push({"selectable", false}).setMember();
  script.push({"t"}).getVar().push({"htmlText", "aa<a href='asfunction:hello,there'>aa</a>"}).setMember();
  Session s(makeMovie(400, 200, {testFont(), doAction(script), kShow}));
  s.player->mouseMove(60 * 20, 20 * 20);  // on the second "a": no link
  s.player->mouseDown(60 * 20, 20 * 20);
  s.player->mouseUp(60 * 20, 20 * 20);
  s.player->mouseMove(75 * 20, 20 * 20);  // on the third: the link
  s.player->mouseDown(75 * 20, 20 * 20);
  s.player->mouseUp(75 * 20, 20 * 20);
  EXPECT_EQ(s.lines, (Lines{"there"}));
}

TEST(TextFieldScripts, AWatcherOfTheTextHearsNoOldValueFromTheGetter) {
  Asm watcher = Asm().push({"old"}).getVar().trace().push({"new"}).getVar().ret();
  Asm script = makeField("before");
  script.defineFunction("w", {"name", "old", "new"}, watcher);
  script.push({"w"}).getVar().push({"text", 2, "t"}).getVar().push({"watch"}).callMethod().pop();
  script.push({"t"}).getVar().push({"text", "after"}).setMember();
  script.raw(traceField("text").bytes());
  Session s(makeMovie(400, 200, {testFont(), doAction(script), kShow}));
  EXPECT_EQ(s.lines, (Lines{"undefined", "after"}));
}

Asm setField(const char* name, const char* property, const script::testing::PushItem& value) {
  return Asm().push({name}).getVar().push({property, value}).setMember();
}

TEST(TextFieldScripts, ACopyOfAFieldKeepsItsPlacementButStartsAfresh) {
  Asm script = makeField("aaaa");
  script.raw(setField("t", "_rotation", 30).bytes()).raw(setField("t", "_alpha", 50).bytes());
  script.raw(setField("t", "_visible", false).bytes()).raw(setField("t", "type", "input").bytes());
  script.raw(setField("t", "border", true).bytes());
  script.push({"t"}).getVar().push({"filters", 0, "flash"}).getVar().push({"filters"}).getMember();
  script.push({"BlurFilter"}).op(0x53).push({1}).op(0x42).setMember();  // [new flash.filters.BlurFilter()]
  script.push({"t", "c", 16384 + 7}).op(0x24);  // CloneSprite
  for (const char* p : {"_x", "_y", "_rotation", "_alpha", "_visible", "type", "border", "text", "_width", "_height"})
    script.push({"c"}).getVar().push({p}).getMember().trace();
  script.push({"c"}).getVar().push({"filters"}).getMember().push({"length"}).getMember().trace();
  script.push({"t"}).getVar().push({"filters"}).getMember().push({"length"}).getMember().trace();
  Session s(makeMovie(400, 200, {testFont(), doAction(script), kShow}));
  EXPECT_EQ(s.lines, (Lines{"50", "10", "30", "50", "true", "input", "false", "", "0", "0", "0", "1"}));
}

TEST(TextFieldScripts, AutoSizingMovesTheBoxInsideTheFieldSoACopyStartsWhereTheFieldWasMade) {
  // "aaaa" is 40 px wide: a right-sized field is 44 px wide and ends where the 100 px field did
  // (x 150); given 200 px it sizes again from its new right edge (x 50 + 56 + 200). Moving it
  // moves the placement, which a copy takes without the box's shift.
  Asm script = makeField("aaaa");
  script.raw(setField("t", "autoSize", "right").bytes());
  script.raw(traceField("_x").bytes());
  script.raw(setField("t", "_width", 200).bytes());
  script.raw(traceField("_x").bytes()).raw(traceField("_width").bytes());
  script.raw(setField("t", "_x", 300).bytes()).raw(traceField("_x").bytes());
  script.push({"t", "c", 16384 + 7}).op(0x24);
  script.push({"c"}).getVar().push({"_x"}).getMember().trace();
  Session s(makeMovie(400, 200, {testFont(), doAction(script), kShow}));
  EXPECT_EQ(s.lines, (Lines{"106", "262", "44", "300", "88"}));
}

TEST(TextFieldScripts, LineBreaksInHtmlBreakOnlyAMultilineField) {
  for (bool multiline : {false, true}) {
    Asm script = makeField("");
    script.raw(setField("t", "multiline", multiline).bytes()).raw(setField("t", "html", true).bytes());
    script.raw(setField("t", "htmlText", "a<br>a").bytes());
    script.raw(traceField("text").bytes());
    Session s(makeMovie(400, 200, {testFont(), doAction(script), kShow}));
    EXPECT_EQ(s.lines, (Lines{multiline ? "a\ra" : "aa"})) << multiline;
  }
}

TEST(TextFieldScripts, EmbeddedTextInAFontTheMovieLacksTakesNoRoom) {
  Asm script = makeField("aaaa");
  script.push({"fmt"}).getVar().push({"font", "Absent"}).setMember();
  script.push({"fmt"}).getVar().push({1, "t"}).getVar().push({"setTextFormat"}).callMethod().pop();
  script.raw(traceField("textWidth").bytes()).raw(traceField("textHeight").bytes());
  Session s(makeMovie(400, 200, {testFont(), doAction(script), kShow}));
  EXPECT_EQ(s.lines, (Lines{"0", "0"}));
}

TEST(TextFieldScripts, TheStyleSheetPropertyKeepsObjectsOtherThanDisplayObjects) {
  struct Case {
    Asm value;  // pushes the value to set
    const char* expected;  // typeof what reads back
  } cases[] = {
      {Asm().push({0, "Object"}).op(0x40), "object"},
      {Asm().push({"css"}), "undefined"},
      {Asm().push({4}), "undefined"},
      {Asm().push({"_root"}).getVar(), "undefined"},
  };
  for (const Case& c : cases) {
    Asm script = makeField("");
    script.push({"t"}).getVar().push({"styleSheet"}).raw(c.value.bytes()).setMember();
    script.push({"t"}).getVar().push({"styleSheet"}).getMember().op(0x44).trace();  // typeof
    Session s(makeMovie(400, 200, {testFont(), doAction(script), kShow}));
    EXPECT_EQ(s.lines, (Lines{c.expected})) << c.expected;
  }
}

TEST(TextFieldScripts, TheWheelScrollsTheFieldUnderThePointerALinePerStep) {
  // Five lines of 20 px in a 30 px field: one shows at a time, down to the fifth.
  Asm script = makeField("a\ra\ra\ra\ra");
  script.raw(setField("t", "multiline", true).bytes());
  Session s(makeMovie(400, 200, {testFont(), doAction(script), kShow}));
  auto& vm = s.scripts->vm();
  auto scroll = [&] {
    script::Value field = vm.getMember(script::Value(vm.scriptObject(s.scripts->root())), "t");
    return vm.toString(vm.getMember(field, "scroll"));
  };
  s.player->mouseMove(300 * 20, 100 * 20);  // away from the field: nothing scrolls
  s.scripts->input().mouseWheel(-1);
  EXPECT_EQ(scroll(), "1");
  s.player->mouseMove(60 * 20, 20 * 20);
  s.scripts->input().mouseWheel(-1);
  EXPECT_EQ(scroll(), "2");
  s.scripts->input().mouseWheel(-9);
  EXPECT_EQ(scroll(), "5");
  s.scripts->input().mouseWheel(2);
  EXPECT_EQ(scroll(), "3");
}

}  // namespace

namespace {

// Traces each of `fields` of new TextFormat("_sans", size).getTextExtent(text[, wrap]).
Asm traceExtent(const std::string& text, int size, std::optional<int> wrap, std::initializer_list<const char*> fields) {
  Asm a;
  if (wrap) a.push({*wrap});
  a.push({text});
  a.push({wrap ? 2 : 1});
  a.push({size, "_sans", 2, "TextFormat"}).op(0x40);
  a.push({"getTextExtent"}).callMethod();
  a.push({"e"}).op(0x4D).setVar();  // Swap: e = the extent
  for (const char* f : fields) a.push({"e"}).getVar().push({f}).getMember().trace();
  return a;
}

TEST(TextFieldScripts, DeviceTextAdvancesByWholePixels) {
  // Ten narrow letters of the sans-serif face are ten times one, whatever fraction of a
  // pixel the face gives one.
  for (int size : {7, 12, 19}) {
    Asm script = traceExtent("i", size, std::nullopt, {"width"});
    script.raw(traceExtent("iiiiiiiiii", size, std::nullopt, {"width"}).bytes());
    Session s(makeMovie(400, 200, {doAction(script), kShow}));
    ASSERT_EQ(s.lines.size(), 2u);
    EXPECT_EQ(std::stoi(s.lines[1]), 10 * std::stoi(s.lines[0])) << size;
  }
}

TEST(TextFieldScripts, TheTextExtentWithAWidthIsThatOfTheWrappedLines) {
  // Three words that each fill most of a 60 px field: three lines, none wider than the field.
  Asm script = traceExtent("mmmmm", 12, std::nullopt, {"width", "height"});
  script.raw(traceExtent("mmmmm mmmmm mmmmm", 12, 60, {"width", "height", "textFieldWidth"}).bytes());
  script.push({"e"}).getVar().push({"__proto__"}).getMember().op(0x44).trace();  // typeof: a bare object
  Session s(makeMovie(400, 200, {doAction(script), kShow}));
  ASSERT_EQ(s.lines.size(), 6u);
  EXPECT_GE(std::stoi(s.lines[2]), std::stoi(s.lines[0]));
  EXPECT_LE(std::stoi(s.lines[2]), 60);
  EXPECT_EQ(std::stoi(s.lines[3]), 3 * std::stoi(s.lines[1]));
  EXPECT_EQ(s.lines[4], "60");
  EXPECT_EQ(s.lines[5], "undefined");
}

}  // namespace

namespace {

TEST(TextFieldScripts, AFieldInsideAButtonIsBoundToAVariableOfTheClipHoldingTheButton) {
  swf::DefineEditText field;
  field.id = 2;
  field.bounds = {0, 2000, 0, 400};
  field.readOnly = true;
  field.variableName = "label";
  field.initialText = "before";
  const swf::DefineButton button = plainButton(3, 2);
  Asm script = Asm().push({"label", "after"}).setVar();
  Session s(makeMovie(400, 200, {Tag{field}, Tag{button}, Tag{place(1, 3)}, doAction(script), kShow}));
  s.player->tick();
  DisplayObject* held = s.player->root().displayList().at(1);
  ASSERT_TRUE(held && held->button);
  DisplayObject* shown = held->button->children.at(1);
  ASSERT_TRUE(shown && shown->editText);
  EXPECT_EQ(shown->editText->textUtf8(), "after");
}

}  // namespace

namespace {

TEST(TextFieldScripts, LetterSpacingThatWouldLeaveACharacterNoAdvanceIsDropped) {
  // "a" advances 10 px at 20 px.
  struct Case {
    int spacing;
    const char* width;
  } cases[] = {{3, "26"}, {-4, "12"}, {-10, "20"}, {-12, "20"}};
  for (const Case& c : cases) {
    Asm script = makeField("aa");
    script.push({"fmt"}).getVar().push({"letterSpacing", c.spacing}).setMember();
    script.push({"fmt"}).getVar().push({1, "t"}).getVar().push({"setTextFormat"}).callMethod().pop();
    script.raw(traceField("textWidth").bytes());
    Session s(makeMovie(400, 200, {testFont(), doAction(script), kShow}));
    EXPECT_EQ(s.lines, (Lines{c.width})) << c.spacing;
  }
}

}  // namespace
