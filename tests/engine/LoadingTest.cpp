// Loading through the control: local files, file: URLs, failures that end in ready
// state 4 with 0 %, HTTP from a local server (complete, error, held back to show that
// playback starts before the movie is complete), dummy addresses, movies from memory,
// and the download cache.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include "engine/control/FlashPlayerControl.h"
#include "engine/core/DownloadCache.h"
#include "engine/core/ProgressiveParser.h"
#include "tests/engine/Fixtures.h"
#include "tests/engine/TestHttpServer.h"

namespace plavex::engine {
namespace {

using namespace test;

// One ShowFrame tag, reused to end each of the three frames.
const Tag kShow{swf::ShowFrame{}};

// Three frames; frame 1 shows a red square over the whole stage, frame 3 carries a large
// filler so that the file's end can be held back apart from its beginning.
swf::Movie movieWithFiller(const char* signature = "FWS") {
  // The filler is 200000 bytes, so the file's end is large enough to be held back on its own
  // during a download.
  swf::DefineBinaryData filler;
  filler.id = 50;
  filler.data.assign(200000, 0x5A);
  // The red square is 800 x 600 twips, which is 40 x 30 px at 20 twips per pixel and covers the
  // whole stage. The filler comes after the second ShowFrame, so it belongs to frame 3.
  return makeMovie(40, 30,
                   {Tag{swf::SetBackgroundColor{{0, 0, 255, 255}}}, Tag{rectShape(1, 0, 0, 800, 600, solid(255, 0, 0))},
                    Tag{place(1, 1)}, kShow, kShow, Tag{filler}, kShow},
                   signature);
}

// Polls the condition until it holds or more than `ms` milliseconds have passed. Between checks it
// runs Qt events for up to 10 ms and then sleeps 2 ms. Without processEvents, any condition that
// changes only through work delivered by the event loop would never become true.
bool waitFor(const std::function<bool()>& condition, int ms = 5000) {
  QElapsedTimer t;
  t.start();
  while (!condition()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(2);
  }
  return true;
}

// SetUp sizes the control to movieWithFiller's 40 x 30 stage, so the probed pixel (20, 15) lies
// inside the red square.
class Loading : public ::testing::Test {
 protected:
  void SetUp() override { control.resize(40, 30); }
  // The QFile closes when it leaves scope, so the bytes are on disk before the returned path is
  // handed to the control.
  QString writeFile(const QString& name, const QByteArray& bytes) {
    QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
  }
  // Ready state 4 ends both successful and failed loads, so the tests check the outcome after
  // waiting.
  bool finished() { return waitFor([&] { return control.ReadyState() == 4; }); }
  // `dir` is declared before `control`, so the control is destroyed first, while the files it may
  // still hold open exist.
  QTemporaryDir dir;
  TFlashPlayerControl control;
};

TEST_F(Loading, LocalFileLoadsAndPlays) {
  QString path = writeFile(QStringLiteral("movie.swf"), toBytes(movieWithFiller("CWS")));
  control.setMovie(path);
  EXPECT_EQ(control.Movie(), path) << "the address as written";
  // Loading is asynchronous: setMovie only starts it.
  EXPECT_NE(control.ReadyState(), 4) << "setMovie returns before loading";
  ASSERT_TRUE(finished());
  EXPECT_EQ(control.PercentLoaded(), 100);
  EXPECT_EQ(control.TotalFrames(), 3);
  EXPECT_TRUE(control.Playing());
  QImage shown = control.grab().toImage();
  // Masking with 0xFFFFFF drops the alpha byte, so only the RGB value is compared.
  EXPECT_EQ(shown.pixel(20, 15) & 0xFFFFFF, 0xFF0000u);
}

TEST_F(Loading, FileUrlIsALocalFile) {
  QString path = writeFile(QStringLiteral("movie.swf"), toBytes(movieWithFiller()));
  QString url = QUrl::fromLocalFile(path).toString();
  control.setMovie(url);
  ASSERT_TRUE(finished());
  EXPECT_EQ(control.Movie(), url);
  EXPECT_EQ(control.PercentLoaded(), 100);
}

TEST_F(Loading, FailuresEndInReadyStateFourWithNothingLoaded) {
  const QString garbage = writeFile(QStringLiteral("garbage.swf"), QByteArray("<html>not a movie</html>"));
  const QString empty = writeFile(QStringLiteral("empty.swf"), QByteArray());
  // Keeps only 9 bytes: the signature, version and length, but not the rest of the header.
  const QString truncatedHeader = writeFile(QStringLiteral("short.swf"), toBytes(movieWithFiller()).left(9));
  for (const QString& address : {dir.filePath(QStringLiteral("missing.swf")), garbage, empty, truncatedHeader,
                                 QStringLiteral("http://127.0.0.1:1/unreachable.swf")}) {
    control.setMovie(address);
    ASSERT_TRUE(finished()) << address.toStdString();
    EXPECT_EQ(control.PercentLoaded(), 0) << address.toStdString();
    EXPECT_EQ(control.TotalFrames(), 0) << address.toStdString();
    EXPECT_FALSE(control.Playing());
  }
}

TEST_F(Loading, DummyAddressesUnload) {
  QString path = writeFile(QStringLiteral("movie.swf"), toBytes(movieWithFiller()));
  // The real movie is loaded again before each dummy address, so every dummy has to unload a
  // loaded movie.
  for (const char* dummy : {"null", "none", "none.swf"}) {
    control.setMovie(path);
    ASSERT_TRUE(finished());
    ASSERT_EQ(control.TotalFrames(), 3);
    control.setMovie(QString::fromLatin1(dummy));
    EXPECT_EQ(control.Movie(), QString::fromLatin1(dummy));
    EXPECT_EQ(control.TotalFrames(), 0) << dummy;
    EXPECT_EQ(control.PercentLoaded(), 0);
    EXPECT_FALSE(control.Playing());
  }
}

TEST_F(Loading, MovieFromMemory) {
  // Loading from memory finishes inside the call: ready state 4 holds without any waiting.
  EXPECT_TRUE(control.LoadMovieFromStream(0, toBytes(movieWithFiller("CWS"))));
  EXPECT_EQ(control.ReadyState(), 4);
  EXPECT_EQ(control.PercentLoaded(), 100);
  EXPECT_EQ(control.TotalFrames(), 3);
  EXPECT_FALSE(control.LoadMovieFromStream(1, toBytes(movieWithFiller()))) << "only layer 0";
  // A failed stream load still ends in ready state 4 with 0 %, the same as a failed setMovie.
  EXPECT_FALSE(control.LoadMovieFromStream(0, QByteArray("garbage")));
  EXPECT_EQ(control.ReadyState(), 4);
  EXPECT_EQ(control.PercentLoaded(), 0);
}

TEST_F(Loading, TransportCommands) {
  EXPECT_TRUE(control.LoadMovieFromStream(0, toBytes(movieWithFiller())));
  control.Stop();
  EXPECT_FALSE(control.Playing());
  // With three frames, GotoFrame(2) and GotoFrame(0) reaching CurrentFrame 2 and 0 shows that
  // frame numbers start at 0.
  control.GotoFrame(2);
  EXPECT_EQ(control.CurrentFrame(), 2);
  control.GotoFrame(0);
  EXPECT_EQ(control.CurrentFrame(), 0);
  control.Play();
  EXPECT_TRUE(control.Playing());
  EXPECT_TRUE(waitFor([&] { return control.CurrentFrame() == 1; }, 2000)) << "advances at the frame rate";
}

// Each WebLoading test gets its own local server next to the fixture's control and directory.
class WebLoading : public Loading {
 protected:
  TestHttpServer server;
};

TEST_F(WebLoading, CompleteDownloadLandsInTheCache) {
  QByteArray bytes = toBytes(movieWithFiller("CWS"));
  // The entry is {status, body, count}. The slow test passes a byte count and later calls
  // release(); these tests pass -1.
  server.set(QStringLiteral("/movie.swf"), {200, bytes, -1});
  QString url = server.url(QStringLiteral("/movie.swf"));
  // main wipes the cache folder before any test runs, so this URL has no cached file yet.
  EXPECT_TRUE(CachedFileFor(url).isEmpty());
  control.setMovie(url);
  ASSERT_TRUE(finished());
  EXPECT_EQ(control.PercentLoaded(), 100);
  EXPECT_EQ(control.TotalFrames(), 3);
  QString cached = CachedFileFor(url);
  ASSERT_FALSE(cached.isEmpty());
  QFile f(cached);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), bytes);
}

