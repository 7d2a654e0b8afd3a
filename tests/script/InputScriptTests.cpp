// User input as scripts see it: button events from the pointer, keys reaching the focused
// object, key-press conditions and Tab order. Movies come from the SWF writer.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "Assembler.h"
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

// A script that traces the fixed `text`.
Asm traced(const std::string& text) { return Asm().push({text}).trace(); }

struct Session : PlayerSession {
  // Hit testing uses shape bounds. These tests treat a pointer at 100,100 as on the 400-twip
  // square and 1000,1000 as off it.
  explicit Session(const swf::Movie& source) : PlayerSession(source, {.hitTester = onShapeBounds}) {}
  void key(int code, int ascii = 0) {
    // Sends down and up with the same code and character, as one full key press.
    scripts->input().keyDown(code, ascii);
    scripts->input().keyUp(code, ascii);
  }
  std::string focusName() {
    script::StageObject* f = scripts->input().focus();
    // With no focused object, the name reads "null", matching what Selection.getFocus traces.
    return f ? f->name() : "null";
  }
};

// Button condition bits as DefineButton2 stores them; key presses sit in bits 9-15.
enum Cond : std::uint16_t {
  kRollOver = 0x1, kRollOut = 0x2, kPress = 0x4, kRelease = 0x8, kDragOut = 0x10, kDragOver = 0x20,
  kReleaseOutside = 0x40
};
// Shifts the key number into bits 9-15, for example 13 << 9 = 6656. Only numbers up to 127 fit;
// higher bits are cut off by the cast.
std::uint16_t keyCond(int buttonKey) { return static_cast<std::uint16_t>(buttonKey << 9); }

// A button showing shape 1 (a 0..400 twips square), tracing a text for each condition.
swf::DefineButton button(std::uint16_t id, std::vector<std::pair<std::uint16_t, std::string>> conditions) {
  swf::DefineButton b = plainButton(id, 1);
  // Each condition runs a script that traces its own text, so the traced order shows which
  // conditions fired.
  for (auto& [bits, text] : conditions) b.condActions.push_back(swf::ButtonCondAction{bits, traced(text).bytes()});
  return b;
}

swf::PlaceObject namedAt(std::uint16_t depth, std::uint16_t id, const std::string& name, std::int32_t tx) {
  // The name lets scripts reach the placed instance as a variable. `tx` moves it sideways, so
  // several buttons can sit side by side.
  swf::PlaceObject p = place(depth, id, tx, 0);
  p.name = name;
  return p;
}

// `target.method = function () { trace(text) }`
Asm tracingMethod(const std::string& target, const std::string& method, const std::string& text) {
  // Stores a new function on `target` under `method`.
  return Asm().push({target}).getVar().push({method}).defineFunction("", {}, traced(text)).setMember();
}

// Character 1: a 400 by 400 twip red square, used as the hit area of every button.
Tag shape() { return Tag{rectShape(1, 0, 0, 400, 400, solid(255, 0, 0))}; }

// ---- the pointer ------------------------------------------------------------------

TEST(InputScripts, PointerEventsRunTheirOwnButtonConditions) {
  const std::vector<std::pair<std::uint16_t, std::string>> all = {
      {kRollOver, "rollOver"}, {kRollOut, "rollOut"},   {kPress, "press"},
      {kRelease, "release"},   {kDragOut, "dragOut"},   {kDragOver, "dragOver"},
      {kReleaseOutside, "releaseOutside"}};
  // Each of the seven conditions traces its own name. The trace list therefore shows each event
  // fires only its own condition.
  Session s(makeMovie(100, 100, {shape(), Tag{button(2, all)}, Tag{place(1, 2)}, kShow}));
  s.player->mouseMove(100, 100);
  s.player->mouseDown(100, 100);
  s.player->mouseMove(1000, 1000);
  s.player->mouseMove(100, 100);
  s.player->mouseMove(1000, 1000);
  s.player->mouseUp(1000, 1000);
  s.player->mouseMove(100, 100);
  s.player->mouseDown(100, 100);
  s.player->mouseUp(100, 100);
  s.player->mouseMove(1000, 1000);
  EXPECT_EQ(s.lines, (Lines{"rollOver", "press", "dragOut", "dragOver", "dragOut", "releaseOutside", "rollOver",
                            "press", "release", "rollOut"}));
}

