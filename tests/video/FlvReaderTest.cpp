// FLV files read as they arrive (and when broken), their AMF script data, and the
// playback of a stream on the movie's clock: the status events, seeking to key frames,
// pausing, the buffer, and the sound sent to the mixer.

#include <gtest/gtest.h>

#include <numeric>

#include "engine/script/player/NetStreamPlayback.h"
#include "engine/video/YuvToRgba.h"
#include "tests/video/FlvFixtures.h"

namespace plavex::engine::video {
namespace {

using script::NetStatusEvent;
using script::NetStreamPlayback;
using test::FlvOptions;
using test::makeFlv;

// Turns each event into one string: status events give their code, and data events give "data:"
// plus their handler. Both kinds can then be compared in a single ordered list.
std::vector<std::string> codesOf(const std::vector<script::NetStreamEvent>& events) {
  std::vector<std::string> out;
  for (const auto& e : events) {
    if (auto* s = std::get_if<NetStatusEvent>(&e)) out.push_back(s->code);
    else out.push_back("data:" + std::get<script::NetDataEvent>(e).handler);
  }
  return out;
}

// Expected opaque 0xAARRGGBB pixel of picture frame's flat grey, converted with neutral chroma
// (128, 128).
std::uint32_t greyPixel(int frame) {
  auto rgb = yuvToRgb(test::flvLumaOf(frame), 128, 128);
  return 0xFF000000u | std::uint32_t(rgb.r) << 16 | std::uint32_t(rgb.g) << 8 | rgb.b;
}

// Pixel at the middle of the picture. An empty picture gives 0, which never equals an opaque grey.
std::uint32_t centre(const Picture& p) {
  return p.empty() ? 0 : p.pixels[static_cast<std::size_t>(p.height / 2 * p.width + p.width / 2)];
}

TEST(FlvReader, ReadsTheSameTagsWhateverTheChunksTheBytesArriveIn) {
  const auto file = makeFlv({.frames = 9, .keyInterval = 4, .sound = true});
  FlvReader whole;
  whole.feed(file);
  whole.finish();
  ASSERT_TRUE(whole.headerRead());
  EXPECT_TRUE(whole.hasAudio() && whole.hasVideo());
  EXPECT_FALSE(whole.truncated());
  // With 9 frames this is 1 + 18 = 19 tags.
  ASSERT_EQ(whole.tags().size(), 1u + 9u * 2u);  // metadata, then a sound and a picture per frame
  // Key frames are pictures 0, 4 and 8.
  std::vector<std::uint32_t> keyTimes;
  // keyFrames() holds indices into tags(), which are mapped here to timestamps.
  for (std::size_t i : whole.keyFrames()) keyTimes.push_back(whole.tags()[i].timestamp);
  EXPECT_EQ(keyTimes, (std::vector<std::uint32_t>{0, 400, 800}));

  // Chunks of 1 byte split every field, 7 bytes split the tags at changing places, and 4096 bytes
  // arrive in large pieces. Each result must match the single feed.
  for (std::size_t chunk : {1u, 7u, 4096u}) {
    FlvReader pieces;
    for (std::size_t at = 0; at < file.size(); at += chunk)
      pieces.feed(std::span(file).subspan(at, std::min(chunk, file.size() - at)));
    pieces.finish();
    ASSERT_EQ(pieces.tags().size(), whole.tags().size()) << chunk;
    for (std::size_t i = 0; i < whole.tags().size(); ++i) {
      EXPECT_EQ(pieces.tags()[i].timestamp, whole.tags()[i].timestamp);
      EXPECT_EQ(pieces.tags()[i].body, whole.tags()[i].body);
    }
    EXPECT_EQ(pieces.keyFrames(), whole.keyFrames());
  }
}

TEST(FlvReader, SeeksToTheLastKeyFrameAtOrBeforeTheTime) {
  FlvReader r;
  r.feed(makeFlv({.frames = 10, .keyInterval = 4}));
  r.finish();
  // Key frames are at 0, 400 and 800 ms. So 399 falls back to 0, 650 to 400, and anything past the
  // end to 800.
  const std::pair<std::uint32_t, std::uint32_t> cases[] = {{0, 0}, {399, 0}, {400, 400}, {650, 400}, {99999, 800}};
  for (auto [time, keyTime] : cases) EXPECT_EQ(r.tags()[r.seekIndex(time)].timestamp, keyTime) << time;
}

TEST(FlvReader, BrokenFilesFailOrEndWithTheTagsBeforeTheDamage) {
  const auto good = makeFlv({.frames = 4});
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    bool fails;
    bool truncated;
    std::size_t tags;
  };
  // Keeps the first n bytes of the good file.
  auto cut = [&](std::size_t n) { return std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)); };
  auto hugeTag = cut(good.size());
  hugeTag.insert(hugeTag.end(), {9, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0x12, 0});
  auto badOffset = good;
  badOffset[8] = 3;  // a data offset inside the header
  const Case cases[] = {
      {"nothing", {}, true, false, 0},
      {"not an FLV file", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0}, true, false, 0},
      {"broken header", badOffset, true, false, 0},
      {"header only", cut(13), false, false, 0},
      {"cut inside the last picture", cut(good.size() - 10), false, true, 4},
      {"a tag claiming 16 MB", hugeTag, false, true, 5},
  };
  for (const Case& c : cases) {
    FlvReader r;
    r.feed(c.bytes);
    r.finish();
    EXPECT_EQ(r.failed(), c.fails) << c.what;
    EXPECT_EQ(r.truncated(), c.truncated) << c.what;
    EXPECT_EQ(r.tags().size(), c.tags) << c.what;
    // Every case ends, whether it failed, was cut short or read cleanly.
    EXPECT_TRUE(r.ended()) << c.what;
  }
}

