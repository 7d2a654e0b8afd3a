#pragma once
// A movie played by the player core with its scripts, as the desktop player runs it:
// the movie's tags handed over, frames ticked, traces collected. Loads can be answered
// from memory and the scripts' clock can follow the frames, so runs are repeatable.

#include <cstddef>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/script/Assembler.h"
#include "engine/core/Movie.h"
#include "engine/core/Player.h"
#include "engine/core/Loader.h"
#include "engine/format/Records.h"
#include "engine/script/player/PlayerScripts.h"
#include "tests/engine/ShapeHit.h"

namespace plavex::engine::test {

inline const swf::Tag kShow{swf::ShowFrame{}};

inline swf::Tag doAction(const script::testing::Asm& code) { return swf::Tag{swf::DoAction{code.bytes()}}; }

// code += target.method(args...), the arguments in call order, its result dropped.
inline script::testing::Asm& callDropped(script::testing::Asm& code, const std::string& target,
                                         const std::string& method, const std::vector<script::testing::PushItem>& args) {
  for (auto it = args.rbegin(); it != args.rend(); ++it) code.push({*it});
  return code.push({static_cast<int>(args.size()), target}).getVar().push({method}).callMethod().pop();
}

struct SessionOptions {
  int version = 8;
  script::ScriptLimits limits{};
  // Tags handed over before the first frame; the rest never arrive.
  std::size_t tagsArrived = std::numeric_limits<std::size_t>::max();
  bool complete = true;
  HitTester hitTester;  // none: the pointer hits nothing
  // Loads answered at once from these files (by address); without them, no fetcher.
  std::optional<std::map<std::string, std::string>> files;
  std::string url;          // the movie's own address
  bool frameClock = false;  // the scripts' clock advances 100 ms a tick
};

struct PlayerSession {
  explicit PlayerSession(const swf::Movie& source, SessionOptions options = {})
      : files(std::move(options.files)), movie(std::make_shared<MovieData>(source.header)) {
    if (!options.url.empty()) movie->setUrl(options.url);
    scripts = std::make_shared<script::PlayerScripts>(
        options.version, [this](const std::string& l) { lines.push_back(l); }, options.limits);
    if (files) scripts->setFetcher([this](const FetchRequest& request, FetchDone done) { answer(request, done); });
    if (options.frameClock) {
      frameClock = true;
      scripts->vm().setClock([this] { return clockMs; });
    }
    player = std::make_unique<Player>(movie, scripts);
    scripts->attach(*player);
    if (options.hitTester) player->setHitTester(std::move(options.hitTester));
    for (std::size_t i = 0; i < options.tagsArrived && i < source.tags.size(); ++i) movie->appendTag(source.tags[i]);
    if (options.complete) movie->markComplete();
    player->framesArrived();
    scripts->afterFrame();
  }
  PlayerSession(const PlayerSession&) = delete;
  PlayerSession& operator=(const PlayerSession&) = delete;

  void tick(int n = 1) {
    for (int i = 0; i < n; ++i) {
      if (frameClock) clockMs += 100;
      player->tick();
      scripts->afterFrame();
    }
  }
  void click(double x, double y) {
    player->mouseMove(x, y);
    player->mouseDown(x, y);
    player->mouseUp(x, y);
  }

  std::optional<std::map<std::string, std::string>> files;
  std::vector<FetchRequest> requests;
  bool frameClock = false;
  double clockMs = 0;
  std::shared_ptr<MovieData> movie;
  std::shared_ptr<script::PlayerScripts> scripts;
  std::unique_ptr<Player> player;
  std::vector<std::string> lines;

 private:
  void answer(const FetchRequest& request, const FetchDone& done) {
    requests.push_back(request);
    FetchResult r;
    auto it = files->find(request.url);
    if (it != files->end()) r.ok = true, r.bytes = it->second;
    else r.error = "no such file";
    done(std::move(r));
  }
};

}  // namespace plavex::engine::test
