// Every record family written and read back: the records must compare equal.

#include <gtest/gtest.h>

#include "engine/format/SwfReader.h"
#include "engine/format/SwfWriter.h"
#include "tools/mkmovies/BuiltinMovies.h"
#include "tools/mkmovies/SampleTags.h"

namespace {

using namespace plavex;
using namespace plavex::swf;

// Every movie here shares one stage and a frame rate of 24 with a frame count of 1, so each test
// changes only the tags, the signature and the version.
Movie movieWith(std::vector<Tag> tags, const std::string& signature, int version) {
  Movie m;
  m.header.signature = signature;
  m.header.version = version;
  m.header.stage = Rect{0, 11000, 0, 8000};
  m.header.frameRate = 24;
  m.header.frameCount = 1;
  m.tags = std::move(tags);
  return m;
}

// One case of the parameterised suite: a sample record from mkmovies and the signature ("FWS",
// "CWS" or "ZWS") its movie is written under.
struct RoundTripCase {
  mkmovies::SampleTag sample;
  std::string signature;
};

class RecordRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RecordRoundTrip, ReadsBackEqual) {
  const auto& c = GetParam();
  // The version is 10, or the sample's minSwfVersion when that is higher, so each record is
  // written in a version able to hold it; the ShowFrame after it gives the movie its one frame.
  Movie m = movieWith({c.sample.tag, Tag{ShowFrame{}}}, c.signature, std::max(c.sample.minSwfVersion, 10));
  WriteResult w = writeSwf(m);
  ASSERT_TRUE(w.ok()) << w.error;
  ReadResult r = readSwf(w.bytes);
  // gtest evaluates the streamed message only when the assertion fails, so r.stop is read only for
  // a read that did not complete.
  ASSERT_TRUE(r.complete()) << r.stop->message;
  // Likewise, warnings.front() is reached only when the list is not empty.
  EXPECT_TRUE(r.warnings.empty()) << r.warnings.front().message;
  ASSERT_EQ(r.movie.tags.size(), 2u);
  EXPECT_EQ(tagCode(r.movie.tags[0]), tagCode(c.sample.tag));
  EXPECT_TRUE(r.movie.tags[0] == c.sample.tag) << "record changed in the round trip";
  // Fails only when the reader falls back to a RawTag for a record that went in decoded; a sample
  // that is itself raw may come back raw.
  EXPECT_FALSE(std::holds_alternative<RawTag>(r.movie.tags[0].body) && !std::holds_alternative<RawTag>(c.sample.tag.body));
  // Only the uncompressed form has its stated file length compared with the number of bytes
  // written.
  if (c.signature == "FWS") {
    EXPECT_EQ(r.movie.header.fileLength, w.bytes.size());
  }
  // Written again, the bytes are the same: nothing depends on values the reader drops.
  WriteResult again = writeSwf(r.movie);
  EXPECT_EQ(again.bytes, w.bytes);
}

std::vector<RoundTripCase> cases() {
  std::vector<RoundTripCase> out;
  // Every sample runs uncompressed.
  for (const auto& s : mkmovies::sampleTags()) out.push_back({s, "FWS"});
  // Compression is independent of the records; a few families are enough for it.
  auto samples = mkmovies::sampleTags();
  // Every seventh sample, starting at index 0, also runs as CWS and ZWS; with 15 samples those are
  // indices 0, 7 and 14, adding six cases.
  for (std::size_t i = 0; i < samples.size(); i += 7) {
    out.push_back({samples[i], "CWS"});
    out.push_back({samples[i], "ZWS"});
  }
  return out;
}