TEST(InputScripts, ADisabledButtonIsNotPickedUpButKeepsAHoverItHad) {
  // Frames 2-5 turn "b" off, on, off and on again under a pointer that does not move, except
  // while it is off the second time: then it leaves and comes back.
  auto enable = [](bool on) { return doAction(Asm().push({"b"}).getVar().push({"enabled", on}).setMember()); };
  Session s(makeMovie(100, 100, {shape(), Tag{button(2, {{kRollOver, "rollOver"}, {kRollOut, "rollOut"}})},
                                 Tag{namedAt(1, 2, "b", 0)}, kShow, enable(false), kShow, enable(true), kShow,
                                 enable(false), kShow, enable(true), doAction(Asm().op(0x07)), kShow}));
  s.player->mouseMove(100, 100);
  // Two ticks turn b off and on again while the pointer rests on it. Only the roll-over from
  // before is traced.
  s.tick(2);
  EXPECT_EQ(s.lines, (Lines{"rollOver"})) << "turning the hovered button off and on again says nothing";
  s.lines.clear();
  s.tick();
  // Leaving and returning while b is off is not noticed. The roll-over arrives only with the tick
  // that turns b on.
  s.player->mouseMove(1000, 1000);
  s.player->mouseMove(100, 100);
  EXPECT_TRUE(s.lines.empty());
  s.tick();
  EXPECT_EQ(s.lines, (Lines{"rollOver"})) << "the button the pointer came onto while off is picked up once on";
}

TEST(InputScripts, AButtonTheTimelinePlacesAgainKeepsThePointersState) {
  // Frame 2 removes the button and goes back to frame 1, which places a new one at the same
  // depth: the pointer's hover and press carry over to it without new roll-overs.
  Session s(makeMovie(100, 100, {shape(),
                                 Tag{button(2, {{kRollOver, "rollOver"}, {kRollOut, "rollOut"}, {kRelease, "release"},
                                                {kDragOut, "dragOut"}, {kDragOver, "dragOver"}})},
                                 Tag{place(1, 2)}, kShow, Tag{swf::RemoveObject{2, 0, 1}},
                                 doAction(Asm().action(0x81, {0, 0}).op(0x06)), kShow}));
  s.player->mouseMove(100, 100);
  // Three ticks between pointer events let the timeline remove and re-place the button. The
  // expected list shows no extra roll-over or roll-out from those re-placements.
  s.tick(3);
  s.player->mouseDown(100, 100);
  s.tick(3);
  s.player->mouseMove(1000, 1000);
  s.tick(3);
  s.player->mouseMove(100, 100);
  s.tick(3);
  s.player->mouseUp(100, 100);
  s.tick(3);
  s.player->mouseMove(1000, 1000);
  EXPECT_EQ(s.lines, (Lines{"rollOver", "dragOut", "dragOver", "release", "rollOut"}));
}

TEST(InputScripts, ButtonConditionsRunBeforeEventMethodsAndDisabledButtonsHearNothing) {
  Asm script = tracingMethod("b", "onPress", "onPress").raw(tracingMethod("b", "onRelease", "onRelease").bytes());
  Session s(makeMovie(100, 100, {shape(), Tag{button(2, {{kPress, "press"}, {kRelease, "release"}})},
                                 Tag{namedAt(1, 2, "b", 0)}, doAction(script), kShow}));
  s.player->mouseMove(100, 100);
  s.player->mouseDown(100, 100);
  s.player->mouseUp(100, 100);
  // For each event, the button's condition action traces before the onPress or onRelease method.
  EXPECT_EQ(s.lines, (Lines{"press", "onPress", "release", "onRelease"}));

  s.lines.clear();
  s.player->mouseDown(100, 100);
  auto& vm = s.scripts->vm();
  // Disables b through the VM directly, between mouseDown and mouseUp.
  vm.setMember(vm.getMember(script::Value(vm.scriptObject(s.scripts->root())), "b"), "enabled", script::Value(false));
  s.player->mouseUp(100, 100);
  EXPECT_EQ(s.lines, (Lines{"press", "onPress"})) << "a button disabled while pressed hears no release";
}

