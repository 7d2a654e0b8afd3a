#include "engine/script/player/SoundObject.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <unordered_map>

#include "engine/script/player/ClipObject.h"
#include "engine/script/player/PlayerScripts.h"
#include "engine/sound/LoadedSound.h"
#include "engine/sound/MovieSound.h"

namespace plavex::script {

int panOf(const sound::ChannelTransform& t) {
  const auto magnitude = [](int v) { return v == INT_MIN ? static_cast<long long>(INT_MAX) + 1 : std::llabs(v); };
  const long long pan = t.leftToLeft != 100 ? 100 - magnitude(t.leftToLeft) : magnitude(t.rightToRight) - 100;
  return static_cast<int>(pan);
}

sound::ChannelTransform withPan(sound::ChannelTransform t, int pan) {
  const long long p = pan;
  t.leftToLeft = p > 0 ? static_cast<int>(100 - p) : 100;
  t.rightToRight = p < 0 ? static_cast<int>(100 + p) : 100;
  t.leftToRight = t.rightToLeft = 0;
  return t;
}

int saturatedInt(double n) {
  if (!std::isfinite(n) || n >= 2147483648.0 || n <= -2147483649.0) return INT_MIN;
  return static_cast<int>(std::trunc(n));
}

namespace {

// Hidden slots of a Sound object.
enum Slot : std::size_t { kMarker, kTarget, kPath, kSoundId, kVoice, kSlotCount };
constexpr const char* kMarkerText = "\x01Sound";

// A clip whose registered class extends Sound is one too: super() made it one.
bool isSound(Object* o) {
  return o && (o->kind() == ObjectKind::Plain || o->kind() == ObjectKind::Stage) && o->internalSlots.size() == kSlotCount && o->internalSlots[kMarker].isString() &&
         o->internalSlots[kMarker].string() == kMarkerText;
}

// The settings of the clips scripts' Sound objects control, and the way to the mixer.
class SoundService {
 public:
  explicit SoundService(PlayerScripts& scripts) : scripts_(scripts) {}

  // What a Sound object controls: group 0 is the movie; none when its clip has gone.
  std::optional<sound::Mixer::GroupId> groupOf(Object* self) {
    const Value& target = self->internalSlots[kTarget];
    if (target.isUndefined()) return 0;
    ClipObject* clip = clipFor(target);
    // The Sound follows the path its clip had: a clip that has gone stands for the one now
    // at its place (a clip made again), and a renamed clip is looked for by its old path.
    const Value& path = self->internalSlots[kPath];
    if (path.isString() && (!clip || !clip->alive() || scripts_.vm().targetPath(clip) != path.string()))
      clip = clipFor(path);
    if (!clip || !clip->alive()) return std::nullopt;
    if (clip->isRoot()) return 0;
    const auto key = reinterpret_cast<sound::Mixer::GroupId>(clip->handle().get());
    auto& group = groups_[key];
    if (group.clip.lock() != clip->handle()) group = Group{clip->handle(), {}};
    return key;
  }

  sound::ChannelTransform transform(sound::Mixer::GroupId group) {
    if (group == 0) return movie_;
    auto it = groups_.find(group);
    return it == groups_.end() ? sound::ChannelTransform{} : it->second.transform;
  }

  void setTransform(sound::Mixer::GroupId group, const sound::ChannelTransform& t) {
    if (group == 0) movie_ = t;
    else groups_[group].transform = t;
    if (auto* s = movieSound()) s->mixer().setTransform(s->owner(), group, t);
  }