TEST_F(WebLoading, HttpErrorIsAFailure) {
  server.set(QStringLiteral("/gone.swf"), {404, toBytes(movieWithFiller()), -1});
  QString url = server.url(QStringLiteral("/gone.swf"));
  control.setMovie(url);
  ASSERT_TRUE(finished());
  EXPECT_EQ(control.PercentLoaded(), 0);
  EXPECT_EQ(control.TotalFrames(), 0);
  // The body of the 404 is a valid movie, but it is still not cached.
  EXPECT_TRUE(CachedFileFor(url).isEmpty());
}

TEST_F(WebLoading, PlaysBeforeTheMovieIsComplete) {
  for (const char* signature : {"FWS", "CWS"}) {
    QByteArray bytes = toBytes(movieWithFiller(signature));
    // Enough for the first frames, not for the filler of frame 3.
    qsizetype first = std::string_view(signature) == "FWS" ? 200 : bytes.size() - 150;
    server.set(QStringLiteral("/slow.swf"), {200, bytes, first});
    control.setMovie(server.url(QStringLiteral("/slow.swf")));
    ASSERT_TRUE(waitFor([&] { return control.PercentLoaded() > 0; })) << signature;
    // Ready state 3 with less than 100 % means playback started while the download is held back.
    ASSERT_TRUE(waitFor([&] { return control.ReadyState() == 3; })) << signature;
    EXPECT_LT(control.PercentLoaded(), 100);
    EXPECT_TRUE(control.Playing());
    QImage shown = control.grab().toImage();
    EXPECT_EQ(shown.pixel(20, 15) & 0xFFFFFF, 0xFF0000u) << "frame 1 is on screen";
    // Lets the server send the bytes it held back.
    server.release();
    ASSERT_TRUE(finished()) << signature;
    EXPECT_EQ(control.PercentLoaded(), 100);
    EXPECT_EQ(control.TotalFrames(), 3);
  }
}

