// A button's sounds (DefineButtonSound) start on its state changes under the pointer,
// each with its own sound info: loops, in point, and stopping another sound.

#include <gtest/gtest.h>

#include "engine/core/Movie.h"
#include "engine/core/Player.h"
#include "engine/sound/Mixer.h"
#include "engine/sound/MovieSound.h"
#include "tests/engine/Fixtures.h"
#include "tests/engine/ShapeHit.h"

namespace plavex::sound {
namespace {

using engine::test::makeMovie;
using engine::test::plainButton;

// `count` mono 44.1 kHz 16-bit samples, all `value`.
swf::Tag constantSound(std::uint16_t id, std::int16_t value, std::uint32_t count) {
  swf::Bytes data;
  for (std::uint32_t i = 0; i < count; ++i) {
    data.push_back(static_cast<std::uint8_t>(value & 0xff));
    data.push_back(static_cast<std::uint8_t>((value >> 8) & 0xff));
  }
  return swf::Tag{swf::DefineSound{id, 3, 3, true, false, count, data}};
}

// Button 2 over a 400-twip square. Entering plays sound 11 four times; leaving stops it;
// pressing plays sound 12 from its 60th sample; releasing plays sound 13 once.
swf::Movie buttonWithSounds() {
  swf::DefineButton button = plainButton(2, 1);

  swf::DefineButtonSound sounds;
  sounds.buttonId = 2;
  sounds.sounds[0].soundId = 11;  // over to idle
  sounds.sounds[0].info.syncStop = true;
  sounds.sounds[1].soundId = 11;  // idle to over
  sounds.sounds[1].info.loopCount = 4;
  sounds.sounds[2].soundId = 12;  // over to down
  sounds.sounds[2].info.inPoint = 60;
  sounds.sounds[3].soundId = 13;  // down to over
  return makeMovie(100, 100,
                   {constantSound(11, 1000, 100), constantSound(12, 2000, 100), constantSound(13, 3000, 100),
                    swf::Tag{engine::test::rectShape(1, 0, 0, 400, 400, engine::test::solid(255, 0, 0))},
                    swf::Tag{button}, swf::Tag{sounds}, swf::Tag{engine::test::place(1, 2)},
                    swf::Tag{swf::ShowFrame{}}});
}

class ButtonSounds : public ::testing::Test {
 protected:
  ButtonSounds() : player_(engine::buildMovie(movie_), nullptr, &sound_) {
    for (const auto& tag : movie_.tags) sound_.addTag(tag);
    player_.setHitTester(engine::test::onShapeBounds);
    player_.framesArrived();
  }
  // The left channel of the next `frames` sample frames.
  std::vector<int> next(std::size_t frames) {
    std::vector<std::int16_t> block(frames * 2);
    mixer_.pull(block, {});
    std::vector<int> left;
    for (std::size_t i = 0; i < frames; ++i) left.push_back(block[i * 2]);
    return left;
  }
  // Whether `samples` are `value` for `count` frames and silent after.
  static ::testing::AssertionResult soundsFor(const std::vector<int>& samples, int value, std::size_t count) {
    for (std::size_t i = 0; i < samples.size(); ++i) {
      const int expected = i < count ? value : 0;
      if (samples[i] != expected)
        return ::testing::AssertionFailure() << "sample " << i << " is " << samples[i] << ", not " << expected;
    }
    return ::testing::AssertionSuccess();
  }
  swf::Movie movie_ = buttonWithSounds();
  Mixer mixer_;
  MovieSound sound_{mixer_};
  engine::Player player_;
};

TEST_F(ButtonSounds, EachPointerTransitionPlaysItsSoundWithItsSoundInfo) {
  EXPECT_TRUE(soundsFor(next(200), 0, 0)) << "an idle button is silent";
  player_.mouseMove(100, 100);
  EXPECT_TRUE(soundsFor(next(600), 1000, 400)) << "idle to over: four loops of 100 samples";
  player_.mouseDown(100, 100);
  EXPECT_TRUE(soundsFor(next(100), 2000, 40)) << "over to down: from sample 60 on";
  player_.mouseUp(100, 100);
  EXPECT_TRUE(soundsFor(next(200), 3000, 100)) << "down to over: once";
  player_.mouseMove(1000, 1000);
  EXPECT_TRUE(soundsFor(next(100), 0, 0)) << "over to idle stops, starting nothing";
}

TEST_F(ButtonSounds, LeavingStopsTheSoundOfEntering) {
  player_.mouseMove(100, 100);
  EXPECT_TRUE(soundsFor(next(50), 1000, 50));
  player_.mouseMove(1000, 1000);
  EXPECT_TRUE(soundsFor(next(100), 0, 0));
  player_.mouseMove(200, 200);
  EXPECT_TRUE(soundsFor(next(500), 1000, 400)) << "entering again starts it over";
}

}  // namespace
}  // namespace plavex::sound
