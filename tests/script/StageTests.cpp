// Scripts addressing the stage through the host: timeline control, properties,
// target paths, SetTarget, getURL and fscommand.
#include <map>
#include <memory>
#include <span>

#include <gtest/gtest.h>

#include "ScriptTestSupport.h"

using namespace plavex::script;
using namespace plavex::script::testing;

namespace {

using Lines = std::vector<std::string>;

// An in-memory clip tree. Only _x and _name can be written, frames are 0-based inside, and the
// single label "end" names the last frame. Public fields let tests set the loading state and
// inspect the results.
class FakeClip : public StageObject {
 public:
  FakeClip(std::string name, FakeClip* parent, int frames) : name_(std::move(name)), parent_(parent), frames_(frames) {}
  FakeClip* add(const std::string& name, int frames) {
    children_.push_back(std::make_unique<FakeClip>(name, this, frames));
    return children_.back().get();
  }
  std::string name() const override { return name_; }
  StageObject* parent() override { return parent_; }
  // Children are searched in order and the first name match wins; the caller decides whether case
  // matters.
  StageObject* child(std::string_view name, bool caseSensitive) override {
    for (auto& c : children_)
      if (namesEqual(c->name_, name, caseSensitive)) return c.get();
    return nullptr;
  }
  Value property(StageProperty p) override {
    switch (p) {
      case StageProperty::X: return x;
      // Scripts see 1-based frames, so the stored index 3 reads as 4.
      case StageProperty::CurrentFrame: return frame + 1;
      case StageProperty::TotalFrames: return frames_;
      case StageProperty::FramesLoaded: return loaded;
      case StageProperty::Name: return name_;
      default: return Value();
    }
  }
  void setProperty(StageProperty p, const Value& v) override {
    if (p == StageProperty::X && v.isNumber()) x = v.number();
    if (p == StageProperty::Name && v.isString()) name_ = v.string();
  }
  // Out-of-range frames stop at the nearest end. frames_ must be at least 1 for the clamp range to
  // be valid.
  void gotoFrame(int f) override { frame = std::clamp(f, 0, frames_ - 1); }
  bool gotoLabel(std::string_view label) override {
    if (label != "end") return false;
    gotoFrame(frames_ - 1);
    return true;
  }
  void setPlaying(bool p) override { playing = p; }
  int currentFrame() const override { return frame; }
  int framesLoaded() const override { return loaded; }
  int totalFrames() const override { return frames_; }
  // Removal only sets a flag, and the clip stays in its parent's list, so child() can still return
  // it.
  void removeSelf() override { gone = true; }
  bool removed() const override { return gone; }
  int frameOfLabel(std::string_view label) override { return label == "end" ? frames_ - 1 : -1; }
  // At most one script per frame. The span views bytes owned by `scripts` and stays valid until
  // that entry is replaced.
  std::vector<std::span<const std::uint8_t>> frameScripts(int f) override {
    auto it = scripts.find(f);
    if (it == scripts.end()) return {};
    return {std::span<const std::uint8_t>(it->second)};
  }

  std::map<int, std::vector<std::uint8_t>> scripts;  // by 0-based frame
  bool gone = false;
  double x = 0;
  int frame = 0;
  // 10 matches the root's 10 frames, so every frame counts as loaded unless a test lowers it.
  int loaded = 10;
  bool playing = true;

 private:
  std::string name_;
  FakeClip* parent_;
  int frames_;
  std::vector<std::unique_ptr<FakeClip>> children_;
};

class FakeHost : public MovieHost {
 public:
  StageObject* root() override { return &rootClip; }
  void trace(const std::string& line) override { lines.push_back(line); }
  void openUrl(const std::string& url, const std::string&) override { urls.push_back(url); }
  // Command and argument are joined with "|", so an empty argument still shows, as in "quit|".
  void fscommand(const std::string& c, const std::string& a) override { commands.push_back(c + "|" + a); }

