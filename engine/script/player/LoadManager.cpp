/*
 * Script requests to load a movie, variables or data each become a pending entry in a shared list.
 * The host's fetcher fills the entry through a callback that holds only a weak pointer to that
 * list, and deliver() applies the entries once per frame. start() resolves the address against the
 * requesting movie's url, queues the entry and only then asks the fetcher, so even an answer given
 * at once finds its entry. deliver() takes ready entries asked for before the current frame, one
 * at a time in list order, and passes each to applyMovie, applyVariables or the data callback. A
 * movie that imports assets goes back into the list until every asset has answered, and init
 * events wait until every answer of the tick has been applied.
 */
#include "engine/script/player/LoadManager.h"

#include <algorithm>
#include <string_view>

#include "engine/core/Timeline.h"
#include "engine/script/player/ClipObject.h"
#include "engine/script/player/LoadForm.h"
#include "engine/script/player/PlayerScripts.h"
#include "engine/script/player/TextFieldObject.h"

namespace plavex::script {

namespace {

// Compares owners with a default handle: only a handle that never had an owner counts as empty. An
// expired handle keeps its owner and is not empty.
bool isEmptyHandle(const engine::WeakObjectHandle& h) {
  engine::WeakObjectHandle none;
  return !h.owner_before(none) && !none.owner_before(h);
}

// A movie of one empty frame: what a clip holds once its movie is unloaded, or when
// what arrived is not a movie.
std::shared_ptr<engine::MovieData> emptyMovie(std::uint32_t length) {
  // Both fileLength and bytes arrived are set to `length`, so this one-frame movie reads as fully
  // loaded.
  swf::SwfHeader header;
  header.signature = "FWS";
  header.version = 6;
  header.frameRate = 12;
  header.frameCount = 1;
  header.fileLength = length;
  auto movie = std::make_shared<engine::MovieData>(header);
  swf::Tag show;
  show.body = swf::ShowFrame{};
  movie->appendTag(show);
  movie->markComplete();
  movie->setBytesArrived(length);
  return movie;
}

}  // namespace

// The pending list sits behind a shared_ptr so fetcher callbacks can keep a weak_ptr to it. Once
// the manager is destroyed their lock fails and late answers are dropped.
struct LoadManager::Shared {
  std::vector<Pending> pending;
};

LoadManager::LoadManager(PlayerScripts& scripts) : scripts_(scripts), shared_(std::make_shared<Shared>()) {}

LoadManager::~LoadManager() = default;

// The root clip maps to level 0, and an object the player counts as a level maps to its depth as
// the level number. Any other clip becomes a weak handle with level -1. A null stage, or one with
// no display object, gives nullopt.
std::optional<LoadTarget> LoadManager::targetOf(StageObject* stage) const {
  if (!stage) return std::nullopt;
  engine::DisplayObject* object = nullptr;
  if (auto* clip = dynamic_cast<ClipObject*>(stage)) {
    if (clip->isRoot()) return LoadTarget{{}, 0};
    object = clip->object();
  } else if (auto* field = dynamic_cast<TextFieldObject*>(stage)) {
    object = field->object();
  }
  if (!object) return std::nullopt;
  engine::Player* player = scripts_.player();
  if (player && player->isLevel(*object)) return LoadTarget{{}, object->depth};
  return LoadTarget{object->handle, -1};
}

// For a clip target this is null once the clip has been destroyed.
StageObject* LoadManager::stageOf(const LoadTarget& target) const {
  if (target.level >= 0) return scripts_.level(target.level);
  auto strong = target.clip.lock();
  return strong ? scripts_.objectFor(strong) : nullptr;
}

// If either side is a level, only the level numbers are compared, so a level never matches a clip
// (level -1). Two clips match when they share an owner, but two empty handles never match.
bool LoadManager::sameTarget(const LoadTarget& a, const LoadTarget& b) const {
  if (a.level >= 0 || b.level >= 0) return a.level == b.level;
  return !a.clip.owner_before(b.clip) && !b.clip.owner_before(a.clip) && !isEmptyHandle(a.clip);
}

// The base address is looked up in order: the movie that `from`'s display object came from, then
// the root movie, then baseUrl_, and finally scripts_.movieUrl() when baseUrl_ is empty.
std::string LoadManager::baseFor(StageObject* from) const {
  engine::Player* player = scripts_.player();
  if (player && from) {
    engine::DisplayObject* object = nullptr;
    if (auto* clip = dynamic_cast<ClipObject*>(from)) object = clip->object();
    else if (auto* field = dynamic_cast<TextFieldObject*>(from)) object = field->object();
    if (object) {
      const engine::MovieData& movie = player->movieOf(*object);
      if (!movie.url().empty()) return movie.url();
    }
  }
  if (player && !player->movie().url().empty()) return player->movie().url();
  return baseUrl_.empty() ? scripts_.movieUrl() : baseUrl_;
}

// Read afresh on every call from _global.System.useCodepage; it is false when System is not an
// object.
bool LoadManager::useCodepage() const {
  Vm& vm = scripts_.vm();
  Value system = vm.getMember(Value(vm.global()), "System");
  return system.isObject() && vm.toBool(vm.getMember(system, "useCodepage"));
}

// Only own, enumerable, non-function members are sent, each name and value converted by
// encodeSentText. A null `from`, or one without a script object, sends nothing.
std::string LoadManager::variablesOf(StageObject* from) const {
  Vm& vm = scripts_.vm();
  Object* self = from ? vm.scriptObject(from) : nullptr;
  if (!self) return {};
  FormVariables vars;
  for (const auto& [name, flags] : self->ownNames()) {
    if (flags & prop::kDontEnum) continue;
    Value v = vm.getMember(Value(self), name);
    if (v.isObject() && v.object()->isFunction()) continue;
    vars.emplace_back(encodeSentText(name, useCodepage()), encodeSentText(vm.toString(v), useCodepage()));
  }
  return encodeForm(vars);
}

void LoadManager::start(Pending pending, const std::string& address, StageObject* from,
                        engine::FetchRequest request) {
  // askedAt is the frame count at the time of the request. deliver() bumps frame_ before it checks
  // askedAt < frame_, so a load started by a handler during deliver() waits for the next
  // deliver().
  pending.id = nextId_++;
  pending.askedAt = frame_;
  engine::ResolvedAddress resolved = engine::resolveLoadAddress(baseFor(from), address);
  pending.url = resolved.url;
  const std::uint64_t id = pending.id;
  shared_->pending.push_back(std::move(pending));
  // Only the first answer for this id is kept. A cancelled entry is no longer in the list, so its
  // answer is dropped.
  auto answer = [weak = std::weak_ptr<Shared>(shared_), id](engine::FetchResult result) {
    auto shared = weak.lock();
    if (!shared) return;
    for (auto& p : shared->pending)
      if (p.id == id && !p.result) p.result = std::move(result);
  };
  // A failure is recorded at once but still takes effect only on the next deliver(), like any real
  // answer.
  if (!resolved.ok() || !fetcher_) {
    engine::FetchResult failed;
    failed.error = resolved.ok() ? "nothing can be loaded here" : resolved.error;
    answer(std::move(failed));
    return;
  }
  request.url = resolved.url;
  fetcher_(request, answer);
}

void LoadManager::loadMovie(const LoadTarget& target, const std::string& address, StageObject* from,
                            engine::FetchRequest request, MovieLoadEvents events) {
  // Cancels first, so the new load replaces any movie load still pending for this target.
  cancel(target);
  Pending p;
  p.kind = Kind::Movie;
  p.target = target;
  p.events = std::move(events);
  start(std::move(p), address, from, std::move(request));
}

void LoadManager::loadVariables(const LoadTarget& target, const std::string& address, StageObject* from,
                                engine::FetchRequest request) {
  Pending p;
  p.kind = Kind::Variables;
  p.target = target;
  start(std::move(p), address, from, std::move(request));
}

void LoadManager::loadData(const std::string& address, StageObject* from, engine::FetchRequest request,
                           std::function<void(const engine::FetchResult&)> done) {
  Pending p;
  p.kind = Kind::Data;
  p.done = std::move(done);
  start(std::move(p), address, from, std::move(request));
}

// Only movie loads are dropped; variable loads into the same target stay.
bool LoadManager::cancel(const LoadTarget& target) {
  auto& list = shared_->pending;
  auto it = std::remove_if(list.begin(), list.end(),
                           [&](const Pending& p) { return p.kind == Kind::Movie && sameTarget(p.target, target); });
  const bool any = it != list.end();
  list.erase(it, list.end());
  return any;
}

// Cancels first so a pending load cannot later refill the emptied clip. A clip without a sprite is
// left as it is.
void LoadManager::unload(const LoadTarget& target) {
  cancel(target);
  engine::Player* player = scripts_.player();
  if (!player) return;
  if (target.level > 0) {
    player->unloadLevel(target.level);
    return;
  }
  if (target.level == 0) return;  // the root movie stays
  auto strong = target.clip.lock();
  engine::DisplayObject* clip = strong ? *strong : nullptr;
  if (clip && clip->sprite) player->loadIntoClip(*clip, emptyMovie(0));
}

// While a movie load for the target is pending, this reports {0, 0}. Level 0, or a target whose
// object has gone, reports the root movie.
std::pair<std::uint64_t, std::uint64_t> LoadManager::progress(const LoadTarget& target) const {
  for (const auto& p : shared_->pending)
    if (p.kind == Kind::Movie && sameTarget(p.target, target)) return {0, 0};
  engine::Player* player = scripts_.player();
  if (!player) return {0, 0};
  engine::DisplayObject* object = nullptr;
  if (target.level > 0) object = player->level(target.level);
  else if (auto strong = target.clip.lock()) object = *strong;
  const engine::MovieData& movie = target.level == 0 || !object ? player->movie() : player->movieOf(*object);
  return {movie.bytesLoaded(), movie.bytesTotal()};
}

// Each pass searches the list from the front, so entries take effect in the order they were
// queued. A movie re-queued to wait for its assets goes to the back. The guard caps a tick at
// 10000 entries.
void LoadManager::deliver() {
  ++frame_;
  engine::Player* player = scripts_.player();
  if (!player) return;
  std::vector<std::pair<LoadTarget, MovieLoadEvents>> initialised;
  // Handlers may start more loads: those wait for the next frame.
  for (std::size_t guard = 0; guard < 10000; ++guard) {
    auto& list = shared_->pending;
    auto it = std::find_if(list.begin(), list.end(), [&](const Pending& p) { return p.ready() && p.askedAt < frame_; });
    if (it == list.end()) break;
    // The entry is moved out and erased before it is handled, so handlers that cancel or start
    // loads cannot disturb it.
    Pending p = std::move(*it);
    list.erase(it);
    // A loaded movie's first frame runs once every answer of this tick has been heard.
    switch (p.kind) {
      // `continue` skips runQueue here, so a loaded movie's first frame waits for the runQueue
      // after the loop.
      case Kind::Movie: applyMovie(p, initialised); continue;
      case Kind::Variables: applyVariables(p); break;
      case Kind::Data:
        if (p.done) p.done(*p.result);
        break;
    }
    scripts_.runQueue();
  }
  if (initialised.empty()) return;
  // The loaded movies' first frames run, then their loaders hear of it, the newest first.
  scripts_.runQueue();
  for (auto it = initialised.rbegin(); it != initialised.rend(); ++it)
    if (it->second.init) it->second.init(it->first);
  scripts_.runQueue();
}

void LoadManager::applyMovie(Pending& p, std::vector<std::pair<LoadTarget, MovieLoadEvents>>& initialised) {
  engine::Player* player = scripts_.player();
  const engine::FetchResult& result = *p.result;
  // A level never counts as gone. A clip is gone when its handle has expired, points at nothing,
  // or has no sprite.
  auto targetGone = [&] {
    if (p.target.level >= 0) return false;
    auto strong = p.target.clip.lock();
    return !strong || !*strong || !(*strong)->sprite;
  };
  if (!result.ok || targetGone()) {
    if (p.events.error) p.events.error(p.target, result.ok ? "the target has gone" : "URLNotFound", result.httpStatus);
    return;
  }
  // p.movie is set only on the first pass. A re-queued entry skips reading the bytes and fetching
  // the assets again.
  if (!p.movie) {
    p.movie = engine::readMovieBytes(result.bytes);
    if (!p.movie) p.movie = engine::readImageMovie(result.bytes);
    if (!p.movie) p.movie = emptyMovie(0);  // neither movie nor picture: the clip is emptied all the same
    p.movie->setUrl(p.url);
    // The entry goes back into the list with its old askedAt, so it becomes eligible as soon as
    // ready() sees all asset answers.
    if (fetchAssets(p)) {
      shared_->pending.push_back(std::move(p));
      return;
    }
  }
  if (p.assets) resolveImports(p);
  std::shared_ptr<engine::MovieData> movie = p.movie;
  // The clip forgets its variables as the new movie starts arriving: what the loader's
  // handlers set from then on stays for the new movie.
  if (p.target.level < 0) scripts_.clearScriptState(**p.target.clip.lock());
  // A level comes into being as its movie starts arriving: the loader's handlers see it.
  if (p.target.level > 0) player->loadLevel(p.target.level, movie);
  // start, progress (with the bytes held right now) and complete all fire within this one call.
  if (p.events.start) p.events.start(p.target);
  if (p.events.progress) p.events.progress(p.target, movie->bytesLoaded(), movie->bytesTotal());
  if (p.events.complete) p.events.complete(p.target, result.httpStatus);
  // The handlers above may have removed the clip; if so, the movie is not placed and no init
  // follows.
  if (targetGone()) return;
  if (p.target.level == 0) return;  // the root movie is not replaced by scripts
  // A level target already received its movie through loadLevel above.
  if (p.target.level < 0) player->loadIntoClip(**p.target.clip.lock(), movie);
  setQueryVariables(p.target, p.url);
  initialised.emplace_back(p.target, std::move(p.events));
}

// Ready once the main answer is in and, when assets are being fetched, each of their slots has an
// answer.
bool LoadManager::Pending::ready() const {
  return result && (!assets || std::all_of(assets->begin(), assets->end(), [](const auto& r) { return r.has_value(); }));
}

// There is one slot per import, and each answer fills only its own slot, first answer winning.
// Import addresses resolve against the loaded movie's url. The callbacks hold a weak_ptr, so once
// resolveImports resets p.assets any late answer is dropped.
bool LoadManager::fetchAssets(Pending& p) {
  const auto& imports = p.movie->imports();
  if (imports.empty()) return false;
  p.assets = std::make_shared<std::vector<std::optional<engine::FetchResult>>>(imports.size());
  for (std::size_t i = 0; i < imports.size(); ++i) {
    auto answer = [weak = std::weak_ptr(p.assets), i](engine::FetchResult result) {
      if (auto assets = weak.lock(); assets && !(*assets)[i]) (*assets)[i] = std::move(result);
    };
    engine::ResolvedAddress resolved = engine::resolveLoadAddress(p.url, imports[i].tag.url);
    if (!resolved.ok() || !fetcher_) {
      answer(engine::FetchResult{});
      continue;
    }
    engine::FetchRequest request;
    request.url = resolved.url;
    fetcher_(request, answer);
  }
  return true;
}

// Imports whose answer failed or whose bytes are not a movie are skipped, which leaves their names
// unresolved.
void LoadManager::resolveImports(Pending& p) {
  const auto& imports = p.movie->imports();
  for (std::size_t i = 0; i < imports.size() && i < p.assets->size(); ++i) {
    const auto& answer = (*p.assets)[i];
    if (!answer || !answer->ok) continue;  // a missing asset movie leaves its names undefined
    std::shared_ptr<engine::MovieData> assets = engine::readMovieBytes(answer->bytes);
    if (!assets) continue;
    assets->setUrl(engine::resolveLoadAddress(p.url, imports[i].tag.url).url);
    p.movie->resolveImport(imports[i], assets);
  }
  // Dropping the slots means ready() no longer waits on assets and late answers find nothing.
  p.assets.reset();
}

void LoadManager::setQueryVariables(const LoadTarget& target, const std::string& url) {
  const std::size_t mark = url.find('?');
  if (mark == std::string::npos) return;
  std::string_view query(url);
  // For "a.swf?x=1&y=2#top" the query is "x=1&y=2". Without a '#', find returns npos, and substr
  // clamps the huge length to the end of the string.
  query = query.substr(mark + 1, query.find('#', mark) - mark - 1);
  StageObject* stage = stageOf(target);
  Vm& vm = scripts_.vm();
  Object* self = stage ? vm.scriptObject(stage) : nullptr;
  if (!self) return;
  for (auto& [name, value] : decodeLoadedForm(query, useCodepage()))
    vm.setMember(Value(self), name, Value(std::move(value)));
}

// A failed load, or a target that has gone, sets nothing and does not call variablesLoaded. Each
// decoded pair is stored as a string value.
void LoadManager::applyVariables(Pending& p) {
  const engine::FetchResult& result = *p.result;
  if (!result.ok) return;
  StageObject* target = stageOf(p.target);
  Vm& vm = scripts_.vm();
  Object* self = target ? vm.scriptObject(target) : nullptr;
  if (!self) return;
  for (auto& [name, value] : decodeLoadedForm(result.bytes, useCodepage()))
    vm.setMember(Value(self), name, Value(std::move(value)));
  scripts_.variablesLoaded(*target);
}

}  // namespace plavex::script
