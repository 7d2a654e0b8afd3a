// What scripts load: movies into clips and levels (each with its own dictionary and
// root), variables, LoadVars, MovieClipLoader events; the variables' text encodings and
// the addresses loads may reach. Files come from memory through a fetcher, as they come
// from disk in swftool.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <map>
#include <memory>

#include "Assembler.h"
#include "engine/core/Loader.h"
#include "engine/core/Movie.h"
#include "engine/core/Player.h"
#include "engine/script/player/LoadAmf.h"
#include "engine/script/player/LoadForm.h"
#include "engine/script/player/PlayerScripts.h"
#include "tests/engine/Fixtures.h"
#include "tests/script/PlayerSession.h"

using namespace plavex;
using namespace plavex::engine;
using namespace plavex::engine::test;
using plavex::script::testing::Asm;
using plavex::script::testing::PushItem;
using Lines = std::vector<std::string>;

namespace {

const char* kBase = "file:///movies/main.swf";

// object.method(args...), its result dropped; `object` names a variable.
Asm callOn(const std::string& object, const std::string& method, std::vector<PushItem> args) {
  Asm a;
  // Arguments go on the stack last-first, so the first argument ends on top, under the count and
  // the object.
  for (auto it = args.rbegin(); it != args.rend(); ++it) a.push({*it});
  a.push({static_cast<int>(args.size()), object}).getVar().push({method}).callMethod().pop();
  return a;
}

// object.name = function (param) { body }
Asm handler(const std::string& object, const std::string& name, const std::string& param, const Asm& body) {
  // Defines the function in place and stores it as a member of the named variable's object.
  return Asm().push({object}).getVar().push({name}).defineFunction("", {param}, body).setMember();
}

// A sprite of one frame that traces `text`.
Tag tracingSprite(std::uint16_t id, const std::string& text) {
  swf::DefineSprite sprite;
  sprite.id = id;
  sprite.frameCount = 1;
  // The sprite's only frame is one DoAction followed by a ShowFrame.
  sprite.tags = {doAction(Asm().push({text}).trace()), kShow};
  return Tag{sprite};
}

// Serializes the movie so that it can be served as the bytes of a fetched file.
std::string bytesOf(const swf::Movie& movie) {
  QByteArray b = toBytes(movie);
  return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

// A movie with scripts whose loads are answered from `files` (by address) at once; the
// scripts' clock moves 100 ms a frame.
struct Session : PlayerSession {
  Session(const swf::Movie& source, std::map<std::string, std::string> files)
      : PlayerSession(source, {.files = std::move(files), .url = kBase, .frameClock = true}) {}
};

swf::Movie build(std::vector<Tag> tags) { return makeMovie(100, 100, std::move(tags)); }

// Calls createEmptyMovieClip(name, depth) on the current timeline.
Asm makeClip(const std::string& name, int depth) {
  return callOn("this", "createEmptyMovieClip", {name, depth});
}

// ---- movies into clips -------------------------------------------------------------

struct RootCase {
  bool lockRoot;
  const char* root;
};

class LoadedMovieRoot : public ::testing::TestWithParam<RootCase> {};

// The child defines its own character 1; the parent's character 1 is another sprite.
// The child's frame sees _root as the level, or as itself when it locks its root.
TEST_P(LoadedMovieRoot, ChildPlacesFromItsOwnDictionaryAndSeesItsRoot) {
  Asm childScript;
  // _lockroot is set before _root is traced, so the child's frame already sees itself as the root.
  if (GetParam().lockRoot) childScript.push({"this"}).getVar().push({"_lockroot", true}).setMember();
  childScript.push({"_root"}).getVar().trace().push({"this"}).getVar().trace();
  swf::Movie child = build({tracingSprite(1, "child sprite"), Tag{place(1, 1)}, doAction(childScript), kShow});
  swf::Movie parent = build({tracingSprite(1, "parent sprite"), Tag{place(1, 1)},
                             doAction(makeClip("clip", 5).raw((callOn("clip", "loadMovie", {"child.swf"})).bytes())),
                             kShow});
  // The load takes effect once the frame that asked for it is done.
  Session s(parent, {{"file:///movies/child.swf", bytesOf(child)}});
  // The parent's sprite traces in frame 1. The loaded child's own character 1 then traces "child
  // sprite", before its frame traces _root and `this`.
  EXPECT_EQ(s.lines, (Lines{"parent sprite", "child sprite", GetParam().root, "_level0.clip"}));
}

INSTANTIATE_TEST_SUITE_P(Roots, LoadedMovieRoot,
                         ::testing::Values(RootCase{false, "_level0"}, RootCase{true, "_level0.clip"}));

// _lockroot is set on the empty clip before loadMovie, and the child loaded into it still sees the
// clip as _root.
TEST(LoadMovie, RootLockedBeforeTheLoadStaysLocked) {
  swf::Movie child = build({doAction(Asm().push({"_root"}).getVar().trace()), kShow});
  Asm frame1 = makeClip("clip", 1);
  frame1.push({"clip"}).getVar().push({"_lockroot", true}).setMember();
  frame1.raw((callOn("clip", "loadMovie", {"child.swf"})).bytes());
  Session s(build({doAction(frame1), kShow, kShow}), {{"file:///movies/child.swf", bytesOf(child)}});
  s.tick();
  EXPECT_EQ(s.lines, (Lines{"_level0.clip"}));
}

// The child carries the ActionScript 3 attribute. Neither its frame action nor its sprite's action
// may trace, even after two frames.
TEST(LoadMovie, ActionScript3MovieRunsNoActions) {
  swf::Movie child = build({Tag{swf::FileAttributes{swf::attr::kActionScript3}}, tracingSprite(1, "child sprite"),
                            Tag{place(1, 1)}, doAction(Asm().push({"child frame"}).trace()), kShow});
  Asm frame1 = makeClip("clip", 1).raw((callOn("clip", "loadMovie", {"child.swf"})).bytes());
  Session s(build({doAction(frame1), kShow, kShow}), {{"file:///movies/child.swf", bytesOf(child)}});
  s.tick(2);
  EXPECT_TRUE(s.lines.empty()) << s.lines.front();
}

// The clip's "kept" member set before the load reads undefined afterwards, while `this` in the
// child still names _level0.clip.
TEST(LoadMovie, ClipForgetsItsVariablesAndKeepsItsName) {
  swf::Movie child = build({doAction(Asm().push({"this"}).getVar().trace()), kShow});
  Asm frame1 = makeClip("clip", 1);
  frame1.push({"clip"}).getVar().push({"kept", "old"}).setMember();
  frame1.raw((callOn("clip", "loadMovie", {"child.swf"})).bytes());
  Asm frame2 = Asm().push({"clip"}).getVar().push({"kept"}).getMember().trace().op(0x07);
  Session s(build({doAction(frame1), kShow, doAction(frame2), kShow}), {{"file:///movies/child.swf", bytesOf(child)}});
  s.tick();
  EXPECT_EQ(s.lines, (Lines{"_level0.clip", "undefined"}));
}

// The query of the address becomes the loaded root's variables, whichever way it is loaded;
// the loading movie's root does not get them.
TEST(LoadMovie, QueryOfTheAddressBecomesTheLoadedRootsVariables) {
  swf::Movie child = build({doAction(Asm().traceVar("a").traceVar("b").push({"_level0"}).getVar().push({"a"}).getMember().trace()),
                            kShow});
  // The "+" in the query decodes as a space, so b reads "two words".
  const std::string address = "child.swf?a=1&b=two+words";
  Asm byLoadMovie = makeClip("clip", 1).raw(callOn("clip", "loadMovie", {address}).bytes());
  Asm byLoader = makeClip("clip", 1);
  byLoader.push({"mcl", 0, "MovieClipLoader"}).op(0x40).setVar();
  byLoader.push({"clip"}).getVar().push({address, 2, "mcl"}).getVar().push({"loadClip"}).callMethod().pop();
  // The same expectations hold for loadMovie and for MovieClipLoader.loadClip. _level0.a stays
  // undefined in both.
  for (const Asm& frame1 : {byLoadMovie, byLoader}) {
    Session s(build({doAction(frame1), kShow, kShow}), {{"file:///movies/" + address, bytesOf(child)}});
    s.tick();
    EXPECT_EQ(s.lines, (Lines{"1", "two words", "undefined"}));
  }
}

// A loaded picture is a clip's movie of one frame showing it at its pixel size.
TEST(LoadMovie, PictureShowsAtItsPixelSize) {
  // A 4 by 2 red PNG is made in memory and served as pic.png.
  QImage picture(4, 2, QImage::Format_RGB32);
  picture.fill(Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(picture.save(&buffer, "PNG"));
  Asm frame1 = makeClip("clip", 1).raw(callOn("clip", "loadMovie", {"pic.png"}).bytes());
  Asm frame2;
  for (const char* property : {"_width", "_height", "_url"}) frame2.push({"clip"}).getVar().push({property}).getMember().trace();
  for (const char* method : {"getSWFVersion", "getBytesTotal"}) frame2.push({0, "clip"}).getVar().push({method}).callMethod().trace();
  Session s(build({doAction(frame1), kShow, doAction(frame2.op(0x07)), kShow}),
            {{"file:///movies/pic.png", std::string(png.constData(), static_cast<std::size_t>(png.size()))}});
  s.tick();
  // The loaded picture measures 4 by 2 and reports -1 as its SWF version. Its total bytes equal
  // the PNG's size.
  EXPECT_EQ(s.lines, (Lines{"4", "2", "file:///movies/pic.png", "-1", std::to_string(png.size())}));
}

// ---- levels ------------------------------------------------------------------------

TEST(LoadMovie, LevelHasItsOwnRootAndGoesWhenUnloaded) {
  swf::Movie child = build({doAction(Asm().push({"_root"}).getVar().trace()), kShow});
  // Action 0x9A with flag byte 0 loads child.swf into _level1.
  Asm frame1 = Asm().push({"child.swf", "_level1"}).action(0x9A, {0x00});
  // Loading the empty address into _level1 unloads it, so the typeof on the next frame traces
  // "undefined".
  Asm frame2 = Asm().push({"_level1"}).getVar().trace().push({"", "_level1"}).action(0x9A, {0x00});
  Asm frame3 = Asm().push({"_level1"}).getVar().op(0x44).trace().op(0x07);  // typeof
  Session s(build({doAction(frame1), kShow, doAction(frame2), kShow, doAction(frame3), kShow}),
            {{"file:///movies/child.swf", bytesOf(child)}});
  s.tick(2);
  EXPECT_EQ(s.lines, (Lines{"_level1", "_level1", "undefined"}));
}

// ---- variables ---------------------------------------------------------------------

TEST(LoadVariables, CodepageTextIsReadAsGbkAndDataEventFollows) {
  // "name=中文" in GBK.
  std::string gbk = "name=\xD6\xD0\xCE\xC4&n=1";
  // System.useCodepage makes the loaded bytes decode as GBK rather than UTF-8.
  Asm frame1 = Asm().push({"System"}).getVar().push({"useCodepage", true}).setMember();
  frame1.push({"this"}).getVar().push({"onData"}).defineFunction("", {}, Asm().push({"data"}).trace()).setMember();
  // Flag byte 0x80 loads variables from vars.txt into _level0 rather than a movie.
  frame1.push({"vars.txt", "_level0"}).action(0x9A, {0x80});
  // By frame 2 the variables have arrived, after onData traced "data".
  Asm frame2 = Asm().push({"name"}).getVar().trace().op(0x07);
  Session s(build({doAction(frame1), kShow, doAction(frame2), kShow}), {{"file:///movies/vars.txt", gbk}});
  s.tick();
  EXPECT_EQ(s.lines, (Lines{"data", "中文"}));
}

TEST(LoadVariables, PostSendsTheTimelinesVariables) {
  // Flag byte 0x82 sends this timeline's variables by POST. The space and the "&" in "a b&c" must
  // be escaped as %20 and %26 in the body.
  Asm frame1 = Asm().push({"who", "a b&c"}).setVar();
  frame1.push({"vars.txt", "_level0"}).action(0x9A, {0x82});
  Session s(build({doAction(frame1), kShow}), {});
  ASSERT_EQ(s.requests.size(), 1u);
  EXPECT_EQ(s.requests[0].method, "POST");
  EXPECT_NE(s.requests[0].body.find("who=a%20b%26c"), std::string::npos) << s.requests[0].body;
}

// ---- LoadVars ----------------------------------------------------------------------

struct LoadVarsCase {
  const char* address;
  Lines expected;
};

class LoadVarsLoad : public ::testing::TestWithParam<LoadVarsCase> {};

// ok.txt is served. missing.txt is not in the files, and the javascript: address is refused, so
// both report false with b undefined.
TEST_P(LoadVarsLoad, OnLoadHearsTheOutcome) {
  Asm frame1 = Asm().push({"lv", 0, "LoadVars"}).op(0x40).setVar();
  frame1.raw((handler("lv", "onLoad", "ok",
                        Asm().traceVar("ok").push({"this"}).getVar().push({"b"}).getMember().trace())).bytes());
  frame1.raw((callOn("lv", "load", {GetParam().address})).bytes());
  Session s(build({doAction(frame1), kShow, kShow}), {{"file:///movies/ok.txt", "a=1&b=two%20words"}});
  s.tick();
  EXPECT_EQ(s.lines, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Outcomes, LoadVarsLoad,
                         ::testing::Values(LoadVarsCase{"ok.txt", {"true", "two words"}},
                                           LoadVarsCase{"missing.txt", {"false", "undefined"}},
                                           LoadVarsCase{"javascript:alert(1)", {"false", "undefined"}}));

// What arrives is heard once the frame that asked for it is done, its timers included, not
// a frame later: a timer started by the handler counts from the frame that asked.
TEST(LoadVars, AnswerIsHeardAtTheEndOfTheFrameThatAsked) {
  Asm frame1 = Asm().push({"lv", 0, "LoadVars"}).op(0x40).setVar();
  frame1.raw(handler("lv", "onLoad", "ok", Asm().push({0, "getTimer"}).callFunction().trace()).bytes());
  frame1.raw(callOn("lv", "load", {"ok.txt"}).bytes());
  // setTimeout(fn, 100): the function is the first argument and 100 the second. The second load
  // starts on the timer 100 ms later.
  frame1.push({100}).defineFunction("", {}, callOn("lv", "load", {"ok.txt"})).push({2, "setTimeout"}).callFunction().pop();
  Session s(build({doAction(frame1), kShow, kShow}), {{"file:///movies/ok.txt", "a=1"}});
  // The first answer arrives by the end of the first frame, where getTimer is still 0.
  EXPECT_EQ(s.lines, (Lines{"0"}));
  s.tick();
  EXPECT_EQ(s.lines, (Lines{"0", "100"}));
}

// The counts a load keeps on its object cannot be deleted by the script hearing of it.
TEST(XmlLoad, ByteCountsOutliveAScriptsDelete) {
  // x.onData = function (t) { delete x._bytesLoaded; delete x._bytesTotal; trace(counts) };
  // x.load("ok.xml"); trace(counts)     where counts = x.getBytesLoaded() + " " + x.getBytesTotal()
  Asm counts = Asm().push({0, "x"}).getVar().push({"getBytesLoaded"}).callMethod().push({" "}).add2();
  counts.push({0, "x"}).getVar().push({"getBytesTotal"}).callMethod().add2().trace();
  Asm onData;
  // Action 0x3A deletes each count member, and its result is dropped.
  for (const char* name : {"_bytesLoaded", "_bytesTotal"}) onData.push({"x"}).getVar().push({name}).op(0x3A).pop();
  onData.raw(counts.bytes());
  Asm frame1 = Asm().push({"x", 0, "XML"}).op(0x40).setVar();
  frame1.raw(handler("x", "onData", "t", onData).bytes());
  frame1.raw(callOn("x", "load", {"ok.xml"}).bytes());
  frame1.raw(counts.bytes());
  Session s(build({doAction(frame1), kShow}), {{"file:///movies/ok.xml", "<a/>"}});
  // The first line comes from the trace right after load(). The second comes from onData, after
  // the deletes.
  EXPECT_EQ(s.lines, (Lines{"0 undefined", "4 4"}));
}

// "second" was set last, so it is listed first, and its space is escaped as %20.
TEST(LoadVars, ToStringListsTheVariablesAsForInVisitsThem) {
  Asm frame1 = Asm().push({"lv", 0, "LoadVars"}).op(0x40).setVar();
  frame1.push({"lv"}).getVar().push({"first", 1}).setMember();
  frame1.push({"lv"}).getVar().push({"second", "two words"}).setMember();
  frame1.push({0, "lv"}).getVar().push({"toString"}).callMethod().trace();
  Session s(build({doAction(frame1), kShow}), {});
  EXPECT_EQ(s.lines, (Lines{"second=two%20words&first=1"}));
}

// ---- shared objects ----------------------------------------------------------------

TEST(SharedObjectFile, MembersGoInTheOrderMadeWithXmlAsTextAndRegisteredClassesNamed) {
  // function R() {}; Object.registerClass("my.R", R);
  // _global.d = {}; d.first = 1; d.x = new XML("<a>b</a>"); d.r = new R(); d.r.v = true
  Asm script = Asm().push({"R"}).defineFunction("", {}, Asm()).setVar();
  // Calls Object.registerClass("my.R", R), with the arguments pushed last-first.
  script.push({"R"}).getVar().push({"my.R", 2, "Object"}).getVar().push({"registerClass"}).callMethod().pop();
  script.push({"_global"}).getVar().push({"d", 0}).op(0x43).setMember();
  // Stores the value built by the given actions as _global.d[name].
  auto set = [&](const char* name, Asm value) {
    script.push({"_global"}).getVar().push({"d"}).getMember().push({name}).raw(value.bytes()).setMember();
  };
  set("first", Asm().push({1}));
  set("x", Asm().push({"<a>b</a>", 1, "XML"}).op(0x40));
  set("r", Asm().push({0, "R"}).op(0x40));
  script.push({"_global"}).getVar().push({"d"}).getMember().push({"r"}).getMember().push({"v", true}).setMember();
  Session s(build({doAction(script), kShow}), {});
  script::Vm& vm = s.scripts->vm();
  // Reads d back from the VM's globals; it must still be an object.
  script::Object* data = vm.getMember(script::Value(vm.global()), "d").object();
  ASSERT_NE(data, nullptr);
  using namespace std::string_literals;
  // The expected tail of the written file is the three members in creation order.
  const std::string members = "\x00\x05" "first\x00\x3f\xf0\0\0\0\0\0\0\x00"s +
                              "\x00\x01x\x0f\0\0\0\x08<a>b</a>\x00"s +
                              "\x00\x01r\x10\x00\x04my.R\x00\x01v\x01\x01\x00\x00\x09\x00"s;
  // Writes d out under the name "t"; the members come at the end of the file.
  const std::string file = script::writeSolFile(vm, "t", data);
  ASSERT_GE(file.size(), members.size());
  EXPECT_EQ(file.substr(file.size() - members.size()), members);

  // Read back, the XML is a document again.
  script::Object* back = vm.newObject();
  // Reads the file into a fresh object. x's first child is an element named "a", so the XML came
  // back as a document.
  ASSERT_TRUE(script::readSolFile(vm, file, back));
  const script::Value root = vm.getMember(vm.getMember(script::Value(back), "x"), "firstChild");
  EXPECT_EQ(vm.toString(vm.getMember(root, "nodeName")), "a");
}

// ---- MovieClipLoader ---------------------------------------------------------------

TEST(MovieClipLoader, EventsComeInOrderAroundTheChildsFirstFrame) {
  // Each handler traces the event name and then its target clip.
  swf::Movie child = build({doAction(Asm().push({"child frame"}).trace()), kShow});
  Asm frame1 = makeClip("clip", 1);
  frame1.push({"mcl", 0, "MovieClipLoader"}).op(0x40).setVar();
  for (const char* event : {"onLoadStart", "onLoadProgress", "onLoadComplete", "onLoadInit", "onLoadError"})
    frame1.raw((handler("mcl", event, "t", Asm().push({std::string(event)}).trace().traceVar("t"))).bytes());
  // loadClip traces its own result, true, before any event.
  frame1.push({"clip"}).getVar().push({"child.swf", 2, "mcl"}).getVar().push({"loadClip"}).callMethod().trace();
  frame1.raw((makeClip("other", 2)).bytes());
  // gone.swf is in no file, so it produces onLoadError for _level0.other.
  frame1.push({"other"}).getVar().push({"gone.swf", 2, "mcl"}).getVar().push({"loadClip"}).callMethod().pop();
  Session s(build({doAction(frame1), kShow, kShow}), {{"file:///movies/child.swf", bytesOf(child)}});
  s.tick();
  // Start, progress and complete come before the error for the other clip. onLoadInit comes only
  // after the child's first frame traced.
  EXPECT_EQ(s.lines, (Lines{"true", "onLoadStart", "_level0.clip", "onLoadProgress", "_level0.clip",
                            "onLoadComplete", "_level0.clip", "onLoadError", "_level0.other", "child frame",
                            "onLoadInit", "_level0.clip"}));
}

// The clip forgets its variables when the load starts, not when the movie takes its place:
// what onLoadStart sets is still there for onLoadInit.
TEST(MovieClipLoader, VariablesSetFromLoadStartOnStayForTheNewMovie) {
  // The clip's "old" message is gone when onLoadStart runs, so the first trace is undefined.
  swf::Movie child = build({kShow});
  Asm frame1 = makeClip("clip", 1);
  frame1.push({"clip"}).getVar().push({"message", "old"}).setMember();
  frame1.push({"mcl", 0, "MovieClipLoader"}).op(0x40).setVar();
  Asm start = Asm().push({"t"}).getVar().push({"message"}).getMember().trace();
  start.push({"t"}).getVar().push({"message", "from start"}).setMember();
  frame1.raw(handler("mcl", "onLoadStart", "t", start).bytes());
  frame1.raw(handler("mcl", "onLoadInit", "t", Asm().push({"t"}).getVar().push({"message"}).getMember().trace()).bytes());
  frame1.push({"clip"}).getVar().push({"child.swf", 2, "mcl"}).getVar().push({"loadClip"}).callMethod().pop();
  Session s(build({doAction(frame1), kShow, kShow}), {{"file:///movies/child.swf", bytesOf(child)}});
  EXPECT_EQ(s.lines, (Lines{"undefined", "from start"}));
}

// A level loaded by number exists from the first event on.
TEST(MovieClipLoader, LevelIsThereForTheLoadStart) {
  swf::Movie child = build({kShow});
  Asm frame1 = Asm().push({"mcl", 0, "MovieClipLoader"}).op(0x40).setVar();
  frame1.raw(handler("mcl", "onLoadStart", "t", Asm().traceVar("t")).bytes());
  // The target is the level number 1 rather than a clip, given as the second argument of loadClip.
  frame1.push({1, "child.swf", 2, "mcl"}).getVar().push({"loadClip"}).callMethod().pop();
  Session s(build({doAction(frame1), kShow, kShow}), {{"file:///movies/child.swf", bytesOf(child)}});
  EXPECT_EQ(s.lines, (Lines{"_level1"}));
}

// ---- the pure parts ----------------------------------------------------------------

struct FormCase {
  std::string bytes;
  bool useCodepage;
  script::FormVariables expected;
};

// The rows show the rules: an empty pair between "&&" is skipped, and a name without "=" gets "".
// Malformed escapes stay as written.
TEST(LoadForm, VariablesDecodeInTheFilesEncoding) {
  const FormCase cases[] = {
      {"a=1&b=x+y%21&&c", false, {{"a", "1"}, {"b", "x y!"}, {"c", ""}}},
      {"\xEF\xBB\xBFk=\xE4\xB8\xAD", true, {{"k", "中"}}},                     // a UTF-8 mark beats the codepage
      {"k=%D6%D0", true, {{"k", "中"}}},                                       // escaped GBK bytes
      {std::string("\xFF\xFEk\0=\0-N", 8), false, {{"k", "中"}}},             // UTF-16LE with its mark
      {"bad=%zz%4", false, {{"bad", "%zz%4"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(script::decodeLoadedForm(c.bytes, c.useCodepage), c.expected) << c.bytes;
  // Everything but letters and digits is escaped, including ".", "_" and "-".
  EXPECT_EQ(script::encodeForm({{"a b", "1.5_-"}}), "a%20b=1%2E5%5F%2D");
  // With the codepage on, sent text is encoded as GBK.
  EXPECT_EQ(script::encodeSentText("中", true), "\xD6\xD0");
}

struct AddressCase {
  const char* movie;
  const char* address;
  const char* url;  // empty: refused
};

// Relative addresses follow the movie's folder, with ".." climbing a level and a leading "/"
// starting from the host. A local movie may reach the web. A web movie may not reach file:
// addresses, and javascript: and empty addresses are refused.
TEST(LoadAddress, RelativeAddressesFollowTheMovieAndTheWebStaysOnTheWeb) {
  const AddressCase cases[] = {
      {"file:///m/a/main.swf", "child.swf", "file:///m/a/child.swf"},
      {"file:///m/a/main.swf", "../b/c.txt?x=1", "file:///m/b/c.txt?x=1"},
      {"http://example.com/a/main.swf", "data.txt", "http://example.com/a/data.txt"},
      {"http://example.com/a/main.swf", "/x.swf", "http://example.com/x.swf"},
      {"file:///m/main.swf", "https://example.com/x.txt", "https://example.com/x.txt"},
      {"http://example.com/main.swf", "file:///etc/passwd", ""},
      {"https://example.com/main.swf", "file:///etc/passwd", ""},
      {"file:///m/main.swf", "javascript:alert(1)", ""},
      {"file:///m/main.swf", "", ""},
  };
  for (const auto& c : cases) {
    ResolvedAddress r = resolveLoadAddress(c.movie, c.address);
    // A refused address compares as the empty string, and its error is printed on failure.
    EXPECT_EQ(r.ok() ? r.url : std::string(), c.url) << c.movie << " + " << c.address << ": " << r.error;
  }
}

// ---- imported assets ---------------------------------------------------------------

Tag importFrom(const std::string& url, std::vector<swf::AssetEntry> names) {
  // Import tag version 2, importing the listed ids and names from url.
  swf::ImportAssets tag;
  tag.version = 2;
  tag.url = url;
  tag.assets = std::move(names);
  return Tag{tag};
}

Tag exportAs(std::vector<swf::AssetEntry> names) { return Tag{swf::ExportAssets{std::move(names)}}; }

// A sprite of one frame holding only a ShowFrame.
Tag emptySprite(std::uint16_t id) {
  swf::DefineSprite sprite;
  sprite.id = id;
  sprite.frameCount = 1;
  sprite.tags = {kShow};
  return Tag{sprite};
}

// trace(text + this)
Asm traceWithThis(const std::string& text) { return Asm().push({text, "this"}).getVar().add2().trace(); }

Asm traceWidth(const std::string& clip) { return Asm().push({clip}).getVar().push({"_width"}).getMember().trace(); }

// The parent loads sub/child.swf into a clip; the child's imports resolve against its own address.
swf::Movie parentLoadingChild() {
  // The child is loaded from sub/, so its imports of "lib.swf" resolve to sub/lib.swf.
  return build({doAction(makeClip("clip", 5).raw(callOn("clip", "loadMovie", {"sub/child.swf"}).bytes())), kShow});
}

// The library's sprite places the library's shape 1 (20 px wide); the child's own shape 1
// is 50 px wide, so a sprite reading the child's dictionary would measure 50.
TEST(ImportAssets, ImportedCharactersArePlacedAndAttachedAndDrawFromTheLibrary) {
  // The library's sprite 2 places the library's shape 1, a rectangle 400 units wide (20 px).
  swf::DefineSprite widget;
  widget.id = 2;
  widget.frameCount = 1;
  widget.tags = {Tag{place(1, 1)}, kShow};
  swf::Movie library = build({Tag{rectShape(1, 0, 0, 400, 200, solid(255, 0, 0))}, Tag{widget},
                              exportAs({{2, "widget"}, {1, "box"}}), kShow});
  // Depth 1 places imported id 9, which is the library's "widget", under the name "placed".
  swf::PlaceObject placed = place(1, 9);
  placed.name = "placed";
  Asm script = traceWidth("placed");
  script.raw(callOn("this", "attachMovie", {"widget", "attached", 5}).bytes())
      .raw(traceWidth("attached").bytes())
      .raw(traceWidth("this").bytes());
  // The child's own shape 1 is 1000 units wide (50 px), and no placement uses it. Imported "box"
  // as id 8 sits at x 2000 units, so the child spans 100 + 20 = 120 px.
  swf::Movie child = build({Tag{rectShape(1, 0, 0, 1000, 1000, solid(0, 0, 255))},
                            importFrom("lib.swf", {{9, "widget"}, {8, "box"}}), Tag{placed},
                            Tag{place(2, 8, 2000, 0)}, doAction(script), kShow});
  Session s(parentLoadingChild(), {{"file:///movies/sub/child.swf", bytesOf(child)},
                                   {"file:///movies/sub/lib.swf", bytesOf(library)}});
  // The imported box at x 100 px widens the child to 120 px.
  EXPECT_EQ(s.lines, (Lines{"20", "20", "120"}));
}

class LibraryInitActions : public ::testing::TestWithParam<bool> {};

// Every init action of the library runs once, imported sprite or not, after the child's
// own and on the child's root; also when the import follows the child's last ShowFrame.
TEST_P(LibraryInitActions, RunOnTheImportingRootAfterItsOwn) {
  // The library has init actions for sprites 1 and 2, but exports only sprite 2.
  swf::Movie library = build({emptySprite(1), emptySprite(2), exportAs({{2, "asset"}}),
                              Tag{swf::DoInitAction{1, traceWithThis("lib 1 ").bytes()}},
                              Tag{swf::DoInitAction{2, traceWithThis("lib 2 ").bytes()}}, kShow});
  const bool importAfterLastFrame = GetParam();
  // The child has its own init action on its sprite 1. The import goes before or after the final
  // ShowFrame, depending on the parameter.
  std::vector<Tag> childTags{emptySprite(1), Tag{swf::DoInitAction{1, traceWithThis("child ").bytes()}}};
  if (importAfterLastFrame) childTags.push_back(kShow);
  childTags.push_back(importFrom("lib.swf", {{3, "asset"}}));
  if (!importAfterLastFrame) childTags.push_back(kShow);
  swf::Movie child = build(childTags);
  Session s(parentLoadingChild(), {{"file:///movies/sub/child.swf", bytesOf(child)},
                                   {"file:///movies/sub/lib.swf", bytesOf(library)}});
  s.tick(2);
  // The child's init action traces first, then both of the library's, with `this` as the loading
  // clip in all three.
  EXPECT_EQ(s.lines, (Lines{"child _level0.clip", "lib 1 _level0.clip", "lib 2 _level0.clip"}));
}

INSTANTIATE_TEST_SUITE_P(ImportPlaces, LibraryInitActions, ::testing::Bool());

class UnusableLibrary : public ::testing::TestWithParam<std::optional<std::string>> {};

// Without its library the child plays on: its placements of imported ids are skipped and
// attachMovie of an imported name makes nothing.
TEST_P(UnusableLibrary, LeavesTheImportsEmptyAndTheMoviePlaying) {
  Asm frame1 = Asm().push({"frame 1"}).trace();
  // attachMovie("widget", "attached", 5) finds no imported sprite, so typeof of its result traces
  // "undefined".
  frame1.push({5, "attached", "widget", 3, "this"}).getVar().push({"attachMovie"}).callMethod().op(0x44).trace();
  swf::Movie child = build({importFrom("lib.swf", {{3, "widget"}}), Tag{place(1, 3)}, doAction(frame1), kShow,
                            doAction(Asm().push({"frame 2"}).trace().op(0x07)), kShow});
  std::map<std::string, std::string> files{{"file:///movies/sub/child.swf", bytesOf(child)}};
  // With no parameter lib.swf is missing; otherwise it is served with the given bytes, which do
  // not parse as a movie.
  if (GetParam()) files.emplace("file:///movies/sub/lib.swf", *GetParam());
  Session s(parentLoadingChild(), files);
  s.tick(2);
  // The placement of imported id 3 is skipped, and the child still plays frame 2.
  EXPECT_EQ(s.lines, (Lines{"frame 1", "undefined", "frame 2"}));
}

INSTANTIATE_TEST_SUITE_P(Libraries, UnusableLibrary,
                         ::testing::Values(std::nullopt, std::optional<std::string>("FWS\x08 not a movie")));

}  // namespace