TEST(Amf0, ScriptDataRoundTripsAndBrokenDataGivesWhatWasRead) {
  AmfValue meta;
  meta.type = AmfValue::Type::Object;
  AmfValue times;
  times.type = AmfValue::Type::StrictArray;
  times.members = {{"", AmfValue::ofNumber(0)}, {"", AmfValue::ofNumber(1.5)}};
  AmfValue date;
  date.type = AmfValue::Type::Date;
  date.number = 1e12;
  AmfValue yes;
  yes.type = AmfValue::Type::Boolean;
  yes.boolean = true;
  meta.members = {{"name", AmfValue::ofString("cue")}, {"times", times}, {"when", date},
                  {"long", AmfValue::ofString(std::string(70000, 'x'))}, {"flag", yes}};
  std::vector<std::uint8_t> body;
  writeAmf0(AmfValue::ofString("onCuePoint"), body);
  writeAmf0(meta, body);
  auto message = readScriptData(body);
  ASSERT_TRUE(message);
  EXPECT_EQ(message->name, "onCuePoint");
  const AmfValue& read = message->argument;
  ASSERT_EQ(read.members.size(), 5u);
  EXPECT_EQ(read.member("name")->string, "cue");
  EXPECT_EQ(read.member("times")->members[1].second.number, 1.5);
  EXPECT_EQ(read.member("when")->type, AmfValue::Type::Date);
  EXPECT_EQ(read.member("long")->string.size(), 70000u);
  EXPECT_TRUE(read.member("flag")->boolean);

  // Cut inside the third member: the first two stay.
  std::vector<std::uint8_t> cutBody(body.begin(), body.begin() + 60);
  auto partial = readScriptData(cutBody);
  ASSERT_TRUE(partial);
  EXPECT_EQ(partial->argument.members.size(), 2u);

  // Objects nested far too deep, and an array claiming four billion elements.
  std::vector<std::uint8_t> deep;
  writeAmf0(AmfValue::ofString("onMetaData"), deep);
  for (int i = 0; i < 100000; ++i) deep.insert(deep.end(), {3, 0, 1, 'a'});
  // Deep nesting still gives a message rather than failing.
  EXPECT_TRUE(readScriptData(deep));
  std::vector<std::uint8_t> wide;
  writeAmf0(AmfValue::ofString("onMetaData"), wide);
  wide.insert(wide.end(), {10, 0xFF, 0xFF, 0xFF, 0xFF, 5});
  auto array = readScriptData(wide);
  ASSERT_TRUE(array);
  // Only the one element actually present is read, whatever count the array claims.
  EXPECT_EQ(array->argument.members.size(), 1u);
}

constexpr double kFrameMs = 100;  // a movie at 10 fps

// A stream given its whole file at once.
struct Whole {
  // start, then the whole file with its total size so that bytesTotal is known, then finish, in
  // that order.
  explicit Whole(const std::vector<std::uint8_t>& file, NetStreamPlayback::SoundOut sound = {}) : stream(sound) {
    stream.start();
    stream.feed(file, file.size());
    stream.finish();
  }
  NetStreamPlayback stream;
};

