// Scripts' loads over HTTP from a local server: a web movie reads its neighbours on the
// server and is refused local files.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include "engine/core/Loader.h"
#include "engine/core/Player.h"
#include "engine/script/player/PlayerScripts.h"
#include "tests/engine/Fixtures.h"
#include "tests/engine/TestHttpServer.h"
#include "tests/script/Assembler.h"

namespace plavex::engine {
namespace {

using namespace test;
using script::testing::Asm;

const Tag kShow{swf::ShowFrame{}};

// lv = new LoadVars(); lv.onLoad = function (ok) { trace(ok); trace(this.v); }; lv.load(address);
Tag loadVarsFrame(const std::string& address) {
  Asm a;
  a.push({"lv", 0, "LoadVars"}).op(0x40).setVar();
  a.push({"lv"}).getVar().push({"onLoad"});
  a.defineFunction("", {"ok"}, Asm().traceVar("ok").push({"this"}).getVar().push({"v"}).getMember().trace());
  a.setMember();
  a.push({address, 1, "lv"}).getVar().push({"load"}).callMethod().pop();
  return Tag{swf::DoAction{a.bytes()}};
}

// Plays a movie that claims `movieUrl` until it has traced `count` lines (or time runs out).
std::vector<std::string> play(const std::string& movieUrl, const std::string& address, std::size_t count) {
  swf::Movie source = makeMovie(10, 10, {loadVarsFrame(address), kShow, kShow});
  auto movie = std::make_shared<MovieData>(source.header);
  movie->setUrl(movieUrl);
  std::vector<std::string> lines;
  auto scripts = std::make_shared<script::PlayerScripts>(8, [&](const std::string& l) { lines.push_back(l); });
  WebFetcher fetcher;
  scripts->setFetcher(fetcher.asFetcher());
  Player player(movie, scripts);
  scripts->attach(player);
  for (const auto& tag : source.tags) movie->appendTag(tag);
  movie->markComplete();
  player.framesArrived();
  scripts->afterFrame();
  QElapsedTimer clock;
  clock.start();
  while (lines.size() < count && clock.elapsed() < 5000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(5);
    player.tick();
    scripts->afterFrame();
  }
  return lines;
}

TEST(WebLoad, WebMovieReadsFromItsServerByRelativeAddress) {
  TestHttpServer server;
  server.set("/files/data.txt", {200, "v=from%20the%20server", -1});
  auto lines = play(server.url("/files/movie.swf").toStdString(), "data.txt", 2);
  EXPECT_EQ(lines, (std::vector<std::string>{"true", "from the server"}));
}

TEST(WebLoad, WebMovieIsRefusedALocalFile) {
  QTemporaryDir dir;
  QFile file(dir.filePath("secret.txt"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("v=secret");
  file.close();
  TestHttpServer server;
  const std::string local = QUrl::fromLocalFile(file.fileName()).toString().toStdString();
  auto lines = play(server.url("/movie.swf").toStdString(), local, 2);
  EXPECT_EQ(lines, (std::vector<std::string>{"false", "undefined"}));
  // The same file is readable for a movie that is itself local.
  auto localLines = play(QUrl::fromLocalFile(dir.filePath("movie.swf")).toString().toStdString(), "secret.txt", 2);
  EXPECT_EQ(localLines, (std::vector<std::string>{"true", "secret"}));
}

TEST(WebLoad, ServerErrorIsAFailedLoad) {
  TestHttpServer server;
  server.set("/data.txt", {500, "v=error%20page", -1});
  auto lines = play(server.url("/movie.swf").toStdString(), "data.txt", 2);
  EXPECT_EQ(lines, (std::vector<std::string>{"false", "undefined"}));
}

}  // namespace
}  // namespace plavex::engine