  // A sound file being loaded, or loaded, for a Sound object.
  struct Load {
    sound::LoadedSound sound;
    bool streaming = false;
    std::uint64_t total = 0;
    bool ok = false;  // with sound.finished(): the whole file was read
    // What the scripts have been told, and the stream's progress.
    bool id3Told = false, loadTold = false, completeTold = false;
    std::size_t streamed = 0;  // frames handed to the stream voice
    bool streamStopped = false;
    sound::Mixer::GroupChain groups;
    sound::Mixer::StreamKey key() const { return reinterpret_cast<sound::Mixer::StreamKey>(this); }
  };
  // The load behind a Sound object's sound number, if it is one.
  std::shared_ptr<Load> load(const Value& soundId) {
    if (!soundId.isNumber() || soundId.number() < kLoadedSoundBase) return nullptr;
    auto it = loads_.find(static_cast<int>(soundId.number() - kLoadedSoundBase));
    return it == loads_.end() ? nullptr : it->second;
  }
  // A new load and the sound number that names it.
  std::pair<std::shared_ptr<Load>, double> newLoad() {
    auto load = std::make_shared<Load>();
    const int id = nextLoad_++;
    loads_.emplace(id, load);
    return {load, kLoadedSoundBase + id};
  }
  void forget(const Value& soundId) {
    if (soundId.isNumber() && soundId.number() >= kLoadedSoundBase)
      loads_.erase(static_cast<int>(soundId.number() - kLoadedSoundBase));
  }
  // Sound numbers at and above this are loaded files (defined sounds are 16-bit).
  static constexpr double kLoadedSoundBase = 0x10000;

  // The movie's sound, when the player has one.
  sound::MovieSound* movieSound() {
    engine::Player* player = scripts_.player();
    return player ? dynamic_cast<sound::MovieSound*>(player->context().sounds) : nullptr;
  }

  PlayerScripts& scripts() { return scripts_; }

  // A load's poll runs at the end of every frame too, so that what has arrived is told
  // in the frame it arrived in, whatever the timer's pace.
  void watchLoad(int pollTimer) { loadPolls_.push_back(pollTimer); }
  // A load that a script starts on hearing of another is polled in the same frame, so a
  // chain of files read whole is told at once; the bound stops a script that loads again
  // on every load from running forever.
  void pollLoads() {
    constexpr int kMaxRounds = 64;
    std::vector<int> polls = std::move(loadPolls_), kept;
    loadPolls_.clear();
    for (int round = 0; round < kMaxRounds && !polls.empty(); ++round) {
      for (int id : polls)
        if (scripts_.vm().fireTimer(id)) kept.push_back(id);
      polls = std::move(loadPolls_);
      loadPolls_.clear();
    }
    kept.insert(kept.end(), polls.begin(), polls.end());
    loadPolls_ = std::move(kept);
  }

 private:
  ClipObject* clipFor(const Value& target) {
    if (Object* o = target.object(); o && o->kind() == ObjectKind::Stage)
      return dynamic_cast<ClipObject*>(o->stage);
    if (!target.isString()) return nullptr;
    // A path from the root, in either notation.
    Vm& vm = scripts_.vm();
    Value at(vm.scriptObject(scripts_.rootClip()));
    std::string path = target.string(), part;
    for (char& c : path)
      if (c == '/') c = '.';
    std::size_t from = 0;
    while (from <= path.size()) {
      const std::size_t dot = std::min(path.find('.', from), path.size());
      part = path.substr(from, dot - from);
      from = dot + 1;
      if (part.empty() || namesEqual(part, "_root", false) || namesEqual(part, "_level0", false)) continue;
      at = vm.getMember(at, part);
    }
    Object* o = at.object();
    return o && o->kind() == ObjectKind::Stage ? dynamic_cast<ClipObject*>(o->stage) : nullptr;
  }