TEST(NetStreamPlayback, PlaysToTheEndOnTheMovieClockWithTheStatusEventsInOrder) {
  Whole whole(makeFlv({.frames = 10, .frameMs = 100}));
  NetStreamPlayback& p = whole.stream;
  std::vector<std::string> codes;
  std::vector<double> times;
  for (int frame = 0; frame < 14; ++frame) {
    // Each advance is one movie frame of 100 ms. The first advance shows picture 0 at time 0.
    p.advance(kFrameMs);
    times.push_back(p.time());
    for (auto& c : codesOf(p.takeEvents())) codes.push_back(c);
    // Pictures only exist for the first 10 frames. The last 4 advances run past the end.
    if (frame < 10) EXPECT_EQ(centre(p.picture()), greyPixel(frame)) << frame;
  }
  EXPECT_EQ(codes, (std::vector<std::string>{"NetStream.Play.Start", "NetStream.Buffer.Full", "NetStream.Buffer.Flush",
                                             "data:onMetaData", "NetStream.Play.Stop", "NetStream.Buffer.Empty"}));
  EXPECT_DOUBLE_EQ(times[0], 0.0);
  // Time after the sixth advance: picture 5 at 500 ms.
  EXPECT_DOUBLE_EQ(times[5], 0.5);
  EXPECT_FALSE(p.playing());
  EXPECT_EQ(centre(p.picture()), greyPixel(9));  // the last picture stays
  EXPECT_EQ(p.bytesLoaded(), p.bytesTotal());
}

TEST(NetStreamPlayback, SeekingShowsTheKeyFrameAtOrBeforeTheTime) {
  Whole whole(makeFlv({.frames = 10, .keyInterval = 4}));
  NetStreamPlayback& p = whole.stream;
  p.advance(kFrameMs);
  p.takeEvents();
  p.seek(0.65);
  // 0.65 s falls back to the key frame at 0.4 s (pictures 0, 4 and 8 are keys), and that picture
  // is shown at once.
  EXPECT_DOUBLE_EQ(p.time(), 0.4);
  EXPECT_EQ(centre(p.picture()), greyPixel(4));
  EXPECT_EQ(codesOf(p.takeEvents()), (std::vector<std::string>{"NetStream.Seek.Notify"}));
  p.advance(kFrameMs);
  // Playing on from a key frame shows the pictures after it.
  EXPECT_EQ(centre(p.picture()), greyPixel(5));
  // Back before the start and past the end.
  p.seek(-3);
  // A negative time clamps to the first key frame, and a time past the end to the last one, 0.8 s.
  EXPECT_DOUBLE_EQ(p.time(), 0);
  EXPECT_EQ(centre(p.picture()), greyPixel(0));
  p.seek(1e9);
  EXPECT_DOUBLE_EQ(p.time(), 0.8);
  EXPECT_EQ(centre(p.picture()), greyPixel(8));
}

TEST(NetStreamPlayback, PausingStopsTheClockUntilPlayingOn) {
  Whole whole(makeFlv({.frames = 20}));  // long enough to count a whole second of pictures
  NetStreamPlayback& p = whole.stream;
  p.advance(kFrameMs);
  p.advance(kFrameMs);
  p.takeEvents();
  p.setPaused(true);
  for (int i = 0; i < 5; ++i) p.advance(kFrameMs);
  // Two advances reached 0.1 s. Five paused advances leave the clock and the picture there.
  EXPECT_DOUBLE_EQ(p.time(), 0.1);
  EXPECT_EQ(centre(p.picture()), greyPixel(1));
  EXPECT_EQ(p.currentFps(), 0);
  p.setPaused(false);
  p.advance(kFrameMs);
  // One advance after unpausing moves the clock on by one picture.
  EXPECT_DOUBLE_EQ(p.time(), 0.2);
  EXPECT_EQ(codesOf(p.takeEvents()), (std::vector<std::string>{"NetStream.Pause.Notify", "NetStream.Unpause.Notify"}));
  for (int i = 0; i < 8; ++i) p.advance(kFrameMs);
  // Eight more advances at 100 ms each give a rate of 10 pictures per second.
  EXPECT_EQ(p.currentFps(), 10);
}