  // The root has an empty name, so its paths start at "_level0".
  FakeClip rootClip{"", nullptr, 10};
  Lines lines, urls, commands;
};

struct Stage : ::testing::Test {
  void SetUp() override {
    // The tree is root, then menu with 5 frames, then button with 3 frames, rebuilt for every
    // test.
    menu = host.rootClip.add("menu", 5);
    button = menu->add("button", 3);
  }
  RunResult run(const Asm& code, StageObject* target = nullptr, int version = 7) {
    // One VM is reused across the runs of a test, so variables persist between runs. It is rebuilt
    // only when a different SWF version is asked for.
    if (!vm || vm->version() != version) vm = std::make_unique<Vm>(version, &host);
    auto bytes = code.bytes();
    return vm->run(bytes, vm->scriptObject(target ? target : &host.rootClip));
  }
  FakeHost host;
  FakeClip* menu = nullptr;
  FakeClip* button = nullptr;
  std::unique_ptr<Vm> vm;
};

TEST_F(Stage, TimelineActionsGoToTheTarget) {
  Asm code;
  // The gotoFrame operand is a little-endian 16-bit frame index, so {3, 0} goes to index 3.
  code.op(0x07).action(0x81, {3, 0});  // stop; gotoFrame(3)
  run(code);
  EXPECT_FALSE(host.rootClip.playing);
  EXPECT_EQ(host.rootClip.frame, 3);
  Asm play;
  play.push({"end"}).action(0x9F, {1});  // gotoAndPlay("end")
  run(play);
  // "end" resolves to the last of the root's 10 frames, which is index 9.
  EXPECT_EQ(host.rootClip.frame, 9);
  EXPECT_TRUE(host.rootClip.playing);
}

TEST_F(Stage, PathsWithSlashesAndDots) {
  Asm code;
  code.push({"/menu/button:_name"}).getVar().trace();
  code.push({"_root.menu.button"}).getVar().op(0x45).trace();
  code.push({"menu"}).getVar().push({"button"}).getMember().push({"_parent"}).getMember().op(0x45).trace();
  code.push({"/menu/button"}).getVar().push({"_target"}).getMember().trace();
  code.push({"menu/button"}).getVar().trace();
  code.push({"menu"}).getVar().op(0x44).trace();
  EXPECT_TRUE(run(code).ok());
  EXPECT_EQ(host.lines, (Lines{"button", "_level0.menu.button", "_level0.menu", "/menu/button", "_level0.menu.button", "movieclip"}));
}

TEST_F(Stage, ClipsAddAsObjects) {
  // valueOf gives the clip itself: with a number that is NaN, with text the target path.
  Asm code;
  code.push({"_root"}).getVar().push({1}).add2().trace();
  code.push({"_root"}).getVar().push({"x"}).add2().trace();
  code.push({0}).op(0x43).push({1}).add2().trace();
  run(code);
  EXPECT_EQ(host.lines, (Lines{"NaN", "_level0x", "NaN"}));
}

TEST_F(Stage, PropertiesByNumberAndName) {
  Asm code;
  code.push({"menu", 0, 25}).op(0x23);                       // setProperty("menu", _x, 25)
  code.push({"menu", 0}).op(0x22).trace();                   // getProperty("menu", _x)
  // The member name matches the property regardless of case, so only setProperty's 25 is traced
  // before 40 is written.
  code.push({"menu"}).getVar().push({"_X", 40}).setMember();  // case-insensitive
  code.push({"menu"}).getVar().push({"_totalframes"}).getMember().trace();
  EXPECT_TRUE(run(code).ok());
  EXPECT_EQ(host.lines, (Lines{"25", "5"}));
  EXPECT_EQ(menu->x, 40);
}

TEST_F(Stage, SetTargetRedirectsTimelineActions) {
  Asm code;
  code.action(0x8B, {'m', 'e', 'n', 'u', '/', 'b', 'u', 't', 't', 'o', 'n', 0}).op(0x07);
  // An empty SetTarget name returns to the clip the script started on.
  code.action(0x8B, {0}).action(0x81, {2, 0}).op(0x06);  // gotoAndPlay on the root
  run(code);
  EXPECT_FALSE(button->playing);
  EXPECT_TRUE(host.rootClip.playing);
  EXPECT_EQ(host.rootClip.frame, 2);
}

TEST_F(Stage, MovieClipMethodsAndVariablesOnClips) {
  Asm code;
  code.push({2, 1, "menu"}).getVar().push({"gotoAndStop"}).callMethod().pop();
  code.push({"menu"}).getVar().push({"score", 7}).setMember();
  code.push({"menu.score"}).getVar().trace();
  code.push({"menu"}).getVar().trace();
  EXPECT_TRUE(run(code).ok());
  // gotoAndStop takes a 1-based frame, so 2 lands on index 1.
  EXPECT_EQ(menu->frame, 1);
  EXPECT_FALSE(menu->playing);
  EXPECT_EQ(host.lines, (Lines{"7", "_level0.menu"}));
}

TEST_F(Stage, ThisAndVariablesBelongToTheClip) {
  Asm code;
  code.push({"v", "on button"}).setVar().push({"this"}).getVar().op(0x45).trace();
  run(code, button);
  Asm read;
  // The reused VM keeps the button's variable: the path finds it, while a plain read on the root
  // does not.
  read.push({"/menu/button:v"}).getVar().trace().traceVar("v");
  run(read);
  EXPECT_EQ(host.lines, (Lines{"_level0.menu.button", "on button", "undefined"}));
}

TEST_F(Stage, WaitForFrameSkipsWhileLoading) {
  host.rootClip.loaded = 2;
  Asm code;
  // WaitForFrame takes a 16-bit frame and a skip count. Frame 5 is beyond the 2 loaded frames, so
  // the two actions that push and trace "loaded" are skipped.
  code.action(0x8A, {5, 0, 2}).push({"loaded"}).trace().push({"next"}).trace();
  run(code);
  EXPECT_EQ(host.lines, (Lines{"next"}));
}

TEST_F(Stage, WaitForFrame2ReadsWholeNumbersAsFramesAndTheRestAsLabels) {
  struct Case {
    PushItem frame;
    int loaded;  // of the root's 10 frames
    bool arrived;
  };
  const Case cases[] = {
      {5, 10, true},
      {16001, 10, true},            // a complete timeline counts frames past its end...
      {16002, 10, false},           // ...up to a limit
      {16002.5, 10, true},          // a fraction names a label, and a missing label ends the wait
      {"abc", 10, true},
      {2147483648.0, 10, false},    // wraps to the lowest integer, whose frame before wraps to the highest
      {2147483649.0, 10, true},
      {2, 2, true},
      {3, 2, false},
      {"end", 2, false},            // a label of a frame still loading
      {"missing", 2, true},
  };
  for (const Case& c : cases) {
    host.lines.clear();
    host.rootClip.loaded = c.loaded;
    Asm code;
    // WaitForFrame2 takes its frame from the stack and skips 2 actions, which are exactly the push
    // and trace of "arrived".
    code.push({c.frame}).action(0x8D, {2}).push({"arrived"}).trace();
    run(code);
    EXPECT_EQ(host.lines, c.arrived ? Lines{"arrived"} : Lines{}) << "case " << (&c - cases);
  }
}

TEST_F(Stage, GetUrlOpensWebAddressesOnly) {
  Asm code;
  code.push({"http://example.com/", "_blank"}).action(0x9A, {0});
  code.push({"javascript:alert(1)", ""}).action(0x9A, {0});
  code.push({"FSCommand:quit", ""}).action(0x9A, {0});
  code.push({"file:///etc/passwd", ""}).action(0x9A, {0});
  code.push({"true", "fullscreen", 2, "fscommand"}).callFunction().pop();
  run(code);
  EXPECT_EQ(host.urls, (Lines{"http://example.com/"}));
  // Only the http address is opened. The FSCommand: prefix goes to fscommand with an empty
  // argument, the other schemes are dropped, and the fscommand call passes its two arguments.
  EXPECT_EQ(host.commands, (Lines{"quit|", "fullscreen|true"}));
}

TEST_F(Stage, ForgottenClipsAreSafeToTouch) {
  Asm keep;
  keep.push({"_global"}).getVar().push({"b", "menu"}).getVar().push({"button"}).getMember().setMember();
  run(keep);
  // The stored reference outlives the clip, so reading _x gives undefined and calling play must
  // not fail the run.
  vm->forgetStageObject(button);
  Asm use;
  use.push({"_global"}).getVar().push({"b"}).getMember().push({"_x"}).getMember().trace();
  use.push({0, "_global"}).getVar().push({"b"}).getMember().push({"play"}).callMethod().pop();
  EXPECT_TRUE(run(use).ok());
  EXPECT_EQ(host.lines, (Lines{"undefined"}));
}

TEST_F(Stage, TellTargetNamesAnObjectByItsString) {
  // tellTarget ({toString: function () { return "menu"; }}) stop();
  Asm toString;
  toString.push({"menu"}).ret();
  Asm code;
  code.push({"toString"}).defineFunction("", {}, toString).push({1}).op(0x43);
  // The object's toString result "menu" becomes the target, so stop reaches menu and the root
  // keeps playing.
  code.op(0x20).op(0x07).action(0x8B, {0});
  run(code);
  EXPECT_FALSE(menu->playing);
  EXPECT_TRUE(host.rootClip.playing);
}

// {method: function () { trace("var.method"); return result; }} stored in var.
void defineTracingObject(Asm& code, const std::string& var, const std::string& method, PushItem result) {
  Asm body;
  // The trace shows when the conversion happens, and the returned value is what the conversion
  // yields.
  body.push({var + "." + method}).trace().push({result}).ret();
  code.push({var, method}).defineFunction("", {}, body).push({1}).op(0x43).setVar();
}

TEST_F(Stage, ClipActionsReadObjectsAsPathsAndValues) {
  // The SWF 4 clip actions take a plain object as the path its toString gives, and convert an
  // object value the way the property reads it, after the target.
  Asm code;
  defineTracingObject(code, "where", "toString", "menu");
  defineTracingObject(code, "which", "valueOf", 0);
  defineTracingObject(code, "value", "valueOf", 25);
  defineTracingObject(code, "label", "toString", "end");
  code.push({"where"}).getVar().push({"which"}).getVar().push({"value"}).getVar().op(0x23);  // setProperty
  code.push({"where"}).getVar().push({0}).op(0x22).trace();                                  // getProperty
  code.push({"label"}).getVar().action(0x9F, {0});                                           // gotoAndStop
  code.push({"where"}).getVar().op(0x25);                                                    // removeMovieClip
  EXPECT_TRUE(run(code).ok());
  // setProperty converts the property index first, then the target, then the value. getProperty
  // converts only its target, and the goto label and removeMovieClip each convert once.
  EXPECT_EQ(host.lines, (Lines{"which.valueOf", "where.toString", "value.valueOf", "where.toString", "25",
                               "label.toString", "where.toString"}));
  EXPECT_EQ(menu->x, 25);
  EXPECT_EQ(host.rootClip.frame, 9);
  EXPECT_TRUE(menu->gone);
}

TEST_F(Stage, PathsStartAtTheRootWhileTheTargetIsMissing) {
  Asm code;
  code.action(0x8B, {'n', 'o', 'n', 'e', 0});
  // The target "none" does not exist, so both lookups start at the root even though the script
  // runs on button.
  code.push({"menu", 13}).op(0x22).trace();           // getProperty("menu", _name)
  code.push({"menu/button:_name"}).getVar().trace();
  code.action(0x8B, {0});
  run(code, button);
  EXPECT_EQ(host.lines, (Lines{"menu", "button"}));
}

TEST_F(Stage, VariablesOfTheTimelineWinOverTheSpecialNames) {
  // _root = "fake"; trace(_root); a function with _root preloaded still gets the root.
  Asm body;
  body.push({Reg{1}}).op(0x45).trace();
  Asm code;
  code.push({"_root", "fake"}).setVar().traceVar("_root");
  code.push({"_global", "fake"}).setVar().traceVar("_global");
  // The timeline variables named _root and _global only shadow the names. Register 1, filled when
  // the function starts, still holds the real root.
  code.defineFunction2("f", 2, 0x02 | 0x08 | 0x20 | 0x40, {}, body).push({0, "f"}).callFunction().pop();
  run(code, menu);
  EXPECT_EQ(host.lines, (Lines{"fake", "fake", "_level0"}));
}

TEST_F(Stage, CallRunsAFrameOfTheTargetWithAWrappingNumber) {
  Asm menuFrame3, rootFrame3;
  menuFrame3.push({"frame 3 of menu"}).trace();
  rootFrame3.push({"frame 3 of root"}).trace();
  menu->scripts[2] = menuFrame3.bytes();
  host.rootClip.scripts[2] = rootFrame3.bytes();
  Asm code;
  // 4294967299 is 2^32 + 3, which wraps to frame 3, the 1-based name of index 2, so menu's script
  // runs.
  code.push({4294967299.0}).action(0x9E, {});
  code.action(0x8B, {'n', 'o', 'n', 'e', 0}).push({"3"}).action(0x9E, {}).action(0x8B, {0});  // the root answers
  run(code, menu);
  EXPECT_EQ(host.lines, (Lines{"frame 3 of menu", "frame 3 of root"}));
}

TEST_F(Stage, ScriptOfARemovedClipStops) {
  // The actions after the removal still run and the next call ends the script, in every
  // SWF version.
  Asm code;
  code.push({"/menu/button"}).op(0x25).push({"after removal"}).trace();
  code.push({0, "nothing"}).callFunction().pop().push({"after the call"}).trace();
  for (int version : {5, 7}) {
    host.lines.clear();
    // The run sets the flag, so it is reset for each version. A new VM is made because the version
    // changes.
    button->gone = false;
    run(code, button, version);
    EXPECT_EQ(host.lines, (Lines{"after removal"})) << "SWF " << version;
  }
}

TEST_F(Stage, DotsAfterASlashArePartOfTheName) {
  struct Case {
    const char* path;
    const char* expected;
  };
  const Case cases[] = {
      {"menu/button._name", "button"},     // the variable after the last dot
      {"menu.button/_name", "undefined"},  // "button/_name" is no variable of menu
      {"/menu.button:_name", "undefined"}, // after a slash "menu.button" is one name
      {"menu.button:_name", "button"},
  };
  for (const auto& c : cases) {
    host.lines.clear();
    Asm code;
    code.push({c.path}).getVar().trace();
    run(code);
    EXPECT_EQ(host.lines, (Lines{c.expected})) << c.path;
  }
}

TEST_F(Stage, VariablesOfARemovedClipReadFromTheRoot) {
  Asm setup;
  setup.push({"v", "root"}).setVar();
  run(setup);
  Asm code;
  code.push({"v", "menu"}).setVar();
  // Once menu is removed, the read no longer finds menu's "v" and falls back to the root's value
  // set by the earlier run.
  code.push({"/menu"}).op(0x25).traceVar("v");
  run(code, menu);
  EXPECT_EQ(host.lines, (Lines{"root"}));
}

}  // namespace