TEST(ProgressiveParser, ByteByByteReadsTheSameTags) {
  // Each signature is parsed twice: once in one piece and once in 97-byte pieces. 97 does not line
  // up with tag boundaries, so tags and headers get split across feeds.
  for (const char* signature : {"FWS", "CWS", "ZWS"}) {
    QByteArray bytes = toBytes(movieWithFiller(signature));
    ProgressiveParser whole, pieces;
    whole.feed(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())));
    whole.finish();
    std::size_t tagsSeen = 0;
    for (qsizetype i = 0; i < bytes.size(); i += 97) {
      // The last piece is whatever remains, which may be shorter than 97 bytes.
      qsizetype n = std::min<qsizetype>(97, bytes.size() - i);
      pieces.feed(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData() + i), std::size_t(n)));
      tagsSeen += pieces.takeTags().size();
      EXPECT_LE(pieces.percent(), 100);
    }
    pieces.finish();
    tagsSeen += pieces.takeTags().size();
    EXPECT_EQ(tagsSeen, whole.takeTags().size()) << signature;
    EXPECT_EQ(pieces.percent(), 100);
    EXPECT_FALSE(pieces.failed());
  }
}

// The movie's bytes with another length in the file header.
QByteArray withStatedLength(QByteArray bytes, quint32 length) {
  // Writes the length little-endian into bytes 4 to 7. For example, 5 becomes 05 00 00 00.
  for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<char>(length >> (8 * i));
  return bytes;
}