TEST(InputScripts, TabReachingTheButtonUnderThePointerRollsItOutAndOverAgain) {
  Session s(makeMovie(100, 100, {shape(), Tag{button(2, {{kRollOver, "rollOver"}, {kRollOut, "rollOut"}})},
                                 Tag{namedAt(1, 2, "b", 0)}, kShow}));
  s.player->mouseMove(100, 100);
  s.key(9);  // Tab
  // The pointer's hover gives the first rollOver. Tab reaching the same button then rolls it out
  // and over again.
  EXPECT_EQ(s.lines, (Lines{"rollOver", "rollOut", "rollOver"}));
  // Tab staying on it changes nothing more.
  s.lines.clear();
  s.key(9);
  EXPECT_EQ(s.lines, Lines{});
}

TEST(InputScripts, LosingTheWindowFocusRollsOutWhatTabReachedAndDropsTheFocus) {
  Asm script = tracingMethod("b", "onKillFocus", "onKillFocus");
  Session s(makeMovie(100, 100, {shape(), Tag{button(2, {{kRollOver, "rollOver"}, {kRollOut, "rollOut"}})},
                                 Tag{namedAt(1, 2, "b", 0)}, doAction(script), kShow}));
  s.key(9);  // Tab
  EXPECT_EQ(s.focusName(), "b");
  s.lines.clear();
  // Losing the window focus traces rollOut before onKillFocus and leaves no focused object.
  s.scripts->input().windowFocusLost();
  EXPECT_EQ(s.lines, (Lines{"rollOut", "onKillFocus"}));
  EXPECT_EQ(s.focusName(), "null");
}

TEST(InputScripts, TabOutlinesTheFocusedClipUnlessItsFocusRectIsOff) {
  struct Case {
    // nullopt leaves the property unset.
    std::optional<bool> root, clip;  // _focusrect and b._focusrect as set before Tab
    bool outlined;
  } cases[] = {
      {std::nullopt, std::nullopt, true},
      {std::nullopt, false, false},
      {false, std::nullopt, false},  // the clip follows the root
      {false, true, true},           // its own setting wins
  };
  for (const Case& c : cases) {
    Asm script;
    if (c.root) script.push({"_focusrect", *c.root}).setVar();
    // Sets the property through the path "b._focusrect" as a variable name.
    if (c.clip) script.push({"b._focusrect", *c.clip}).setVar();
    Session s(makeMovie(100, 100, {shape(), Tag{button(2, {})}, Tag{namedAt(1, 2, "b", 0)}, doAction(script), kShow}));
    s.key(9);  // Tab
    // The message shows the two settings, with true standing for unset.
    EXPECT_EQ(s.player->focusHighlight() != nullptr, c.outlined) << c.root.value_or(true) << c.clip.value_or(true);
    if (c.outlined) {
      auto box = s.player->focusHighlightBounds();
      ASSERT_TRUE(box.has_value());
      // The outline's width is the button's 400-twip square.
      EXPECT_EQ(box->xMax - box->xMin, 400);  // the button's square, in twips
    }
  }
}

TEST(InputScripts, AClickOrAScriptMovingTheFocusPutsTheFocusRectangleAway) {
  Session s(makeMovie(100, 100, {shape(), Tag{button(2, {})}, Tag{namedAt(1, 2, "b", 0)}, kShow}));
  s.key(9);
  ASSERT_NE(s.player->focusHighlight(), nullptr);
  // A mouse-button press through the input hides the outline that Tab showed.
  s.scripts->input().mouseButton(1, true, 0, 0);
  EXPECT_EQ(s.player->focusHighlight(), nullptr);
  s.key(9);
  ASSERT_NE(s.player->focusHighlight(), nullptr);
  s.scripts->input().windowFocusLost();
  EXPECT_EQ(s.player->focusHighlight(), nullptr);
}

