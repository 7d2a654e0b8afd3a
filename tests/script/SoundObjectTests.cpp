// Scripts' Sound objects in the player with a real mixer: what they set must reach
// the samples, per clip, and the reported pan and coercions follow the reference player.
#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "Assembler.h"
#include "engine/core/Movie.h"
#include "engine/core/Player.h"
#include "engine/script/player/PlayerScripts.h"
#include "engine/script/player/SoundObject.h"
#include "engine/sound/MovieSound.h"
#include "tests/engine/Fixtures.h"
#include "tests/sound/Mp3Fixture.h"

using namespace plavex;
using namespace plavex::engine;
using namespace plavex::engine::test;
using plavex::script::testing::Asm;

namespace {

// Opposite signs and unequal sizes let each expected output show which input channel reached which
// side; for example kLeft / 2 is 500, kRight / 2 is -1000, and (kLeft + kRight) / 2 is -500.
constexpr std::int16_t kLeft = 1000, kRight = -2000;
constexpr int kFrames = 4410;  // 100 ms at 44.1 kHz

// A 44.1 kHz 16-bit stereo PCM sound of constant samples, exported as "tone".
std::vector<Tag> toneTags() {
  swf::DefineSound sound;
  sound.id = 5;
  sound.format = 3;
  sound.rate = 3;
  sound.is16Bit = true;
  sound.stereo = true;
  sound.sampleCount = kFrames;
  // Each frame is written left then right, and each sample is written low byte first; for kRight =
  // -2000 (0xF830) that is 0x30, then 0xF8.
  for (int i = 0; i < kFrames; ++i)
    for (std::int16_t s : {kLeft, kRight}) {
      sound.data.push_back(static_cast<std::uint8_t>(s & 0xff));
      sound.data.push_back(static_cast<std::uint8_t>((s >> 8) & 0xff));
    }
  swf::ExportAssets exports;
  // The exported id has to match sound.id, so that attachSound("tone") finds the sound defined
  // above.
  exports.assets.push_back({5, "tone"});
  return {Tag{sound}, Tag{exports}};
}

// Arguments are pushed last to first, so the first argument ends up nearest the count. The
// callee's result stays on the stack, and each caller pops or traces it. `a` is taken by value and
// returned, so callers must assign the result back.
Asm call(Asm a, const std::string& object, const std::string& method, std::vector<script::testing::PushItem> args) {
  for (auto it = args.rbegin(); it != args.rend(); ++it) {
    const script::testing::PushItem item = *it;
    // PushItem is a variant, so each alternative is pushed as a one-item list of its own type.
    std::visit([&](const auto& v) { a.push({v}); }, item);
  }
  // The object is looked up by variable name at run time, so it must already be set by earlier
  // code in the same script.
  a.push({static_cast<int>(args.size())}).push({object}).getVar().push({method}).callMethod();
  return a;
}

// s = new Sound(target); s.attachSound("tone"), then `settings`, then s.start().
Asm soundScript(const Asm& target, const Asm& settings) {
  Asm a;
  // The name goes on first so that, once the Sound is built on top of it, setVar stores the new
  // object under "s".
  a.push({"s"});
  // `target` must leave exactly one value, which is the single constructor argument counted below.
  // Pushing undefined makes the sound address the whole movie.
  a.raw(target.bytes());
  a.push({1, "Sound"}).op(0x40).setVar();
  a = call(a, "s", "attachSound", {"tone"});
  a.pop();
  // Settings run after attachSound and before start, so every MixCase is applied before the voice
  // begins.
  a.raw(settings.bytes());
  a = call(a, "s", "start", {});
  a.pop();
  return a;
}

// The mixer is declared before `sounds`, because members are built in declaration order and
// `sounds` is constructed from `mixer`. `lines` is filled only through the trace lambda, which
// first runs inside the constructor body, after every member exists.
struct SoundSession {
  explicit SoundSession(std::vector<Tag> tags, sound::SoundFileReader reader = {}) : sounds(mixer) {
    sounds.setFileReader(std::move(reader));
    auto source = makeMovie(100, 100, std::move(tags));
    movie = std::make_shared<MovieData>(source.header);
    scripts = std::make_shared<script::PlayerScripts>(10, [this](const std::string& l) { lines.push_back(l); });
    player = std::make_unique<Player>(movie, scripts, &sounds);
    scripts->attach(*player);
    // Each tag goes both to the sound store and to the movie, so exported sounds can be found when
    // the first frame's script runs.
    for (const auto& tag : source.tags) {
      sounds.addTag(tag);
      movie->appendTag(tag);
    }
    // By the end of the constructor the first frame has run, and tests read `lines` right after
    // construction.
    movie->markComplete();
    player->framesArrived();
    scripts->afterFrame();
  }
  std::pair<int, int> firstFrame() {
    // The output is interleaved left, right, so out[0] and out[1] are the first frame's two
    // channels.
    std::vector<std::int16_t> out(2 * 10);
    mixer.pull(out, {});
    return {out[0], out[1]};
  }
  sound::Mixer mixer;
  sound::MovieSound sounds;
  std::shared_ptr<MovieData> movie;
  std::shared_ptr<script::PlayerScripts> scripts;
  std::unique_ptr<Player> player;
  std::vector<std::string> lines;
};

// Frames are built as a DoAction tag followed by ShowFrame, so this script runs in the frame it
// ends.
Tag frameScript(const Asm& code) { return Tag{swf::DoAction{code.bytes()}}; }

struct MixCase {
  const char* name;
  // These are the actions run between attachSound and start. `left` and `right` are the first
  // output samples expected.
  Asm settings;
  int left, right;
};

TEST(SoundObject, SettingsOfTheMovieSoundScaleTheSamplesInTheMixer) {
  // In the last case the left output takes both inputs: 1000 + (-2000) = -1000, and volume 50
  // halves it to -500. The right output takes nothing, so it is 0.
  const MixCase cases[] = {
      {"untouched", Asm(), kLeft, kRight},
      {"volume 50", call(Asm(), "s", "setVolume", {50}).pop(), kLeft / 2, kRight / 2},
      {"volume 0", call(Asm(), "s", "setVolume", {0}).pop(), 0, 0},
      {"pan right", call(Asm(), "s", "setPan", {100}).pop(), 0, kRight},
      {"pan half left", call(Asm(), "s", "setPan", {-50}).pop(), kLeft, kRight / 2},
      {"channels swapped",
       Asm().push({"rr", 0, "rl", 100, "lr", 100, "ll", 0, 4}).op(0x43).storeRegister(0).pop().raw(
           call(Asm(), "s", "setTransform", {script::testing::Reg{0}}).pop().bytes()),
       kRight, kLeft},
      {"both to the left, halved",
       Asm()
           .push({"rr", 0, "rl", 100, "lr", 0, "ll", 100, 4})
           .op(0x43)
           .storeRegister(0)
           .pop()
           .raw(call(Asm(), "s", "setTransform", {script::testing::Reg{0}}).pop().bytes())
           .raw(call(Asm(), "s", "setVolume", {50}).pop().bytes()),
       (kLeft + kRight) / 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh session, so a volume or transform from one case cannot carry into the
    // next.
    SoundSession s(
        [&] {
          auto tags = toneTags();
          tags.push_back(frameScript(soundScript(Asm().push({script::testing::Undef{}}), c.settings)));
          tags.push_back(Tag{swf::ShowFrame{}});
          return tags;
        }());
    EXPECT_EQ(s.firstFrame(), std::make_pair(c.left, c.right));
  }
}

TEST(SoundObject, AClipsVolumeScalesOnlyThatClipsSoundsAndTheMoviesScalesAll) {
  // A clip "a" plays the tone at volume 50; the whole movie is at 50 too: a quarter.
  auto tags = toneTags();
  // A one-frame sprite placed under the name "a", so that new Sound(a) addresses a clip.
  tags.push_back(Tag{swf::DefineSprite{2, 1, {Tag{swf::ShowFrame{}}}}});
  swf::PlaceObject named = place(1, 2);
  named.name = "a";
  tags.push_back(Tag{named});
  // Clip volume 50 times movie volume 50 gives a quarter: 1000 becomes 250 and -2000 becomes -500.
  Asm script = soundScript(Asm().push({"a"}).getVar(), call(Asm(), "s", "setVolume", {50}).pop());
  script.push({"m"}).push({0, "Sound"}).op(0x40).setVar();
  script = call(script, "m", "setVolume", {50});
  script.pop();
  // Another Sound on the same clip sees the clip's volume.
  script.push({"t"}).push({"a"}).getVar().push({1, "Sound"}).op(0x40).setVar();
  script = call(script, "t", "getVolume", {});
  script.trace();
  tags.push_back(frameScript(script));
  tags.push_back(Tag{swf::ShowFrame{}});
  SoundSession s(tags);
  EXPECT_EQ(s.lines, std::vector<std::string>{"50"});
  EXPECT_EQ(s.firstFrame(), std::make_pair(kLeft / 4, kRight / 4));
}

TEST(SoundObject, AClipsVolumeScalesTheSoundsItsOwnTimelineStarts) {
  // Clip "a" starts the tone from its second frame; the root set its volume to 50 before.
  auto tags = toneTags();
  swf::StartSound start;
  start.soundId = 5;
  // StartSound sits in the sprite's second frame, so the first pull is silent and only a tick
  // starts the tone.
  tags.push_back(Tag{swf::DefineSprite{2, 2, {Tag{swf::ShowFrame{}}, Tag{start}, Tag{swf::ShowFrame{}}}}});
  swf::PlaceObject named = place(1, 2);
  named.name = "a";
  tags.push_back(Tag{named});
  Asm script;
  script.push({"s"}).push({"a"}).getVar().push({1, "Sound"}).op(0x40).setVar();
  script = call(script, "s", "setVolume", {50});
  script.pop();
  tags.push_back(frameScript(script));
  tags.push_back(Tag{swf::ShowFrame{}});
  SoundSession s(tags);
  EXPECT_EQ(s.firstFrame(), std::make_pair(0, 0));
  s.player->tick();
  EXPECT_EQ(s.firstFrame(), std::make_pair(kLeft / 2, kRight / 2));
}

TEST(SoundObject, SetTransformReadsOnlyTheObjectsOwnShares) {
  // o = {}; o.__proto__ = {ll: 0, lr: 100, rl: 100, rr: 0}; s.setTransform(o): no change.
  Asm settings;
  // An empty object is kept in register 0 so it can be both given a prototype and passed to
  // setTransform.
  settings.push({0}).op(0x43).storeRegister(0).pop();
  // The swapped shares live only on the prototype, so the unchanged output shows that setTransform
  // ignores inherited values.
  settings.push({script::testing::Reg{0}, "__proto__", "rr", 0, "rl", 100, "lr", 100, "ll", 0, 4}).op(0x43).setMember();
  settings = call(settings, "s", "setTransform", {script::testing::Reg{0}});
  settings.pop();
  auto tags = toneTags();
  tags.push_back(frameScript(soundScript(Asm().push({script::testing::Undef{}}), settings)));
  tags.push_back(Tag{swf::ShowFrame{}});
  SoundSession s(tags);
  EXPECT_EQ(s.firstFrame(), std::make_pair(static_cast<int>(kLeft), static_cast<int>(kRight)));
}

TEST(SoundObject, ARenamedClipIsLookedForByThePathItHadWhenTheSoundWasMade) {
  // s = new Sound(a); a._name = "c"; s.setVolume(50) reaches nothing at "_level0.a";
  // named "a" again, the clip still has its volume of 100.
  auto tags = toneTags();
  tags.push_back(Tag{swf::DefineSprite{2, 1, {Tag{swf::ShowFrame{}}}}});
  swf::PlaceObject named = place(1, 2);
  named.name = "a";
  tags.push_back(Tag{named});
  auto rename = [](const char* from, const char* to) {
    return Asm().push({from}).getVar().push({"_name", to}).setMember();
  };
  Asm script;
  script.push({"s"}).push({"a"}).getVar().push({1, "Sound"}).op(0x40).setVar();
  // The rename comes after the Sound was made, so setVolume looks for "_level0.a", which holds no
  // clip at that point.
  script.raw(rename("a", "c").bytes());
  script = call(script, "s", "setVolume", {50});
  script.pop();
  script.raw(rename("c", "a").bytes());
  script = call(script, "s", "getVolume", {});
  script.trace();
  tags.push_back(frameScript(script));
  tags.push_back(Tag{swf::ShowFrame{}});
  SoundSession s(tags);
  EXPECT_EQ(s.lines, std::vector<std::string>{"100"});
}

TEST(SoundObject, ALoadIsToldAtTheEndOfTheFrameItEndedIn) {
  // No file reader: the load fails at once, and onLoad(false) comes with the first frame.
  Asm script;
  script.push({"s"}).push({0, "Sound"}).op(0x40).setVar();
  // Assigns an anonymous one-argument handler that traces whatever onLoad receives.
  script.push({"s"}).getVar().push({"onLoad"}).defineFunction("", {"ok"}, Asm().push({"ok"}).getVar().trace()).setMember();
  // With the default, empty reader the load cannot start, and the failure is reported as
  // onLoad(false) when the frame ends.
  script = call(script, "s", "loadSound", {"missing.mp3", false});
  script.pop();
  auto tags = toneTags();
  tags.push_back(frameScript(script));
  tags.push_back(Tag{swf::ShowFrame{}});
  SoundSession s(tags);
  EXPECT_EQ(s.lines, std::vector<std::string>{"false"});
}

TEST(SoundObject, DurationPositionAndStopFollowTheVoice) {
  auto tags = toneTags();
  Asm script = soundScript(Asm().push({script::testing::Undef{}}), Asm());
  script = call(script, "s", "getDuration", {});
  script.trace();
  tags.push_back(frameScript(script));
  tags.push_back(Tag{swf::ShowFrame{}});
  SoundSession s(tags);
  // 4410 frames at 44.1 kHz come out as a duration of 100 ms.
  EXPECT_EQ(s.lines, std::vector<std::string>{"100"});
  // Pulling 2205 frames plays half of the tone, so the voice must still be active.
  std::vector<std::int16_t> out(2 * 2205);
  s.mixer.pull(out, {});
  EXPECT_EQ(s.mixer.activeVoices(), 1u);
  s.mixer.stopGroup(s.sounds.owner(), 0);
  EXPECT_EQ(s.mixer.activeVoices(), 0u);
}

struct PanCase {
  int pan, ll, rr, reported;
};

// The table shows the setting side: a positive pan lowers leftToLeft to 100 - pan, and a negative
// one lowers rightToRight to 100 + pan. So 200 gives -100, and INT_MIN gives INT_MIN + 100.
TEST(SoundObject, PanSetsTheFarSideAndIsReadBackFromTheStraightShares) {
  const PanCase cases[] = {
      {0, 100, 100, 0},   {50, 50, 100, 50},   {-50, 100, 50, -50},
      {200, -100, 100, 0}, {-200, 100, -100, 0}, {INT_MIN, 100, INT_MIN + 100, INT_MAX - 199},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pan);
    const auto t = script::withPan({}, c.pan);
    EXPECT_EQ(t.leftToLeft, c.ll);
    EXPECT_EQ(t.rightToRight, c.rr);
    EXPECT_EQ(script::panOf(t), c.reported);
  }
}

TEST(SoundObject, VolumeArgumentsOutOfRangeBecomeTheLowestInteger) {
  // Fractions are cut toward zero. Any value outside the int range, and NaN, gives INT_MIN, while
  // 2147483647 itself still fits.
  const std::pair<double, int> cases[] = {{50.5, 50},        {-999, -999},      {2147483647.0, INT_MAX},
                                          {2147483648.0, INT_MIN}, {-3e9, INT_MIN}, {std::nan(""), INT_MIN}};
  for (const auto& [in, out] : cases) EXPECT_EQ(script::saturatedInt(in), out) << in;
}

// ---- loaded files ----------------------------------------------------------------------

// An ID3 version 2.3 tag holding only a title.
std::vector<std::uint8_t> titleTag(const std::string& title) {
  // An ID3v2 frame: the id, a four-byte size counting the encoding byte plus the text, two flag
  // bytes, then encoding byte 0. For "Tone" the size is 5.
  std::vector<std::uint8_t> frame{'T', 'I', 'T', '2', 0, 0, 0, static_cast<std::uint8_t>(title.size() + 1), 0, 0, 0};
  frame.insert(frame.end(), title.begin(), title.end());
  // The tag header is "ID3", version 3, revision 0, no flags, then the four size bytes. Only the
  // last byte is used, so this holds only for frames under 128 bytes; "Tone" gives 15.
  std::vector<std::uint8_t> tag{'I', 'D', '3', 3, 0, 0, 0, 0, 0, static_cast<std::uint8_t>(frame.size())};
  tag.insert(tag.end(), frame.begin(), frame.end());
  return tag;
}

// A reader that hands over `file` whole, whatever the address.
sound::SoundFileReader wholeFileReader(std::vector<std::uint8_t> file) {
  // The address is ignored, and the whole file arrives in one progress call, with its full size as
  // the total.
  return [file = std::move(file)](const std::string&, sound::SoundFileSink sink) {
    sink(sound::SoundFileProgress{file, file.size(), true, true});
  };
}

TEST(SoundObject, TheTagIsToldBeforeTheSoundHasALength) {
  // s.onID3 = function (ok) { trace("id3 " + ok + " " + s.getDuration() + " " + s.getPosition() + " " + s.id3.songname); }
  // s.onLoad = function (ok) { trace("load " + ok + " " + (900 < s.getDuration())); }
  // s.loadSound("tone.mp3", streaming)
  auto mp3 = sound::encodeMp3Tone(441, 44100, 1);
  // The test needs a real MP3 stream, so it is skipped rather than failed when encoding is
  // unavailable.
  if (!mp3) GTEST_SKIP() << "no MP3 encoder in this libavcodec";
  std::vector<std::uint8_t> file = titleTag("Tone");
  file.insert(file.end(), mp3->begin(), mp3->end());
  // Appends a space and concatenates it to the string built so far.
  auto space = [](Asm a) { return a.push({" "}).add2(); };
  Asm onId3 = Asm().push({"id3 "}).push({"ok"}).getVar().add2();
  onId3 = call(space(onId3), "s", "getDuration", {}).add2();
  onId3 = call(space(onId3), "s", "getPosition", {}).add2();
  onId3 = space(onId3).push({"s"}).getVar().push({"id3"}).getMember().push({"songname"}).getMember().add2().trace();
  Asm onLoad = space(Asm().push({"load "}).push({"ok"}).getVar().add2()).push({900});
  onLoad = call(onLoad, "s", "getDuration", {}).op(0x48).add2().trace();  // Less2
  for (bool streaming : {false, true}) {
    SCOPED_TRACE(streaming);
    Asm script;
    script.push({"s"}).push({0, "Sound"}).op(0x40).setVar();
    script.push({"s"}).getVar().push({"onID3"}).defineFunction("", {"ok"}, onId3).setMember();
    script.push({"s"}).getVar().push({"onLoad"}).defineFunction("", {"ok"}, onLoad).setMember();
    script = call(script, "s", "loadSound", {"tone.mp3", streaming}).pop();
    SoundSession s({frameScript(script), Tag{swf::ShowFrame{}}}, wholeFileReader(file));
    // onID3 fires before decoding gives a length, so duration and position read 0. In both load
    // modes onLoad comes later, with a duration above 900 ms.
    EXPECT_EQ(s.lines, (std::vector<std::string>{"id3 true 0 0 Tone", "load true true"}));
  }
}

TEST(SoundObject, AClipWhoseClassExtendsSoundIsASound) {
  // function C() { super(); trace(this.getVolume()); this.setVolume(40); trace(this.getVolume()); }
  // C extends Sound; Object.registerClass("item", C); attachMovie("item", "a", 1)
  constexpr std::uint16_t kPreloadThis = 0x01, kSuppressArguments = 0x08, kPreloadSuper = 0x10;
  const script::testing::Reg self{1}, super{2};
  Asm body;
  // A call with an undefined method name calls the value itself, so this runs the Sound
  // constructor on `this`.
  body.push({0, super, script::testing::Undef{}}).callMethod().pop();
  body.push({0, self, "getVolume"}).callMethod().trace();
  body.push({40, 1, self, "setVolume"}).callMethod().pop();
  body.push({0, self, "getVolume"}).callMethod().trace();
  Asm script;
  script.push({"C"}).defineFunction2("", 3, kPreloadThis | kSuppressArguments | kPreloadSuper, {}, body).setVar();
  script.push({"C"}).getVar().push({"Sound"}).getVar().op(0x69);  // Extends
  script.push({"C"}).getVar().push({"item", 2, "Object"}).getVar().push({"registerClass"}).callMethod().pop();
  // attachMovie builds sprite 2, exported as "item", and registerClass makes it run C. So "a"
  // starts at the default volume of 100.
  script.push({1, "a", "item", 3, "_root"}).getVar().push({"attachMovie"}).callMethod().pop();
  auto tags = toneTags();
  tags.push_back(Tag{swf::DefineSprite{2, 1, {Tag{swf::ShowFrame{}}}}});
  tags.push_back(Tag{swf::ExportAssets{{swf::AssetEntry{2, "item"}}}});
  tags.push_back(frameScript(script));
  tags.push_back(Tag{swf::ShowFrame{}});
  SoundSession s(tags);
  EXPECT_EQ(s.lines, (std::vector<std::string>{"100", "40"}));
}

TEST(SoundObject, ALoadStartedOnHearingOfAnotherIsToldInTheSameFrame) {
  // s.onLoad = function (ok) { trace("first " + ok); t = new Sound(); t.onLoad = function (ok) { trace("second " + ok); };
  //   t.loadSound("b.mp3", false); }; s.loadSound("a.mp3", false)   (no reader: both fail at once)
  Asm second = Asm().push({"second "}).push({"ok"}).getVar().add2().trace();
  Asm first = Asm().push({"first "}).push({"ok"}).getVar().add2().trace();
  first.push({"t"}).push({0, "Sound"}).op(0x40).setVar();
  first.push({"t"}).getVar().push({"onLoad"}).defineFunction("", {"ok"}, second).setMember();
  first = call(first, "t", "loadSound", {"b.mp3", false}).pop();
  Asm script;
  script.push({"s"}).push({0, "Sound"}).op(0x40).setVar();
  script.push({"s"}).getVar().push({"onLoad"}).defineFunction("", {"ok"}, first).setMember();
  script = call(script, "s", "loadSound", {"a.mp3", false}).pop();
  // With no reader both loads fail at once. The load started inside the first onLoad is still
  // reported in the same frame.
  SoundSession s({frameScript(script), Tag{swf::ShowFrame{}}});
  EXPECT_EQ(s.lines, (std::vector<std::string>{"first false", "second false"}));
}

TEST(SoundObject, DurationSetBeforeAnySoundMethodRanStaysTheObjectsOwn) {
  // s = new Sound(); s.duration = "x"; trace(s.duration); s.getVolume(); trace(s.duration);
  // t = new Sound(); t.duration = "y"; trace(t.duration)
  Asm script;
  script.push({"s"}).push({0, "Sound"}).op(0x40).setVar();
  script.push({"s"}).getVar().push({"duration", "x"}).setMember();
  script.push({"s"}).getVar().push({"duration"}).getMember().trace();
  // A Sound method runs between the write and the second read. The write of "x" still reads back
  // afterwards.
  script = call(script, "s", "getVolume", {}).pop();
  script.push({"s"}).getVar().push({"duration"}).getMember().trace();
  script.push({"t"}).push({0, "Sound"}).op(0x40).setVar();
  script.push({"t"}).getVar().push({"duration", "y"}).setMember();
  script.push({"t"}).getVar().push({"duration"}).getMember().trace();
  SoundSession s({frameScript(script), Tag{swf::ShowFrame{}}});
  EXPECT_EQ(s.lines, (std::vector<std::string>{"x", "x", "undefined"}));
}

}  // namespace