std::string caseName(const ::testing::TestParamInfo<RoundTripCase>& info) {
  // Characters other than letters and digits become '_', because test names may hold only those;
  // the appended index keeps two names distinct when the replacement makes them equal.
  std::string n = info.param.signature + "_" + info.param.sample.name;
  for (char& ch : n)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(AllFamilies, RecordRoundTrip, ::testing::ValuesIn(cases()), caseName);

TEST(RoundTrip, SwfFiveClipEventsUseSixteenBits) {
  // The same record written for SWF 5 and SWF 6 differs by the width of every event word.
  PlaceObject p;
  p.depth = 1;
  p.characterId = 2;
  p.clipActions = ClipActions{1, {{1, 0, {0}}}};
  WriteResult v5 = writeSwf(movieWith({Tag{p}}, "FWS", 5));
  WriteResult v6 = writeSwf(movieWith({Tag{p}}, "FWS", 6));
  ASSERT_TRUE(v5.ok() && v6.ok());
  // The record holds three event words: the all-events word, the one handler's flags and the end
  // marker. At 2 extra bytes each in SWF 6, that makes 6.
  EXPECT_EQ(v6.bytes.size() - v5.bytes.size(), 6u);
  EXPECT_TRUE(readSwf(v5.bytes).movie.tags[0] == Tag{p});
  EXPECT_TRUE(readSwf(v6.bytes).movie.tags[0] == Tag{p});
}

TEST(RoundTrip, SpritesKeepTheirOwnTags) {
  DefineSprite inner;
  inner.id = 2;
  inner.frameCount = 1;
  inner.tags = {Tag{ShowFrame{}}};
  DefineSprite outer;
  outer.id = 1;
  outer.frameCount = 3;
  // The outer sprite's frameCount of 3 matches its three ShowFrame tags; the inner sprite and the
  // label sit between them.
  outer.tags = {Tag{inner}, Tag{ShowFrame{}}, Tag{FrameLabel{"x", false}}, Tag{ShowFrame{}}, Tag{ShowFrame{}}};
  Movie m = movieWith({Tag{outer}}, "CWS", 8);
  // Written as CWS, so the nested sprites are also read back through decompression.
  ReadResult r = readSwf(writeSwf(m).bytes);
  ASSERT_TRUE(r.complete());
  EXPECT_EQ(r.movie.tags, m.tags);
}

TEST(RoundTrip, ASpriteWithoutItsEndTagStaysWithout) {
  // The player treats such a sprite as never finished loading, so the missing tag is kept.
  for (bool ended : {true, false}) {
    DefineSprite sprite;
    sprite.id = 1;
    sprite.frameCount = 1;
    sprite.tags = {Tag{ShowFrame{}}};
    sprite.ended = ended;
    Movie m = movieWith({Tag{sprite}, Tag{ShowFrame{}}}, "FWS", 8);
    ReadResult r = readSwf(writeSwf(m).bytes);
    ASSERT_TRUE(r.complete());
    EXPECT_EQ(r.movie.tags, m.tags) << "ended " << ended;
  }
}

TEST(RoundTrip, ValuesTheFormatCannotHoldAreRefused) {
  DefineShape s;
  s.id = 1;
  s.shape.fills.push_back(FillStyle{});
  // The writer refuses the whole movie and returns no bytes at all, not a partial file.
  s.shape.records.emplace_back(StraightEdge{1 << 17, 0});  // wider than 17 bits
  WriteResult w = writeSwf(movieWith({Tag{s}}, "FWS", 8));
  EXPECT_FALSE(w.ok());
  EXPECT_TRUE(w.bytes.empty());

  DefineShape empty;
  empty.shape.records.emplace_back(StyleChange{});  // would read as the end of the shape
  EXPECT_FALSE(writeSwf(movieWith({Tag{empty}}, "FWS", 8)).ok());
}

TEST(RoundTrip, BuiltinMoviesHaveTheirStatedHeaders) {
  struct Expect {
    Movie movie;
    int version, width, height, frames;
  } expected[] = {{mkmovies::makeLoadingMovie(), 8, 24, 24, 8},
                  {mkmovies::makeZavazMovie(), 10, 340, 95, 1},
                  {mkmovies::makeStartMovie(), 8, 400, 300, 24}};
  // Whatever their version, all three builtin movies must be written as CWS at 12 frames per
  // second.
  for (const auto& e : expected) {
    WriteResult w = writeSwf(e.movie);
    ASSERT_TRUE(w.ok()) << w.error;
    HeaderResult h = readSwfHeader(w.bytes);
    ASSERT_TRUE(h.header);
    EXPECT_EQ(h.header->signature, "CWS");
    EXPECT_EQ(h.header->version, e.version);
    EXPECT_EQ(h.header->stageWidthPixels(), e.width);
    EXPECT_EQ(h.header->stageHeightPixels(), e.height);
    EXPECT_EQ(h.header->frameRate, 12.0);
    EXPECT_EQ(h.header->frameCount, e.frames);
    ReadResult r = readSwf(w.bytes);
    ASSERT_TRUE(r.complete());
    // Only top-level ShowFrame tags count; those inside sprites belong to the sprites' own
    // timelines.
    long frames = std::count_if(r.movie.tags.begin(), r.movie.tags.end(),
                                [](const Tag& t) { return std::holds_alternative<ShowFrame>(t.body); });
    EXPECT_EQ(frames, e.frames) << "ShowFrame tags must match the header's frame count";
  }
}

}  // namespace