// ---- keys -------------------------------------------------------------------------

// Two buttons; the first is focused by a script and traces its key methods, a Key
// listener traces too.
Asm keyScript() {
  // b1 traces both key methods, while the Key listener traces only onKeyDown.
  Asm a = tracingMethod("b1", "onKeyDown", "b1.onKeyDown").raw(tracingMethod("b1", "onKeyUp", "b1.onKeyUp").bytes());
  a.push({"listener", 0, "Object"}).op(0x40).op(0x3C);  // var listener = new Object()
  a.raw(tracingMethod("listener", "onKeyDown", "Key.onKeyDown").bytes());
  a.push({"listener"}).getVar().push({1, "Key"}).getVar().push({"addListener"}).callMethod().pop();
  // Selection.setFocus(b1); the result is popped. Focus is thus given by script, not by Tab.
  a.push({"b1"}).getVar().push({1, "Selection"}).getVar().push({"setFocus"}).callMethod().pop();
  return a;
}

TEST(InputScripts, TheFocusedButtonHearsKeysFirstAndEnterOrSpacePressesIt) {
  Session s(makeMovie(100, 100, {shape(), Tag{button(2, {{kPress, "press"}, {kRelease, "release"}})},
                                 Tag{namedAt(1, 2, "b1", 0)}, Tag{namedAt(2, 2, "b2", 1000)},
                                 doAction(keyScript()), kShow}));
  s.key(13, 13);
  // Enter reaches b1's onKeyDown, then the Key listener, then presses and releases b1 through its
  // conditions, and ends with onKeyUp.
  EXPECT_EQ(s.lines, (Lines{"b1.onKeyDown", "Key.onKeyDown", "press", "release", "b1.onKeyUp"}));
  s.lines.clear();
  s.key(65, 97);
  // An ordinary key (65, character 97) reaches the same methods but does not press the button.
  EXPECT_EQ(s.lines, (Lines{"b1.onKeyDown", "Key.onKeyDown", "b1.onKeyUp"}));
  // Once the pointer moves, the focused button no longer takes keys.
  s.lines.clear();
  // After the pointer moves, Space reaches only the Key listener: no b1 methods and no press.
  s.player->mouseMove(3000, 3000);
  s.key(32, 32);
  EXPECT_EQ(s.lines, (Lines{"Key.onKeyDown"}));
}

TEST(InputScripts, AKeyPressConditionTakesTheKeyFromTabAndTheFocusedButton) {
  // The second button listens for Tab (18) and for Enter (13) as buttons number keys.
  Session s(makeMovie(100, 100, {shape(), Tag{button(2, {{kPress, "press"}})},
                                 Tag{button(3, {{keyCond(18), "keyPress tab"}, {keyCond(13), "keyPress enter"}})},
                                 Tag{namedAt(1, 2, "b1", 0)}, Tag{namedAt(2, 3, "b2", 1000)},
                                 doAction(keyScript()), kShow}));
  // Tab is taken by b2's keyPress condition, so the focus stays on b1.
  s.key(9, 9);
  EXPECT_EQ(s.focusName(), "b1") << "Tab did not move the focus";
  s.key(13, 13);
  // Enter runs b2's "keyPress enter" in place of b1's press and release.
  EXPECT_EQ(s.lines, (Lines{"b1.onKeyDown", "Key.onKeyDown", "keyPress tab", "b1.onKeyUp", "b1.onKeyDown",
                            "Key.onKeyDown", "keyPress enter", "b1.onKeyUp"}));
}

// ---- focus -------------------------------------------------------------------------

// `trace(Selection.<method>(args...))`, the arguments given last to first.
Asm traceSelection(const std::string& method, std::vector<script::testing::PushItem> args) {
  Asm a;
  // Pushes arguments last to first, so the first one ends up nearest the count.
  for (auto it = args.rbegin(); it != args.rend(); ++it) a.push({*it});
  a.push({static_cast<int>(args.size()), "Selection"}).getVar().push({method}).callMethod().trace();
  return a;
}

