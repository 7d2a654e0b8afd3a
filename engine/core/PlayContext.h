#pragma once
// What the timelines need while they run: the movie's dictionary, the script host and
// the change counter the stage uses to know that it must redraw.

#include <cstdint>
#include <memory>

#include "engine/core/Movie.h"
#include "engine/core/ScriptHost.h"
#include "engine/core/SoundSink.h"

namespace plavex::engine {

// A sprite that places itself (directly or through others) would nest without end.
inline constexpr int kMaxNesting = 32;
// Instances one tick may create (a sprite placing itself twice doubles on every level).
inline constexpr std::uint64_t kMaxInstancesPerTick = 100000;

struct PlayContext {
  const MovieData& movie;  // the root movie
  ScriptHost& scripts;
  std::uint64_t tick = 0;      // number of the tick being run
  std::uint64_t revision = 0;  // bumped by every visible change
  std::uint64_t nextSerial = 1;
  std::uint64_t instanceCounter = 0;  // numbers unnamed instances ("instance1", ...)
  int nesting = 0;  // sprites and buttons being created or run inside each other
  std::uint64_t createdThisTick = 0;  // instances created since the tick began
  std::uint64_t leavingObjects = 0;   // removed objects waiting for their unload handlers
  SoundSink* sounds = nullptr;        // where sound tags go; none: ignored
  // The movie whose dictionary the running timeline places from (a movie loaded into a
  // clip or a level has its own); null: the root movie.
  const std::shared_ptr<const MovieData>* dictionary = nullptr;
  void changed() { ++revision; }
  const MovieData& characters() const { return dictionary && *dictionary ? **dictionary : movie; }
};

// Makes `movie` (null: the root movie) the dictionary while a timeline or button runs.
class DictionaryScope {
 public:
  DictionaryScope(PlayContext& ctx, const std::shared_ptr<const MovieData>& movie)
      : ctx_(ctx), saved_(ctx.dictionary) {
    ctx.dictionary = &movie;
  }
  ~DictionaryScope() { ctx_.dictionary = saved_; }
  DictionaryScope(const DictionaryScope&) = delete;
  DictionaryScope& operator=(const DictionaryScope&) = delete;

 private:
  PlayContext& ctx_;
  const std::shared_ptr<const MovieData>* saved_;
};

}  // namespace plavex::engine