TEST(NetStreamPlayback, WaitsWhenTheBufferRunsDryAndGoesOnWhenBytesArrive) {
  const auto file = makeFlv({.frames = 10, .metadata = false});
  FlvReader index;
  index.feed(file);
  NetStreamPlayback p;
  p.setBufferTime(0.2);
  p.start();
  // The bytes up to the fourth picture (time 0.3) first.
  std::size_t firstPart = 13;
  // Each tag takes an 11-byte header, its body and a 4-byte previous-tag size. Without metadata or
  // sound, tags 0..3 are pictures 0..3.
  for (std::size_t i = 0; i < 4; ++i) firstPart += 11 + index.tags()[i].body.size() + 4;
  p.feed(std::span(file).first(firstPart));
  for (int i = 0; i < 6; ++i) p.advance(kFrameMs);
  // Six advances would reach 0.5 s, but only pictures up to 0.3 s have arrived.
  EXPECT_DOUBLE_EQ(p.time(), 0.3);  // the clock waits at the end of what has arrived
  EXPECT_EQ(codesOf(p.takeEvents()),
            (std::vector<std::string>{"NetStream.Play.Start", "NetStream.Buffer.Full", "NetStream.Buffer.Empty"}));
  p.feed(std::span(file).subspan(firstPart));
  p.finish();
  p.advance(kFrameMs);
  // Once the rest arrives and the stream is finished, the buffer fills and flushes in the same
  // advance.
  EXPECT_EQ(codesOf(p.takeEvents()), (std::vector<std::string>{"NetStream.Buffer.Full", "NetStream.Buffer.Flush"}));
  for (int i = 0; i < 8; ++i) p.advance(kFrameMs);
  EXPECT_EQ(centre(p.picture()), greyPixel(9));
}

TEST(NetStreamPlayback, ATruncatedFilePlaysWhatArrivedAndStops) {
  auto file = makeFlv({.frames = 10, .metadata = false});
  // Keeps 60% of the bytes, so the file ends inside its tags.
  file.resize(file.size() * 6 / 10);
  Whole whole(file);
  NetStreamPlayback& p = whole.stream;
  for (int i = 0; i < 12; ++i) p.advance(kFrameMs);
  const auto codes = codesOf(p.takeEvents());
  EXPECT_EQ(codes.back(), "NetStream.Buffer.Empty");
  // The stop comes just before the final empty buffer, and the last picture that arrived stays on
  // screen.
  EXPECT_EQ(codes[codes.size() - 2], "NetStream.Play.Stop");
  EXPECT_FALSE(p.picture().empty());
}

TEST(NetStreamPlayback, AFileThatIsNotAStreamIsNotFound) {
  // Both an empty file and 500 bytes of text fail the header.
  for (const std::vector<std::uint8_t>& bytes : {std::vector<std::uint8_t>{}, std::vector<std::uint8_t>(500, 'x')}) {
    Whole whole(bytes);
    NetStreamPlayback& p = whole.stream;
    p.advance(kFrameMs);
    auto events = p.takeEvents();
    ASSERT_EQ(events.size(), 1u);
    // The only event: StreamNotFound at level "error", with no start or buffer events.
    EXPECT_EQ(std::get<NetStatusEvent>(events[0]), (NetStatusEvent{"NetStream.Play.StreamNotFound", "error"}));
  }
}

TEST(NetStreamPlayback, SoundGoesToTheMixerAndStopsWithPause) {
  sound::Mixer mixer;
  const auto owner = mixer.newOwner();
  Whole whole(makeFlv({.frames = 10, .sound = true}), {&mixer, owner});
  NetStreamPlayback& p = whole.stream;
  // The mixer knows the stream by the address of its playback object.
  const auto key = reinterpret_cast<sound::Mixer::StreamKey>(&p);
  p.advance(kFrameMs);
  // 4410 samples are one movie frame of 100 ms at 44.1 kHz, so after one advance the mixer holds
  // more than the clock has used.
  EXPECT_GT(mixer.streamBacklog(owner, key), 4410u);  // sent ahead of the clock
  // 100 ms of interleaved stereo, two values per sample.
  std::vector<std::int16_t> out(2 * 4410);
  mixer.pull(out, {});
  const auto loudest = std::accumulate(out.begin(), out.end(), 0, [](int m, std::int16_t s) { return std::max(m, std::abs(int(s))); });
  // The source tone peaks at 8000, so a loudest value over 7000 shows the tone came through at
  // close to its level.
  EXPECT_GT(loudest, 7000);  // the tone, at 44.1 kHz stereo
  p.setPaused(true);
  // Pausing drops what was queued for the mixer.
  EXPECT_EQ(mixer.streamBacklog(owner, key), 0u);
}

}  // namespace
}  // namespace plavex::engine::video
