// A loaded MP3 file: its ID3 tag is known as soon as the tag's bytes are in, before any of
// the sound is decoded, and odd files end without a crash.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/sound/LoadedSound.h"
#include "tests/sound/Mp3Fixture.h"

namespace plavex::sound {
namespace {

using Bytes = std::vector<std::uint8_t>;

// An ID3 version 2.3 tag of Latin-1 text frames.
Bytes id3v2Tag(const std::vector<std::pair<std::string, std::string>>& frames) {
  Bytes body;
  for (const auto& [id, text] : frames) {
    const std::size_t size = text.size() + 1;  // the encoding byte first
    body.insert(body.end(), id.begin(), id.end());
    for (int shift : {24, 16, 8, 0}) body.push_back(static_cast<std::uint8_t>((size >> shift) & 0xff));
    body.insert(body.end(), {0, 0, 0});
    body.insert(body.end(), text.begin(), text.end());
  }
  Bytes tag{'I', 'D', '3', 3, 0, 0};
  for (int shift : {21, 14, 7, 0}) tag.push_back(static_cast<std::uint8_t>((body.size() >> shift) & 0x7f));
  tag.insert(tag.end(), body.begin(), body.end());
  return tag;
}

TEST(LoadedSound, TheTagIsReadBeforeAnyOfTheSoundIsDecoded) {
  auto mp3 = encodeMp3Tone(441, 44100, 1);
  if (!mp3) GTEST_SKIP() << "no MP3 encoder in this libavcodec";
  Bytes file = id3v2Tag({{"TIT2", "Tone"}, {"TPE1", "Maker"}});
  file.insert(file.end(), mp3->begin(), mp3->end());

  LoadedSound sound;
  sound.append(file);
  sound.finish();
  ASSERT_TRUE(sound.id3().has_value());
  ASSERT_EQ(sound.id3()->frames.size(), 2u);
  EXPECT_EQ(sound.id3()->frames[0].text, "Tone");
  EXPECT_EQ(sound.frames(), 0u);
  EXPECT_FALSE(sound.complete());
  EXPECT_EQ(sound.samples(), nullptr);

  sound.decodeArrived();
  EXPECT_TRUE(sound.complete());
  EXPECT_NEAR(static_cast<double>(sound.frames()), 44100.0, 2000.0);
  EXPECT_NE(sound.samples(), nullptr);
}

TEST(LoadedSound, SoundArrivingInPiecesIsDecodedAsItComes) {
  auto mp3 = encodeMp3Tone(441, 44100, 1);
  if (!mp3) GTEST_SKIP() << "no MP3 encoder in this libavcodec";
  Bytes file = id3v2Tag({{"TIT2", "Tone"}});
  const std::size_t tagEnd = file.size();
  file.insert(file.end(), mp3->begin(), mp3->end());

  LoadedSound sound;
  // Half the tag: nothing to tell yet.
  sound.append(std::span(file).first(tagEnd / 2));
  EXPECT_FALSE(sound.id3().has_value());
  sound.append(std::span(file).subspan(tagEnd / 2, file.size() / 2 - tagEnd / 2));
  EXPECT_TRUE(sound.id3().has_value());
  sound.decodeArrived();
  const std::size_t half = sound.frames();
  EXPECT_GT(half, 0u);
  EXPECT_FALSE(sound.complete());
  sound.append(std::span(file).subspan(file.size() / 2));
  sound.finish();
  sound.decodeArrived();
  EXPECT_TRUE(sound.complete());
  EXPECT_GT(sound.frames(), half);
}

TEST(LoadedSound, OddFilesEndWithoutASound) {
  const Bytes cases[] = {
      {},                                   // nothing came
      {'I', 'D'},                           // shorter than a tag's header
      {'I', 'D', '3', 3, 0, 0, 0, 0, 1, 0}, // a tag that claims more bytes than came
      Bytes(300, 0xff),                     // frame sync bytes only
  };
  for (const auto& file : cases) {
    LoadedSound sound;
    sound.append(file);
    sound.finish();
    sound.decodeArrived();
    EXPECT_TRUE(sound.complete());
    EXPECT_FALSE(sound.id3().has_value());
    EXPECT_EQ(sound.samples(), nullptr) << file.size();
  }
}

}  // namespace
}  // namespace plavex::sound
