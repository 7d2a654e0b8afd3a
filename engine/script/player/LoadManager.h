#pragma once
// The loads a movie's scripts start: movies into clips and levels, variables into
// timelines, data for LoadVars and XML. Each goes through the host's fetcher; what has
// arrived takes effect after a frame, in the order the loads were asked for, so a
// movie plays the same way whenever its files arrive within a frame.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/DisplayList.h"
#include "engine/core/Loader.h"

namespace plavex::script {

class PlayerScripts;
class StageObject;

// Where a movie or variables go: a clip on the stage, or a level (0 is the root).
struct LoadTarget {
  engine::WeakObjectHandle clip;
  int level = -1;
};

// What a MovieClipLoader hears about one of its loads.
struct MovieLoadEvents {
  std::function<void(const LoadTarget&)> start;
  std::function<void(const LoadTarget&, std::uint64_t loaded, std::uint64_t total)> progress;
  std::function<void(const LoadTarget&, int httpStatus)> complete;
  std::function<void(const LoadTarget&)> init;  // after the movie's first frame ran
  std::function<void(const LoadTarget&, const std::string& error, int httpStatus)> error;
};

class LoadManager {
 public:
  explicit LoadManager(PlayerScripts& scripts);
  ~LoadManager();
  LoadManager(const LoadManager&) = delete;
  LoadManager& operator=(const LoadManager&) = delete;

  // Without a fetcher every load fails.
  void setFetcher(engine::Fetcher fetcher) { fetcher_ = std::move(fetcher); }
  // The root movie's address, when the movie does not know its own.
  void setBaseUrl(std::string url) { baseUrl_ = std::move(url); }

  // Where shared objects are stored (empty: they live for the session only).
  void setSharedObjectFolder(std::string folder) { sharedObjectFolder_ = std::move(folder); }
  const std::string& sharedObjectFolder() const { return sharedObjectFolder_; }
  // The address of the movie `from` belongs to (the root movie's for null).
  std::string movieUrlOf(StageObject* from) const { return baseFor(from); }

  // The target a script names: a clip, a path, or a level number.
  std::optional<LoadTarget> targetOf(StageObject* stage) const;
  StageObject* stageOf(const LoadTarget& target) const;

  // `address` resolves against the movie that `from` belongs to. A new movie load into a
  // target replaces one still pending for it.
  void loadMovie(const LoadTarget& target, const std::string& address, StageObject* from,
                 engine::FetchRequest request = {}, MovieLoadEvents events = {});
  // An empty clip or level: the movie loaded there goes (a level is removed).
  void unload(const LoadTarget& target);
  void loadVariables(const LoadTarget& target, const std::string& address, StageObject* from,
                     engine::FetchRequest request = {});
  // Data for LoadVars and XML: `done` hears the outcome when it takes effect.
  void loadData(const std::string& address, StageObject* from, engine::FetchRequest request,
                std::function<void(const engine::FetchResult&)> done);
  // Bytes of a target's movie: loaded and total (what is there when nothing is pending).
  std::pair<std::uint64_t, std::uint64_t> progress(const LoadTarget& target) const;
  // Drops a pending movie load into the target; whether there was one.
  bool cancel(const LoadTarget& target);

  // After each frame: what has arrived takes effect.
  void deliver();

  // The variables a load sends: the timeline's own, url-encoded.
  std::string variablesOf(StageObject* from) const;
  bool useCodepage() const;

 private:
  enum class Kind { Movie, Variables, Data };
  struct Pending {
    std::uint64_t id = 0;
    Kind kind = Kind::Data;
    LoadTarget target;
    std::string url;
    std::uint64_t askedAt = 0;
    std::optional<engine::FetchResult> result;
    MovieLoadEvents events;
    std::function<void(const engine::FetchResult&)> done;
    // A movie that imports from others waits, read, until their answers are in.
    std::shared_ptr<engine::MovieData> movie;
    std::shared_ptr<std::vector<std::optional<engine::FetchResult>>> assets;
    bool ready() const;
  };
  struct Shared;  // what the fetchers' answers reach, even after this object has gone

  void start(Pending pending, const std::string& address, StageObject* from, engine::FetchRequest request);
  std::string baseFor(StageObject* from) const;
  bool sameTarget(const LoadTarget& a, const LoadTarget& b) const;
  void applyMovie(Pending& p, std::vector<std::pair<LoadTarget, MovieLoadEvents>>& initialised);
  void applyVariables(Pending& p);
  // Asks for the asset movies `p`'s movie imports from; false when it imports nothing.
  bool fetchAssets(Pending& p);
  void resolveImports(Pending& p);
  // A loaded movie's root starts with the variables in the query of its address.
  void setQueryVariables(const LoadTarget& target, const std::string& url);

  PlayerScripts& scripts_;
  engine::Fetcher fetcher_;
  std::string baseUrl_;
  std::string sharedObjectFolder_;
  std::shared_ptr<Shared> shared_;
  std::uint64_t frame_ = 0;
  std::uint64_t nextId_ = 1;
};

}  // namespace plavex::script
