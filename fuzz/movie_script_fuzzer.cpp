// libFuzzer target for scripted movies: the input is read as a SWF and its scripts
// run as the player orders them, on a small stage that follows the root timeline:
// each frame its init scripts, its frame scripts, the clip events of the clips it
// places and the actions of its buttons, then the play head moves on (play, stop and
// goto from the scripts steer it). Runs are bounded in frames and scripts; nothing
// may crash or touch memory it does not own, whatever the movie holds.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "engine/format/SwfReader.h"
#include "fuzz/FuzzStage.h"

namespace {

using namespace plavex;
using Code = std::vector<std::uint8_t>;

constexpr int kMaxTicks = 24;
constexpr int kMaxRuns = 64;
constexpr std::size_t kMaxClips = 16;

struct ClipEvent {
  fuzz::FuzzClip* clip;
  Code code;
};

struct FrameScripts {
  std::vector<Code> init;
  std::vector<Code> actions;
  std::vector<ClipEvent> clipEvents;
  std::vector<Code> buttons;
};

// Sprite frame scripts, kept on the clips that place them by name.
void addSpriteScripts(fuzz::FuzzClip& clip, const swf::DefineSprite& sprite) {
  int frame = 0;
  for (const swf::Tag& tag : sprite.tags) {
    if (std::holds_alternative<swf::ShowFrame>(tag.body)) ++frame;
    else if (const auto* a = std::get_if<swf::DoAction>(&tag.body)) clip.addFrameScript(frame, a->actions);
  }
}

std::vector<FrameScripts> collect(const swf::Movie& movie, fuzz::FuzzHost& host) {
  std::vector<FrameScripts> frames(1);
  std::map<std::uint16_t, const swf::DefineSprite*> sprites;
  std::size_t clips = 0;
  for (const swf::Tag& tag : movie.tags) {
    FrameScripts& frame = frames.back();
    std::visit(
        [&](const auto& body) {
          using T = std::decay_t<decltype(body)>;
          if constexpr (std::is_same_v<T, swf::ShowFrame>) {
            frames.emplace_back();
          } else if constexpr (std::is_same_v<T, swf::DoAction>) {
            frame.actions.push_back(body.actions);
          } else if constexpr (std::is_same_v<T, swf::DoInitAction>) {
            frame.init.push_back(body.actions);
          } else if constexpr (std::is_same_v<T, swf::DefineSprite>) {
            sprites[body.id] = &body;
          } else if constexpr (std::is_same_v<T, swf::DefineButton>) {
            if (!body.actions.empty()) frame.buttons.push_back(body.actions);
            for (const auto& cond : body.condActions) frame.buttons.push_back(cond.actions);
          } else if constexpr (std::is_same_v<T, swf::PlaceObject>) {
            if (body.move || !body.name || clips >= kMaxClips) return;
            const swf::DefineSprite* sprite = nullptr;
            if (body.characterId)
              if (auto it = sprites.find(*body.characterId); it != sprites.end()) sprite = it->second;
            fuzz::FuzzClip& clip = host.rootClip().addChild(*body.name, sprite ? sprite->frameCount : 1);
            ++clips;
            if (sprite) addSpriteScripts(clip, *sprite);
            if (body.clipActions)
              for (const auto& record : body.clipActions->records) frame.clipEvents.push_back({&clip, record.actions});
          }
        },
        tag.body);
  }
  if (frames.size() > 1 && frames.back().actions.empty() && frames.back().init.empty()) frames.pop_back();
  return frames;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  swf::ReadOptions options;
  options.maxMovieBytes = 4u << 20;
  swf::ReadResult read = swf::readSwf(std::span<const std::uint8_t>(data, size), options);
  if (!read.headerRead) return 0;

  // The stage is made before the machine so that it outlives it.
  fuzz::FuzzHost host(1);
  std::vector<FrameScripts> frames = collect(read.movie, host);
  host.rootClip().setTotalFrames(static_cast<int>(frames.size()));
  for (std::size_t f = 0; f < frames.size(); ++f)
    for (const Code& code : frames[f].actions) host.rootClip().addFrameScript(static_cast<int>(f), code);

  script::ScriptLimits limits;
  limits.maxRecursion = 48;
  limits.timeout = std::chrono::milliseconds(25);
  script::Vm vm(std::max<int>(1, read.movie.header.version), &host, limits);
  fuzz::FuzzClip& root = host.rootClip();
  std::vector<bool> initDone(frames.size(), false);
  int runs = 0;
  auto run = [&](const Code& code, fuzz::FuzzClip& clip) {
    if (runs++ < kMaxRuns) vm.run(code, vm.scriptObject(&clip));
  };
  for (int tick = 0; tick < kMaxTicks && runs < kMaxRuns; ++tick) {
    auto f = static_cast<std::size_t>(root.currentFrame()) % frames.size();
    FrameScripts& frame = frames[f];
    if (!initDone[f]) {
      initDone[f] = true;
      for (const Code& code : frame.init) run(code, root);
    }
    for (const Code& code : frame.actions) run(code, root);
    for (ClipEvent& event : frame.clipEvents) run(event.code, *event.clip);
    for (const Code& code : frame.buttons) run(code, root);
    vm.runTimers();
    vm.collectGarbage();
    root.advance();
  }
  return 0;
}