std::span<const std::uint8_t> spanOf(const QByteArray& bytes, qsizetype from = 0, qsizetype size = -1) {
  // A negative size means the span runs to the end of the array.
  if (size < 0) size = bytes.size() - from;
  return {reinterpret_cast<const std::uint8_t*>(bytes.constData() + from), std::size_t(size)};
}

TEST(ProgressiveParser, StatedLengthEndsTheMovie) {
  // movieWithFiller ends with the filler (12 + 200000 bytes), a ShowFrame and the End tag.
  const quint32 fullLength = quint32(toBytes(movieWithFiller()).size());
  // The file ends with ShowFrame and End, each a bare 2-byte tag header, so 4 bytes from the end
  // is where the filler stops. Going back 100000 more bytes lands halfway through its data.
  const quint32 midFiller = fullLength - 4 - 100000;
  struct Case {
    quint32 length;
    std::size_t tags;
  };
  for (const char* signature : {"FWS", "CWS"}) {
    QByteArray full = toBytes(movieWithFiller(signature));
    ProgressiveParser reference;
    reference.feed(spanOf(full));
    reference.finish();
    const std::size_t allTags = reference.takeTags().size();  // the last two: the filler and its ShowFrame
    // Lengths 0 and 5 end inside the header, so no tags are read. midFiller cuts the filler, so
    // the filler and its ShowFrame are lost. fullLength keeps every tag. A CWS header states the
    // uncompressed length, so the same numbers apply to both signatures.
    for (const Case& c : {Case{0, 0}, Case{5, 0}, Case{midFiller, allTags - 2}, Case{fullLength, allTags}}) {
      QByteArray bytes = withStatedLength(full, c.length);
      // As one piece, and as a download arriving in pieces.
      for (qsizetype piece : {bytes.size(), qsizetype{97}}) {
        ProgressiveParser parser;
        std::size_t tags = 0;
        for (qsizetype i = 0; i < bytes.size(); i += piece) {
          parser.feed(spanOf(bytes, i, std::min(piece, bytes.size() - i)));
          tags += parser.takeTags().size();
        }
        // endReached is checked before finish(): the stated length alone ends the movie.
        EXPECT_TRUE(parser.endReached()) << signature << " " << c.length << ": the movie ends before the transfer does";
        parser.finish();
        tags += parser.takeTags().size();
        ASSERT_TRUE(parser.header()) << signature << " " << c.length;
        // The frame count comes from the header, so it stays 3 even when tags are cut.
        EXPECT_EQ(parser.header()->frameCount, 3);
        EXPECT_FALSE(parser.failed());
        EXPECT_EQ(tags, c.tags) << signature << " " << c.length << " in pieces of " << piece;
        EXPECT_EQ(parser.percent(), 100);
      }
    }
  }
}

// A stated length of 0 still loads to 100 %, but no tags are read, so the stage shows no red
// square.
TEST_F(Loading, MovieWhoseHeaderStatesNoLengthPlaysNothing) {
  QString path = writeFile(QStringLiteral("zero.swf"), withStatedLength(toBytes(movieWithFiller()), 0));
  control.setMovie(path);
  ASSERT_TRUE(finished());
  EXPECT_EQ(control.PercentLoaded(), 100);
  QImage shown = control.grab().toImage();
  EXPECT_NE(shown.pixel(20, 15) & 0xFFFFFF, 0xFF0000u) << "frame 1's square is not part of the movie";
}

}  // namespace
}  // namespace plavex::engine

int main(int argc, char** argv) {
  // The offscreen platform lets widgets be grabbed without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Test mode points QStandardPaths at test locations, so the download cache here is separate from
  // a user's.
  QStandardPaths::setTestModeEnabled(true);
  QApplication app(argc, argv);
  // Runs after test mode is on, so the folder removed is the test one, and every cache check
  // starts empty.
  QDir(plavex::engine::DownloadCache::instance().folder()).removeRecursively();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