TEST(InputScripts, AClipTakesTheFocusWhenEnabledForItAndLosesItWhenHidden) {
  // Sprite id 2 with a single empty frame.
  swf::DefineSprite clip{2, 1, {kShow}};
  Asm script = traceSelection("setFocus", {"mc"});
  script.push({"mc"}).getVar().push({"focusEnabled", true}).setMember();
  script.raw(traceSelection("setFocus", {"mc"}).bytes()).raw(traceSelection("getFocus", {}).bytes());
  script.push({"mc"}).getVar().push({"_visible", false}).setMember();
  script.raw(traceSelection("getFocus", {}).bytes());
  Session s(makeMovie(100, 100, {Tag{clip}, Tag{namedAt(1, 2, "mc", 0)}, doAction(script), kShow}));
  // setFocus on the clip fails before focusEnabled is set and succeeds after. Hiding the clip
  // drops the focus to null.
  EXPECT_EQ(s.lines, (Lines{"false", "true", "_level0.mc", "null"}));
}

TEST(InputScripts, KeyPressConditionsHearTheTypedCharacterAndTakeItFromTheField) {
  // An input field made by the script has the focus; a button listens for "a" (97).
  Asm script;
  // _root.createTextField("t", 1, 0, 0, 100, 20), with the arguments pushed last first.
  script.push({20, 100, 0, 0, 1, "t", 6, "_root"}).getVar().push({"createTextField"}).callMethod().pop();
  script.push({"t"}).getVar().push({"type", "input"}).setMember();
  script.push({"t"}).getVar().push({1, "Selection"}).getVar().push({"setFocus"}).callMethod().pop();
  Session s(makeMovie(100, 100, {shape(), Tag{button(2, {{keyCond(97), "keyPress a"}})}, Tag{namedAt(1, 2, "b", 0)},
                                 doAction(script), kShow}));
  auto type = [&](int code, char32_t typed) {
    // Only characters below 0x80 go along as the key's character code.
    s.scripts->input().keyDown(code, typed < 0x80 ? static_cast<int>(typed) : 0);
    s.scripts->input().textInput(typed);
    s.scripts->input().keyUp(code, 0);
  };
  type(65, U'a');
  type(66, U'b');
  type(65, U'\u00e4');  // "a" after a dead key types another character
  // Only the first "a" matches the condition, because keyPress conditions test the typed
  // character. The "ä" typed with the same key code does not match.
  EXPECT_EQ(s.lines, (Lines{"keyPress a"}));
  auto& vm = s.scripts->vm();
  script::Value field = vm.getMember(script::Value(vm.scriptObject(s.scripts->root())), "t");
  // The "a" taken by the button never reaches the field, which holds only "b" and "ä".
  EXPECT_EQ(vm.toString(vm.getMember(field, "text")), "b\u00e4");
}

TEST(InputScripts, PastedTextIsTypedThroughRestrictAndMaxChars) {
  Asm script;
  script.push({20, 100, 0, 0, 1, "t", 6, "_root"}).getVar().push({"createTextField"}).callMethod().pop();
  script.push({"t"}).getVar().push({"type", "input"}).setMember();
  script.push({"t"}).getVar().push({"restrict", "b-c"}).setMember();
  script.push({"t"}).getVar().push({"maxChars", 3}).setMember();
  script.push({"t"}).getVar().push({1, "Selection"}).getVar().push({"setFocus"}).callMethod().pop();
  Session s(makeMovie(100, 100, {doAction(script), kShow}));
  s.scripts->input().setClipboard("abcabc");
  s.scripts->input().textControl("Paste");
  auto& vm = s.scripts->vm();
  script::Value field = vm.getMember(script::Value(vm.scriptObject(s.scripts->root())), "t");
  // Pasting "abcabc" keeps only b and c ("bcbc"), and maxChars 3 cuts that to "bcb".
  EXPECT_EQ(vm.toString(vm.getMember(field, "text")), "bcb");
}

