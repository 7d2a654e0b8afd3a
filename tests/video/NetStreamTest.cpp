// NetConnection, NetStream and Video as a movie's scripts use them: a stream file beside
// the movie played onto a placed video, its status events and metadata, missing files,
// a web movie asking for a local file, seeking and pausing from scripts, and the
// connection's answers when there is no server.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <map>

#include "engine/core/Player.h"
#include "engine/render/StageRenderer.h"
#include "engine/video/YuvToRgba.h"
#include "engine/script/player/PlayerScripts.h"
#include "tests/engine/Fixtures.h"
#include "tests/script/Assembler.h"
#include "tests/script/PlayerSession.h"
#include "tests/video/FlvFixtures.h"

namespace plavex::engine {
namespace {

using namespace test;
using script::testing::Asm;
using script::testing::NullV;
using script::testing::PushItem;
using Lines = std::vector<std::string>;

constexpr double kMovieRate = 10;  // a tick is 100 ms of stream time

// object.method(args...), its result dropped.
Asm callOn(const std::string& object, const std::string& method, std::vector<PushItem> args) {
  Asm a;
  for (auto it = args.rbegin(); it != args.rend(); ++it) a.push({*it});
  a.push({static_cast<int>(args.size()), object}).getVar().push({method}).callMethod().pop();
  return a;
}

// name = new Class(arg variable...)
Asm construct(const std::string& name, const std::string& className, std::vector<std::string> argVars = {}) {
  Asm a;
  a.push({name});
  for (auto it = argVars.rbegin(); it != argVars.rend(); ++it) a.push({*it}).getVar();
  a.push({static_cast<int>(argVars.size()), className}).op(0x40).setVar();
  return a;
}

// object.onStatus = function (info) { trace(prefix + info.code); }
Asm statusTracer(const std::string& object, const std::string& prefix) {
  Asm body;
  body.push({prefix, "info"}).getVar().push({"code"}).getMember().add2().trace();
  return Asm().push({object}).getVar().push({"onStatus"}).defineFunction("", {"info"}, body).setMember();
}

Asm then(Asm a, const Asm& b) { return a.raw(b.bytes()); }

// The frame script: a connection to null, a stream on it shown by the video "vid".
Asm playing(const std::string& file) {
  Asm meta;
  meta.push({"meta ", "m"}).getVar().push({"duration"}).getMember().add2().trace();
  Asm a = construct("nc", "NetConnection");
  a = then(a, callOn("nc", "connect", {NullV{}}));
  a = then(a, construct("ns", "NetStream", {"nc"}));
  a = then(a, statusTracer("ns", ""));
  a.push({"ns"}).getVar().push({"onMetaData"}).defineFunction("", {"m"}, meta).setMember();
  a.push({"ns"}).getVar().push({1, "vid"}).getVar().push({"attachVideo"}).callMethod().pop();
  return then(a, callOn("ns", "play", {file}));
}

// A 64x64 black stage with a 32x32 video instance "vid" at (16, 16).
swf::Movie movieWith(const Asm& script) {
  swf::DefineVideoStream stream;
  stream.id = 1;
  stream.width = stream.height = 32;
  auto p = place(1, 1, 320, 320);
  p.name = "vid";
  return makeMovie(64, 64,
                   {Tag{swf::SetBackgroundColor{{0, 0, 0, 255}}}, Tag{stream}, Tag{p},
                    Tag{swf::DoAction{script.bytes()}}, kShow},
                   "FWS", kMovieRate);
}

std::string bytesOf(const std::vector<std::uint8_t>& v) { return std::string(v.begin(), v.end()); }

// A movie whose loads are answered from `files` (by address) at once.
struct Session : PlayerSession {
  Session(const swf::Movie& source, std::map<std::string, std::string> files, const char* base = "file:///movies/main.swf")
      : PlayerSession(source, {.files = std::move(files), .url = base}) {}
  void run(const Asm& code) {
    scripts->vm().run(code.bytes(), scripts->vm().scriptObject(scripts->root()));
  }
  QRgb videoPixel() {
    render::StageRenderer renderer;
    render::StageOptions o;
    o.viewport = QSize(64, 64);
    return renderer.render(*player, o).pixel(32, 32) | 0xFF000000u;
  }
};

QRgb greyOf(int frame) {
  auto rgb = video::yuvToRgb(video::test::flvLumaOf(frame), 128, 128);
  return qRgb(rgb.r, rgb.g, rgb.b);
}

const std::string kFlvUrl = "file:///movies/clip.flv";

TEST(NetStream, PlaysAFileBesideTheMovieOntoTheVideoToItsEnd) {
  Session s(movieWith(playing("clip.flv")), {{kFlvUrl, bytesOf(video::test::makeFlv({.frames = 10}))}});
  EXPECT_EQ(s.videoPixel(), qRgb(0, 0, 0));  // nothing until the file has arrived
  s.tick();  // the file arrives: the stream starts at its first picture
  EXPECT_EQ(s.videoPixel(), greyOf(0));
  s.tick(3);
  EXPECT_EQ(s.videoPixel(), greyOf(3));
  s.tick(10);
  EXPECT_EQ(s.videoPixel(), greyOf(9));  // the last picture stays
  EXPECT_EQ(s.lines, (Lines{"NetStream.Play.Start", "NetStream.Buffer.Full", "NetStream.Buffer.Flush", "meta 1",
                            "NetStream.Play.Stop", "NetStream.Buffer.Empty"}));
}

TEST(NetStream, AStreamThatCannotBeReadIsNotFound) {
  struct Case {
    const char* what;
    const char* base;
    std::string address;
  };
  const Case cases[] = {
      {"missing file", "file:///movies/main.swf", "gone.flv"},
      {"a web movie asking for a local file", "http://example.org/main.swf", kFlvUrl},
      {"not a stream", "file:///movies/main.swf", "main.swf"},
  };
  for (const Case& c : cases) {
    Session s(movieWith(playing(c.address)),
              {{kFlvUrl, bytesOf(video::test::makeFlv())}, {"file:///movies/main.swf", "FWS not a stream"}}, c.base);
    s.tick(3);
    EXPECT_EQ(s.lines, (Lines{"NetStream.Play.StreamNotFound"})) << c.what;
    EXPECT_EQ(s.videoPixel(), qRgb(0, 0, 0)) << c.what;
  }
}

TEST(NetStream, ScriptsSeekPauseAndReadTheClock) {
  Session s(movieWith(playing("clip.flv")), {{kFlvUrl, bytesOf(video::test::makeFlv({.frames = 10, .keyInterval = 4}))}});
  s.tick(2);
  s.lines.clear();
  s.run(then(callOn("ns", "seek", {0.65}), callOn("ns", "pause", {true})));
  EXPECT_EQ(s.videoPixel(), greyOf(4));
  s.tick(3);
  s.run(Asm().push({"ns"}).getVar().push({"time"}).getMember().trace());
  EXPECT_EQ(s.videoPixel(), greyOf(4));
  s.run(callOn("ns", "togglePause", {}));
  s.tick(2);
  EXPECT_EQ(s.videoPixel(), greyOf(6));
  EXPECT_EQ(s.lines, (Lines{"NetStream.Seek.Notify", "NetStream.Pause.Notify", "0.4", "NetStream.Unpause.Notify"}));
}

TEST(NetStream, TheVideoReportsTheDecodedSizeAndClears) {
  Session s(movieWith(playing("clip.flv")), {{kFlvUrl, bytesOf(video::test::makeFlv({.frames = 10, .size = 16}))}});
  s.tick(2);
  s.run(Asm()
            .push({"vid"}).getVar().push({"width"}).getMember().trace()
            .push({"vid"}).getVar().push({"_width"}).getMember().trace());
  EXPECT_EQ(s.lines.back(), "32");  // as placed: the declared 32 x 32
  EXPECT_EQ(s.lines[s.lines.size() - 2], "16");
  // The 16 x 16 pictures are drawn over the declared size.
  EXPECT_EQ(s.videoPixel(), greyOf(1));
  s.run(callOn("vid", "clear", {}));
  EXPECT_EQ(s.videoPixel(), qRgb(0, 0, 0));
  s.tick();
  EXPECT_EQ(s.videoPixel(), greyOf(2));  // the next picture shows again
  s.run(callOn("vid", "attachVideo", {NullV{}}));
  s.tick();
  EXPECT_EQ(s.videoPixel(), qRgb(0, 0, 0));
}

TEST(NetConnection, AnswersAsAPlayerWithoutServers) {
  Asm a = construct("nc", "NetConnection");
  a = then(a, statusTracer("nc", ""));
  a = then(a, callOn("nc", "close", {}));  // not connected: nothing
  a = then(a, callOn("nc", "connect", {NullV{}}));
  a.push({"nc"}).getVar().push({"isConnected"}).getMember().trace();
  a = then(a, callOn("nc", "connect", {NullV{}}));  // again: closed, then connected
  a = then(a, callOn("nc", "close", {}));
  a.push({"nc"}).getVar().push({"isConnected"}).getMember().trace();
  a = then(a, callOn("nc", "connect", {"rtmp://127.0.0.1/app"}));
  a.push({"nc"}).getVar().push({"isConnected"}).getMember().trace();
  Session s(movieWith(a), {});
  s.tick();
  EXPECT_EQ(s.lines, (Lines{"NetConnection.Connect.Success", "true", "NetConnection.Connect.Closed",
                            "NetConnection.Connect.Success", "NetConnection.Connect.Closed", "false", "false",
                            "NetConnection.Connect.Failed"}));
}

TEST(NetConnection, ClosedGatewayReportsOnceMoreWithoutInfo) {
  // A gateway (http) connection closed before any call: Closed, then a bare onStatus()
  // with no info object.
  Asm handler;
  handler.push({"info"}).getVar().op(0x44).trace();
  Asm a = construct("nc", "NetConnection");
  a.push({"nc"}).getVar().push({"onStatus"}).defineFunction("", {"info"}, handler).setMember();
  a = then(a, callOn("nc", "connect", {"http://gateway.invalid/"}));
  a = then(a, callOn("nc", "close", {}));
  a.push({"closed"}).trace();
  Session s(movieWith(a), {});
  s.tick();
  EXPECT_EQ(s.lines, (Lines{"object", "undefined", "closed"}));
}

}  // namespace
}  // namespace plavex::engine

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
