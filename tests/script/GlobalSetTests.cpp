// The global objects and classes a stand-alone player gives movies of each version, and
// the small classes that stand behind them.
#include <gtest/gtest.h>

#include "Assembler.h"
#include "engine/core/Movie.h"
#include "engine/core/Player.h"
#include "engine/script/player/PlayerScripts.h"
#include "tests/engine/Fixtures.h"

using namespace plavex;
using plavex::script::testing::Asm;
using plavex::script::testing::PushItem;
using Lines = std::vector<std::string>;

namespace {

// Plays a one-frame movie of `version` whose frame places `before` and runs `code`,
// and one frame more.
// `after`, when given, runs once the frame is done and the garbage collected.
Lines run(int version, const Asm& code, std::vector<swf::Tag> before = {}, const Asm* after = nullptr) {
  // Collects every traced line through the callback handed to PlayerScripts.
  Lines lines;
  // The script comes after the tags in `before`, so it runs in the same frame that places those
  // characters.
  before.push_back(swf::Tag{swf::DoAction{code.bytes()}});
  before.push_back(swf::Tag{swf::ShowFrame{}});
  swf::Movie source = engine::test::makeMovie(100, 100, std::move(before));
  // The version under test overrides whatever version makeMovie wrote into the header.
  source.header.version = version;
  // MovieData starts from the header alone. Tags are appended only after the player and scripts
  // exist and attach has run.
  auto movie = std::make_shared<engine::MovieData>(source.header);
  auto scripts = std::make_shared<script::PlayerScripts>(version, [&](const std::string& l) { lines.push_back(l); });
  engine::Player player(movie, scripts);
  scripts->attach(player);
  for (const auto& tag : source.tags) movie->appendTag(tag);
  // Declares the movie complete before framesArrived lets the player start.
  movie->markComplete();
  player.framesArrived();
  // afterFrame follows both the first frame and the extra tick.
  // LocalConnectionDeliversAfterTheFrame expects its delivery only after the frame's own traces.
  scripts->afterFrame();
  player.tick();
  scripts->afterFrame();
  if (after) {
    // Garbage is collected before `after` runs. This lets ClassesOutliveTheirGlobalNames check
    // that objects made by dropped classes still work after a collection.
    scripts->vm().collectGarbage();
    auto bytes = after->bytes();
    EXPECT_TRUE(scripts->vm().run(bytes).ok());
  }
  // Any problem the scripts recorded fails the test, with its text.
  EXPECT_TRUE(scripts->lastProblem().empty()) << scripts->lastProblem();
  return lines;
}

// Pushes the value at a dotted path from the global scope.
Asm& pushPath(Asm& a, const std::string& path) {
  std::size_t start = 0;
  bool first = true;
  // `<=` makes the last segment run after the final dot. For "flash.geom.Point": getVar "flash",
  // then getMember "geom" and getMember "Point". An empty path pushes "" once and looks it up as a
  // variable.
  while (start <= path.size()) {
    std::size_t dot = path.find('.', start);
    if (dot == std::string::npos) dot = path.size();
    a.push({path.substr(start, dot - start)});
    // Only the first segment is a variable lookup; every later one reads a member.
    first ? a.getVar() : a.getMember();
    first = false;
    start = dot + 1;
  }
  return a;
}

Asm typeOfPath(const std::string& path) {
  Asm a;
  // Traces one line for the value at `path`. TypesPerVersion expects type names such as "function"
  // or "undefined" from it.
  pushPath(a, path).op(0x44).trace();
  return a;
}

// The line expected for a path in SWF 6, 7 and 8 movies respectively.
struct GlobalCase {
  const char* path;
  const char* swf6;
  const char* swf7;
  const char* swf8;
};

TEST(GlobalSet, TypesPerVersion) {
  const GlobalCase cases[] = {
      {"Accessibility", "object", "object", "object"},
      {"Camera", "function", "function", "function"},
      {"Microphone", "function", "function", "function"},
      {"ContextMenu", "function", "function", "function"},
      {"ContextMenuItem", "function", "function", "function"},
      {"LocalConnection", "function", "function", "function"},
      {"PrintJob", "function", "function", "function"},
      {"TextSnapshot", "function", "function", "function"},
      {"XMLSocket", "function", "function", "function"},
      {"Color", "function", "function", "function"},
      {"Function.prototype", "object", "object", "object"},
      {"TextField.StyleSheet", "undefined", "function", "function"},
      {"flash", "undefined", "undefined", "object"},
      {"flash.external.ExternalInterface", "undefined", "undefined", "function"},
      {"flash.filters.BlurFilter", "undefined", "undefined", "function"},
      {"flash.display.BitmapData", "undefined", "undefined", "function"},
      {"flash.net.FileReferenceList", "undefined", "undefined", "function"},
      {"flash.text.TextRenderer", "undefined", "undefined", "function"},
      {"flash.geom.Point", "undefined", "undefined", "function"},
      {"CustomActions", "undefined", "undefined", "undefined"},
      {"System.security.sandboxType", "string", "string", "string"},
  };
  // Each path runs in three separate movies. When a leading name such as "flash" is undefined in
  // SWF 6 or 7, the whole path traces "undefined".
  for (const auto& c : cases) {
    EXPECT_EQ(run(6, typeOfPath(c.path)), Lines{c.swf6}) << c.path << " in SWF 6";
    EXPECT_EQ(run(7, typeOfPath(c.path)), Lines{c.swf7}) << c.path << " in SWF 7";
    EXPECT_EQ(run(8, typeOfPath(c.path)), Lines{c.swf8}) << c.path << " in SWF 8";
  }
}

TEST(GlobalSet, ClipsReachTheGlobalObject) {
  Asm a;
  // Compares _root._global with the variable _global. The test expects true in both SWF 6 and SWF
  // 8.
  a.push({"_root"}).getVar().push({"_global"}).getMember().push({"_global"}).getVar().op(0x66).trace();
  EXPECT_EQ(run(6, a), Lines{"true"});
  EXPECT_EQ(run(8, a), Lines{"true"});
}

// new PrintJob(): methods hidden from SWF 6, page sizes that read 0 and ignore writes.
TEST(GlobalSet, PrintJobPerVersion) {
  Asm a;
  // var p = new PrintJob() with zero arguments.
  a.push({"p", 0, "PrintJob"}).op(0x40).op(0x3C);
  a.push({"p"}).getVar().op(0x44).trace();
  a.push({"p"}).getVar().push({"start"}).getMember().op(0x44).trace();
  // Writes the string "x" to paperWidth. The next trace shows it still reads 0.
  a.push({"p"}).getVar().push({"paperWidth", "x"}).setMember();
  a.push({"p"}).getVar().push({"paperWidth"}).getMember().trace();
  // The plain object's string form differs by version: "[type Object]" in SWF 6, "[object Object]"
  // in SWF 7.
  a.push({"p"}).getVar().trace();
  EXPECT_EQ(run(6, a), (Lines{"object", "undefined", "0", "[type Object]"}));
  EXPECT_EQ(run(7, a), (Lines{"object", "function", "0", "[object Object]"}));
}

// A send reaches the connection of that name after the frame, with its arguments.
TEST(GlobalSet, LocalConnectionDeliversAfterTheFrame) {
  Asm a;
  // r is the receiving connection; r.got traces "got", x, a space and y.k.
  a.push({"r", 0, "LocalConnection"}).op(0x40).op(0x3C);
  a.push({"r"}).getVar().push({"got"});
  a.defineFunction("", {"x", "y"}, Asm().push({"got "}).push({"x"}).getVar().op(0x47).push({" "}).op(0x47)
                                          .push({"y"}).getVar().push({"k"}).getMember().op(0x47).trace());
  a.setMember();
  // connect("Conn") succeeds and traces true. The second connect, with "conn", traces false,
  // because the name is already taken regardless of case.
  a.push({"Conn", 1, "r"}).getVar().push({"connect"}).callMethod().trace();
  a.push({"conn", 1, "r"}).getVar().push({"connect"}).callMethod().trace();  // names ignore case
  a.push({"s", 0, "LocalConnection"}).op(0x40).op(0x3C);
  // Arguments are pushed last first, so this is s.send("CONN", "got", 7, {k: "v"}). It traces true
  // at once, while "got 7 v" appears only after "sent" and "localhost".
  a.push({"k", "v", 1}).op(0x43).push({7, "got", "CONN", 4, "s"}).getVar().push({"send"}).callMethod().trace();
  // A send to a name nobody connected still traces true.
  a.push({"m", "nobody", 2, "s"}).getVar().push({"send"}).callMethod().trace();
  a.push({"sent"}).trace();
  a.push({0, "s"}).getVar().push({"domain"}).callMethod().trace();
  EXPECT_EQ(run(8, a), (Lines{"true", "false", "true", "true", "sent", "localhost", "got 7 v"}));
}

// An XML document arrives as a document, a function as a plain object.
TEST(GlobalSet, LocalConnectionCarriesXmlAndFunctions) {
  Asm a;
  a.push({"r", 0, "LocalConnection"}).op(0x40).op(0x3C);
  a.push({"r"}).getVar().push({"got"});
  // The receiver traces x.firstChild.nodeName and the type of f.
  a.defineFunction("", {"x", "f"}, Asm().push({"x"}).getVar().push({"firstChild"}).getMember()
                                          .push({"nodeName"}).getMember().trace()
                                          .push({"f"}).getVar().op(0x44).trace());
  a.setMember();
  // Connects r as "_c"; the boolean result is popped.
  a.push({"_c", 1, "r"}).getVar().push({"connect"}).callMethod().pop();
  a.push({"s", 0, "LocalConnection"}).op(0x40).op(0x3C);
  // The empty function is pushed first, so it becomes the last argument: s.send("_c", "got", <XML
  // document>, <function>).
  a.defineFunction("", {}, Asm());
  a.push({"<root><a/></root>", 1, "XML"}).op(0x40);
  a.push({"got", "_c", 4, "s"}).getVar().push({"send"}).callMethod().pop();
  // The document arrives with its root element, but the function arrives with type "object".
  EXPECT_EQ(run(8, a), (Lines{"root", "object"}));
}

// setStyle keeps a shallow copy and a transformed one; parseCSS replaces whole styles.
TEST(GlobalSet, StyleSheetStylesAndTransform) {
  Asm a;
  // Makes ss from TextField.StyleSheet with no arguments.
  a.push({"ss", 0, "TextField"}).getVar().push({"StyleSheet"}).op(0x53).op(0x3C);
  a.push({"h1 { color: #FF0000; font-size: 12 }", 1, "ss"}).getVar().push({"parseCSS"}).callMethod().trace();
  // fontSize keeps the text after the colon as written, trailing space included ("12 ").
  a.push({"h1", 1, "ss"}).getVar().push({"getStyle"}).callMethod().push({"fontSize"}).getMember().trace();
  // The transformed copy in _styles holds color #FF0000 as the number 16711680 and font-size as
  // size 12.
  a.push({"ss"}).getVar().push({"_styles"}).getMember().push({"h1"}).getMember().push({"color"}).getMember().trace();
  a.push({"ss"}).getVar().push({"_styles"}).getMember().push({"h1"}).getMember().push({"size"}).getMember().trace();
  // A second parseCSS for h1 replaces the whole style, so fontSize reads undefined afterwards.
  a.push({"h1 { display: block }", 1, "ss"}).getVar().push({"parseCSS"}).callMethod().pop();
  a.push({"h1", 1, "ss"}).getVar().push({"getStyle"}).callMethod().push({"fontSize"}).getMember().trace();
  // "x" is not valid CSS, so parseCSS traces false. getStyle of an unknown name then traces null,
  // and getStyleNames lists only "h1".
  a.push({"x", 1, "ss"}).getVar().push({"parseCSS"}).callMethod().trace();
  a.push({"none", 1, "ss"}).getVar().push({"getStyle"}).callMethod().trace();
  a.push({0, "ss"}).getVar().push({"getStyleNames"}).callMethod().trace();
  EXPECT_EQ(run(8, a), (Lines{"true", "12 ", "16711680", "12", "undefined", "false", "null", "h1"}));
}

// ContextMenu: the built-in switches in menu order; copies do not share them.
TEST(GlobalSet, ContextMenuCopies) {
  Asm a;
  a.push({"m", 0, "ContextMenu"}).op(0x40).op(0x3C);
  // Sets m.builtInItems.play to false before copying, so the copy c starts with false.
  a.push({"m"}).getVar().push({"builtInItems"}).getMember().push({"play", false}).setMember();
  a.push({"c", 0, "m"}).getVar().push({"copy"}).callMethod().op(0x3C);
  // Changing m after the copy leaves c's play false, which shows the two menus do not share
  // builtInItems.
  a.push({"m"}).getVar().push({"builtInItems"}).getMember().push({"play", true}).setMember();
  a.push({"c"}).getVar().push({"builtInItems"}).getMember().push({"play"}).getMember().trace();
  // hideBuiltInItems turns the switches off, so save traces false.
  a.push({0, "m"}).getVar().push({"hideBuiltInItems"}).callMethod().pop();
  a.push({"m"}).getVar().push({"builtInItems"}).getMember().push({"save"}).getMember().trace();
  // A new ContextMenuItem("Cut") reads enabled as true and separatorBefore as false.
  a.push({"i", "Cut", 1, "ContextMenuItem"}).op(0x40).op(0x3C);
  a.push({"i"}).getVar().push({"enabled"}).getMember().trace();
  a.push({"i"}).getVar().push({"separatorBefore"}).getMember().trace();
  EXPECT_EQ(run(8, a), (Lines{"false", "false", "true", "false"}));
}

// Methods that make objects of their class still work once a script dropped the class.
TEST(GlobalSet, ClassesOutliveTheirGlobalNames) {
  Asm a;
  a.push({"m", 0, "ContextMenu"}).op(0x40).op(0x3C);
  for (const char* name : {"ContextMenu", "TextSnapshot", "LocalConnection"}) {
    // Runs an op on each class's prototype and "constructor" and pops its result. It then sets the
    // global name to null.
    a.push({name}).getVar().push({"prototype"}).getMember().push({"constructor"}).op(0x3A).pop();
    a.push({name, script::testing::NullV{}}).set("");
  }
  Asm after;
  // In `after`, copy() is called on the menu made before the class was dropped. The copy still has
  // builtInItems.save set to true.
  after.push({0, "_root"}).getVar().push({"m"}).getMember().push({"copy"}).callMethod();
  after.push({"builtInItems"}).getMember().push({"save"}).getMember().trace();
  // _root.getTextSnapshot() still returns an object whose getCount is a function.
  after.push({0, "_root"}).getVar().push({"getTextSnapshot"}).callMethod().push({"getCount"}).getMember().op(0x44).trace();
  EXPECT_EQ(run(8, a, {}, &after), (Lines{"true", "function"}));
}

// A font with the glyphs A, B, C and a static text "CAB" then "BA" in a second text.
std::vector<swf::Tag> staticTexts() {
  swf::DefineFont2 font;
  font.id = 1;
  font.name = "T";
  font.glyphs.resize(3);
  // Glyph index 0, 1, 2 stands for the code 'A', 'B', 'C'.
  font.codes = {'A', 'B', 'C'};
  auto text = [](std::uint16_t id, std::vector<std::uint32_t> glyphs) {
    swf::DefineText t;
    t.id = id;
    swf::TextRecord r;
    r.fontId = 1;
    r.textHeight = 240;
    for (auto g : glyphs) r.glyphs.push_back(swf::GlyphEntry{g, 200});
    t.records.push_back(r);
    return t;
  };
  auto place = [](std::uint16_t id, std::uint16_t depth) {
    swf::PlaceObject p;
    p.depth = depth;
    p.characterId = id;
    return p;
  };
  // Text 2 uses glyphs {2, 0, 1}, which spell "CAB", and text 3 uses {1, 0}, which spell "BA".
  // They are placed at depths 1 and 2, so the snapshot reads "CABBA".
  return {swf::Tag{font}, swf::Tag{text(2, {2, 0, 1})}, swf::Tag{text(3, {1, 0})}, swf::Tag{place(2, 1)},
          swf::Tag{place(3, 2)}};
}

TEST(GlobalSet, TextSnapshotSearchesTheStaticTexts) {
  Asm a;
  a.push({"t", 0, "_root"}).getVar().push({"getTextSnapshot"}).callMethod().op(0x3C);
  // getCount traces 5: three characters plus two.
  a.push({0, "t"}).getVar().push({"getCount"}).callMethod().trace();
  // Arguments are pushed last first, so this is findText(0, "ba", true). The case-sensitive search
  // finds nothing (-1). The next line, case-insensitive, finds "BA" at index 3 of "CABBA".
  a.push({true, "ba", 0, 3, "t"}).getVar().push({"findText"}).callMethod().trace();
  a.push({false, "ba", 0, 3, "t"}).getVar().push({"findText"}).callMethod().trace();
  // findText(2, "A", false) skips the 'A' at index 1 and finds the one at 4.
  a.push({false, "A", 2, 3, "t"}).getVar().push({"findText"}).callMethod().trace();
  a.push({"A", 0, 2, "t"}).getVar().push({"findText"}).callMethod().trace();  // needs three arguments
  // getText(1, 4) traces "ABB": characters 1 to 3 of "CABBA", so the end index is excluded.
  a.push({4, 1, 2, "t"}).getVar().push({"getText"}).callMethod().trace();
  // new TextSnapshot(_root), with one argument. Its getCount must still be a function.
  a.push({"_root"}).getVar().push({1, "TextSnapshot"}).op(0x40).push({"getCount"}).getMember();
  a.op(0x44).trace();
  EXPECT_EQ(run(8, a, staticTexts()), (Lines{"5", "-1", "3", "4", "undefined", "ABB", "function"}));
}

}  // namespace