  struct Group {
    engine::WeakObjectHandle clip;
    sound::ChannelTransform transform;
  };
  PlayerScripts& scripts_;
  std::unordered_map<int, std::shared_ptr<Load>> loads_;
  int nextLoad_ = 1;
  sound::ChannelTransform movie_;
  std::unordered_map<sound::Mixer::GroupId, Group> groups_;
  std::vector<int> loadPolls_;
};

// The prototype's duration and position getters, kept in its internal slots until a Sound
// method first runs: before that a script's own values of those names on a Sound stay.
void addPendingAccessors(Object* proto) {
  if (proto->internalSlots.size() != 2) return;
  const char* names[] = {"duration", "position"};
  for (std::size_t i = 0; i < 2; ++i) {
    proto->defineAccessor(names[i], proto->internalSlots[i].object(), nullptr);
    proto->setFlags(names[i], prop::kDontEnum, 0);
  }
  proto->internalSlots.clear();
}

double millis(std::size_t frames) { return std::round(static_cast<double>(frames) * 1000.0 / 44100.0); }

// How often a playing sound is checked for its end.
constexpr double kCompletionPollMs = 10;

}  // namespace

Object* id3Object(Vm& vm, const sound::Id3Tag& tag) {
  // The tag object has no prototype: it reads as undefined when printed or compared.
  Object* o = vm.newObject();
  o->setProto(nullptr);
  std::vector<Value> comments;
  for (const auto& frame : tag.frames) {
    const std::string alias = sound::id3PropertyAlias(frame.id);
    if (!alias.empty()) o->setOwn(alias, Value(frame.text));
    if (frame.id == "COMM") {
      // Every comment is kept, in file order, where the first one was; "comment" is the last.
      if (comments.empty()) o->setOwn(frame.id, Value());
      comments.push_back(Value(frame.text));
      continue;
    }
    o->setOwn(frame.id, Value(frame.text));
  }
  if (!comments.empty()) o->setOwn("COMM", Value(vm.newArray(std::move(comments))));
  return o;
}

void installSoundObject(PlayerScripts& scripts) {
  Vm& vm = scripts.vm();
  auto service = std::make_shared<SoundService>(scripts);
  Object* proto = vm.newObject();
  Object* ctor = vm.newFunction(
      [](Vm& vm, const CallArgs& a) -> Value {
        Object* self = a.thisValue.object();
        if (!self) return Value();
        self->internalSlots.assign(kSlotCount, Value());
        self->internalSlots[kMarker] = Value(std::string(kMarkerText));
        self->internalSlots[kTarget] = a[0];
        if (Object* o = a[0].object(); o && o->kind() == ObjectKind::Stage && o->stage)
          self->internalSlots[kPath] = Value(vm.targetPath(o->stage));
        return Value();
      },
      proto);
  vm.global()->setOwn("Sound", ctor, prop::kDontEnum);

  // A method of Sound objects; undefined for anything else.
  using Body = std::function<Value(Vm&, Object*, const CallArgs&)>;
  auto method = [&](const char* name, Body body) {
    vm.defineMethod(proto, name, [proto, body = std::move(body)](Vm& vm, const CallArgs& a) -> Value {
      addPendingAccessors(proto);
      Object* self = a.thisValue.object();
      if (!isSound(self)) return Value();
      return body(vm, self, a);
    });
  };
  // A getter or setter of the clip's transform; undefined when the clip has gone.
  using TransformBody = std::function<Value(Vm&, sound::ChannelTransform&, const CallArgs&)>;
  auto transformMethod = [&](const char* name, bool changes, TransformBody body) {
    method(name, [service, changes, body = std::move(body)](Vm& vm, Object* self, const CallArgs& a) -> Value {
      auto group = service->groupOf(self);
      if (!group) return Value();
      sound::ChannelTransform t = service->transform(*group);
      Value out = body(vm, t, a);
      if (changes) service->setTransform(*group, t);
      return out;
    });
  };

  transformMethod("getVolume", false, [](Vm&, sound::ChannelTransform& t, const CallArgs&) {
    return Value(static_cast<double>(t.volume));
  });
  transformMethod("setVolume", true, [](Vm& vm, sound::ChannelTransform& t, const CallArgs& a) {
    t.volume = a.size() == 0 ? 0 : saturatedInt(vm.toNumber(a[0]));
    return Value();
  });
  transformMethod("getPan", false, [](Vm&, sound::ChannelTransform& t, const CallArgs&) {
    return Value(static_cast<double>(panOf(t)));
  });
  transformMethod("setPan", true, [](Vm& vm, sound::ChannelTransform& t, const CallArgs& a) {
    t = withPan(t, a.size() == 0 ? 0 : saturatedInt(vm.toNumber(a[0])));
    return Value();
  });
  transformMethod("getTransform", false, [](Vm& vm, sound::ChannelTransform& t, const CallArgs&) {
    Object* o = vm.newObject();
    o->setOwn("ll", Value(static_cast<double>(t.leftToLeft)));
    o->setOwn("lr", Value(static_cast<double>(t.leftToRight)));
    o->setOwn("rr", Value(static_cast<double>(t.rightToRight)));
    o->setOwn("rl", Value(static_cast<double>(t.rightToLeft)));
    return Value(o);
  });
  transformMethod("setTransform", true, [](Vm& vm, sound::ChannelTransform& t, const CallArgs& a) {
    Object* o = a[0].object();
    if (!o) return Value();
    auto read = [&](const char* name, int& field) {
      // Only the object's own shares count, not ones it inherits.
      if (!o->findOwn(name)) return;
      Value v = vm.getMember(a[0], name);
      if (v.isUndefined()) return;
      const double n = vm.toNumber(v);
      // Fractional shares leave the setting as it was.
      if (std::isfinite(n) && n != std::trunc(n)) return;
      field = toInt32(n);
    };
    read("ll", t.leftToLeft);
    read("lr", t.leftToRight);
    read("rl", t.rightToLeft);
    read("rr", t.rightToRight);
    return Value();
  });

  method("attachSound", [service](Vm& vm, Object* self, const CallArgs& a) -> Value {
    auto* sounds = service->movieSound();
    if (!sounds || a.size() == 0) return Value();
    auto id = sounds->exportedSound(vm.toString(a[0]));
    if (!id) return Value();
    service->forget(self->internalSlots[kSoundId]);
    self->internalSlots[kSoundId] = Value(static_cast<double>(*id));
    self->internalSlots[kVoice] = Value();
    return Value();
  });

  // The attached sound's samples, or null.
  auto samplesOf = [service](Object* self) -> sound::SoundSamples {
    auto* sounds = service->movieSound();
    if (!sounds || !self->internalSlots[kSoundId].isNumber()) return nullptr;
    if (auto load = service->load(self->internalSlots[kSoundId])) return load->sound.samples();
    return sounds->soundSamples(static_cast<std::uint16_t>(self->internalSlots[kSoundId].number()));
  };
  auto duration = [service, samplesOf](Vm&, Object* self, const CallArgs&) -> Value {
    // A file being loaded is as long as what has been decoded of it.
    if (auto load = service->load(self->internalSlots[kSoundId])) return Value(millis(load->sound.frames()));
    auto samples = samplesOf(self);
    if (!samples) return Value();
    return Value(millis(samples->size() / 2));
  };
  auto position = [service, samplesOf](Vm&, Object* self, const CallArgs&) -> Value {
    auto* sounds = service->movieSound();
    auto load = service->load(self->internalSlots[kSoundId]);
    // A streaming file is where its stream has been heard.
    if (load && sounds && load->streaming && !self->internalSlots[kVoice].isNumber()) {
      const std::uint64_t heard = sounds->mixer().streamPlayed(sounds->owner(), load->key());
      return Value(millis(static_cast<std::size_t>(std::min<std::uint64_t>(heard, load->sound.frames()))));
    }
    auto samples = samplesOf(self);
    if (!samples) return load ? Value(0.0) : Value();
    const Value& voice = self->internalSlots[kVoice];
    if (!voice.isNumber()) return Value(0.0);
    auto at = sounds->mixer().voicePosition(static_cast<sound::Mixer::VoiceId>(voice.number()));
    // A sound that has ended reports its full length.
    return Value(millis(at ? *at : samples->size() / 2));
  };
  // Movies before version 6 see only the volume, pan, transform and playing methods.
  if (vm.version() >= 6) {
    method("getDuration", duration);
    method("getPosition", position);
    Object* durationGetter = vm.newFunction([duration](Vm& vm, const CallArgs& a) -> Value {
      Object* self = a.thisValue.object();
      return isSound(self) ? duration(vm, self, a) : Value();
    });
    Object* positionGetter = vm.newFunction([position](Vm& vm, const CallArgs& a) -> Value {
      Object* self = a.thisValue.object();
      return isSound(self) ? position(vm, self, a) : Value();
    });
    proto->internalSlots = {Value(durationGetter), Value(positionGetter)};
  }

  method("start", [service, samplesOf](Vm& vm, Object* self, const CallArgs& a) -> Value {
    auto samples = samplesOf(self);
    auto group = service->groupOf(self);
    if (!samples || !group) return Value();
    auto* sounds = service->movieSound();
    const double seconds = a.size() > 0 ? vm.toNumber(a[0]) : 0.0;
    const double loops = a.size() > 1 ? vm.toNumber(a[1]) : 1.0;
    const std::size_t offset =
        std::isfinite(seconds) && seconds > 0 ? static_cast<std::size_t>(std::min(seconds, 1e6) * 44100.0) : 0;
    const int loopCount = std::isfinite(loops) && loops > 1 ? static_cast<int>(std::min(loops, 1e6)) : 1;
    const auto id = static_cast<int>(self->internalSlots[kSoundId].number());
    if (auto load = service->load(self->internalSlots[kSoundId]); load && load->streaming) {
      load->streamStopped = true;
      sounds->mixer().clearStream(sounds->owner(), load->key());
    }
    const auto voice = sounds->mixer().startVoice(sounds->owner(), *group, id, samples, offset, loopCount);
    self->internalSlots[kVoice] = Value(static_cast<double>(voice));
    if (voice == 0) return Value();
    // onSoundComplete once the voice has ended: a polling timer that removes itself.
    auto timerId = std::make_shared<int>(0);
    Object* poll = vm.newFunction([service, voice, timerId](Vm& vm, const CallArgs& pa) -> Value {
      auto* sounds = service->movieSound();
      if (sounds && sounds->mixer().voicePosition(voice)) return Value();
      vm.removeTimer(*timerId);
      Value fn = vm.getMember(pa.thisValue, "onSoundComplete");
      if (Object* f = fn.object(); f && f->isFunction() && sounds) vm.callValue(fn, pa.thisValue, {});
      return Value();
    });
    *timerId = vm.addTimer(Value(poll), Value(self), {}, kCompletionPollMs, {}, false);
    return Value();
  });

  method("stop", [service](Vm& vm, Object* self, const CallArgs& a) -> Value {
    auto* sounds = service->movieSound();
    auto group = service->groupOf(self);
    if (!sounds || !group) return Value();
    int soundId = -1;
    if (a.size() > 0 && !a[0].isUndefined()) {
      auto id = sounds->exportedSound(vm.toString(a[0]));
      if (!id) return Value();
      soundId = *id;
    }
    sounds->mixer().stopGroup(sounds->owner(), *group, soundId);
    if (auto load = service->load(self->internalSlots[kSoundId]); load && soundId < 0) {
      load->streamStopped = true;
      sounds->mixer().clearStream(sounds->owner(), load->key());
    }
    return Value();
  });

  if (vm.version() < 6) return;
  method("getBytesLoaded", [service](Vm&, Object* self, const CallArgs&) -> Value {
    auto load = service->load(self->internalSlots[kSoundId]);
    return load ? Value(static_cast<double>(load->sound.bytesLoaded())) : Value();
  });
  method("getBytesTotal", [service](Vm&, Object* self, const CallArgs&) -> Value {
    auto load = service->load(self->internalSlots[kSoundId]);
    if (!load) return Value();
    return Value(static_cast<double>(load->sound.finished() ? load->sound.bytesLoaded() : load->total));
  });
  method("loadSound", [service](Vm& vm, Object* self, const CallArgs& a) -> Value {
    auto* sounds = service->movieSound();
    if (!sounds || a.size() == 0) return Value();
    auto group = service->groupOf(self);
    // The sound it had goes.
    if (auto old = service->load(self->internalSlots[kSoundId])) {
      old->streamStopped = true;
      sounds->mixer().clearStream(sounds->owner(), old->key());
    }
    service->forget(self->internalSlots[kSoundId]);
    auto [load, soundNumber] = service->newLoad();
    load->streaming = vm.toBool(a[1]);
    if (group && *group != 0) load->groups = {*group};
    self->internalSlots[kSoundId] = Value(soundNumber);
    self->internalSlots[kVoice] = Value();
    // The reader only feeds the load; scripts hear of it from the poll below, in the
    // machine's own time.
    const std::string address = vm.toString(a[0]);
    sound::SoundFileSink sink = [load = load](const sound::SoundFileProgress& p) {
      if (load->sound.finished()) return;
      if (p.total) load->total = p.total;
      load->sound.append(p.bytes);
      if (p.finished) {
        load->ok = p.ok;
        load->sound.finish();
      }
    };
    if (const auto& reader = sounds->fileReader()) reader(address, std::move(sink));
    else sink(sound::SoundFileProgress{{}, 0, true, false});

    auto timerId = std::make_shared<int>(0);
    const double soundId = soundNumber;
    std::weak_ptr<SoundService::Load> weak = load;
    Object* poll = vm.newFunction([service, weak, soundId, timerId](Vm& vm, const CallArgs& pa) -> Value {
      auto load = weak.lock();
      Object* self = pa.thisValue.object();
      auto* sounds = service->movieSound();
      // Another sound took its place, or the movie's sound has gone.
      if (!load || !sounds || !isSound(self) || !self->internalSlots[kSoundId].isNumber() ||
          self->internalSlots[kSoundId].number() != soundId) {
        if (load && sounds) sounds->mixer().clearStream(sounds->owner(), load->key());
        vm.removeTimer(*timerId);
        return Value();
      }
      auto& mixer = sounds->mixer();
      const auto owner = sounds->owner();
      auto call = [&](const char* name, std::span<const Value> args) {
        Value fn = vm.getMember(pa.thisValue, name);
        if (Object* f = fn.object(); f && f->isFunction()) vm.callValue(fn, pa.thisValue, args);
      };
      // The tag is told before any of the sound is decoded: the sound has no length yet.
      if (load->sound.id3() && !load->id3Told) {
        load->id3Told = true;
        self->setOwn("id3", Value(id3Object(vm, *load->sound.id3())));
        const Value args[] = {Value(true)};
        call("onID3", args);
      }
      load->sound.decodeArrived();
      // A streaming sound plays as it arrives: keep a second of it buffered.
      if (load->streaming && !load->streamStopped) {
        const auto decoded = load->sound.decoded();
        const std::size_t have = decoded.size() / 2;
        while (load->streamed < have && mixer.streamBacklog(owner, load->key()) < 44100) {
          const std::size_t n = std::min<std::size_t>(have - load->streamed, 44100 / 4);
          mixer.pushStream(owner, load->key(), decoded.subspan(load->streamed * 2, n * 2), load->groups);
          load->streamed += n;
        }
      }
      if (load->sound.complete() && !load->loadTold) {
        load->loadTold = true;
        const Value args[] = {Value(load->ok && load->sound.samples() != nullptr)};
        call("onLoad", args);
      }
      const bool streamEnded = load->sound.complete() && load->streamed >= load->sound.frames() &&
                               mixer.streamBacklog(owner, load->key()) == 0;
      if (load->streaming && !load->streamStopped && load->streamed > 0 && streamEnded && !load->completeTold) {
        load->completeTold = true;
        call("onSoundComplete", {});
      }
      if (load->loadTold && (!load->streaming || load->streamStopped || load->completeTold || load->streamed == 0))
        vm.removeTimer(*timerId);
      return Value();
    });
    *timerId = vm.addTimer(Value(poll), Value(self), {}, kCompletionPollMs, {}, false);
    service->watchLoad(*timerId);
    return Value();
  });
  scripts.addFrameListener([service] { service->pollLoads(); });
}

}  // namespace plavex::script