TEST(InputScripts, ReplaceSelWritesAtTheStartUntilTheFocusSelectsTheText) {
  // Calls t.replaceSel("|"), drops the result, and traces t.text.
  Asm replaced = Asm().push({"|", 1, "t"}).getVar().push({"replaceSel"}).callMethod().pop().push({"t"}).getVar().push({"text"}).getMember().trace();
  Asm script;
  script.push({20, 100, 0, 0, 1, "t", 6, "_root"}).getVar().push({"createTextField"}).callMethod().pop();
  script.push({"t"}).getVar().push({"text", "abcd"}).setMember();
  script.raw(replaced.bytes());
  script.push({"t"}).getVar().push({1, "Selection"}).getVar().push({"setFocus"}).callMethod().pop();
  script.raw(replaced.bytes());
  Session s(makeMovie(100, 100, {doAction(script), kShow}));
  // Without focus, replaceSel inserts at the start ("|abcd"). After setFocus selects the whole
  // text, it replaces all of it ("|").
  EXPECT_EQ(s.lines, (Lines{"|abcd", "|"}));
}

TEST(InputScripts, FocusRectTurnsOnForAnyNonZeroValueNaNIncluded) {
  Asm script;
  script.push({"_focusrect", 0}).setVar().traceVar("_focusrect");
  // Reads the variable NaN and assigns the number it holds.
  script.push({"_focusrect", "NaN"}).getVar().setVar().traceVar("_focusrect");  // the number NaN
  script.push({"_focusrect", false}).setVar().traceVar("_focusrect");
  script.push({"_focusrect", "x"}).setVar().traceVar("_focusrect");
  Session s(makeMovie(100, 100, {doAction(script), kShow}));
  // 0 and false turn the rectangle off; NaN and the string "x" turn it on.
  EXPECT_EQ(s.lines, (Lines{"false", "true", "false", "true"}));
}

// ---- Tab order ---------------------------------------------------------------------

TEST(InputScripts, TabFollowsTabIndexWhenAnyObjectHasOne) {
  std::vector<Tag> tags = {shape(), Tag{button(2, {})}};
  const char* names[] = {"a", "b", "c", "d"};
  // Buttons a to d sit at depths 1 to 4 and x = 0, 500, 1000 and 1500.
  for (int i = 0; i < 4; ++i) tags.push_back(Tag{namedAt(static_cast<std::uint16_t>(i + 1), 2, names[i], i * 500)});
  // d has none and is left out; equal indices keep display order.
  Asm script;
  for (auto [name, index] : {std::pair{"a", 3}, {"b", 1}, {"c", 1}}) script.push({name}).getVar().push({"tabIndex", index}).setMember();
  tags.push_back(doAction(script));
  tags.push_back(kShow);
  Session s(makeMovie(100, 100, tags));
  Lines visited;
  for (int i = 0; i < 4; ++i) {
    s.key(9, 9);
    visited.push_back(s.focusName());
  }
  // b and c share index 1 and keep display order. a (3) follows, and the fourth Tab wraps to b. d
  // has no index and is never visited.
  EXPECT_EQ(visited, (Lines{"b", "c", "a", "b"}));
  // Shift is pressed but never released, so the next Tab moves back from b to a.
  s.scripts->input().keyDown(16, 0);  // Shift-Tab goes back
  s.key(9, 9);
  EXPECT_EQ(s.focusName(), "a");
}

TEST(InputScripts, ButtonTabIndexKeepsWholeNumbers) {
  Asm script;
  const std::vector<std::pair<script::testing::PushItem, std::string>> cases = {
      {-4, "-4"}, {1.9, "1"}, {2147483648.0, "-2147483648"}, {"x", "-2147483648"}, {script::testing::Undef{}, "undefined"}};
  Lines expected;
  for (const auto& [value, shown] : cases) {
    // Sets b.tabIndex to each value in turn and traces what reads back.
    script.push({"b"}).getVar().push({"tabIndex"}).push({value}).setMember();
    script.push({"b"}).getVar().push({"tabIndex"}).getMember().trace();
    expected.push_back(shown);
  }
  Session s(makeMovie(100, 100, {shape(), Tag{button(2, {})}, Tag{namedAt(1, 2, "b", 0)}, doAction(script), kShow}));
  EXPECT_EQ(s.lines, expected);
}

}  // namespace
