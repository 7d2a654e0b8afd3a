/*
 * Creates the script classes NetConnection, NetStream and Video, and converts decoded AMF values
 * into script values. One shared NetService keeps tables of connections and streams, keyed by ids
 * held in hidden slots on each script object, and a keeper object registered as a prototype holds
 * each such object so it stays reachable. A connection made to null lets its streams play files
 * fetched through the load manager into a NetStreamPlayback. After each frame the service reports
 * pending connection failures, advances each stream by one frame's time, and passes the stream's
 * status and data events to script handlers; Video objects wrap placed video instances and attach
 * a stream's playback to them.
 */
#include "engine/script/player/NetObjects.h"

#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "engine/core/PlayLoop.h"
#include "engine/script/player/ClipObject.h"
#include "engine/script/player/LoadManager.h"
#include "engine/script/player/NetStreamPlayback.h"
#include "engine/script/player/PlayerScripts.h"
#include "engine/sound/MovieSound.h"

namespace plavex::script {

// Converts recursively, member by member. Numbers, booleans, strings, null and undefined map
// directly; the other types build new script objects.
Value scriptValueOf(Vm& vm, const engine::video::AmfValue& value) {
  using Type = engine::video::AmfValue::Type;
  switch (value.type) {
    case Type::Number: return Value(value.number);
    case Type::Boolean: return Value(value.boolean);
    case Type::String: return Value(value.string);
    case Type::Null: return Value::null();
    case Type::Undefined: return Value();
    case Type::Date: {
      // Global Date is looked up at each call, so a script that replaced it gets its own
      // constructor; without an object there the date stays a plain number.
      const Value date = vm.getMember(Value(vm.global()), "Date");
      const Value args[] = {Value(value.number)};
      return date.object() ? vm.construct(date, args) : Value(value.number);
    }
    case Type::StrictArray: {
      std::vector<Value> elements;
      elements.reserve(value.members.size());
      // Member names are dropped, and elements keep the order the members are stored in.
      for (const auto& [name, member] : value.members) elements.push_back(scriptValueOf(vm, member));
      return Value(vm.newArray(std::move(elements)));
    }
    case Type::Object:
    case Type::EcmaArray: {
      Object* o = vm.newObject();
      // Object and EcmaArray both become a plain object whose own properties are the members.
      for (const auto& [name, member] : value.members) o->setOwn(name, scriptValueOf(vm, member));
      return Value(o);
    }
  }
  // Any type not listed above gives undefined.
  return Value();
}

namespace {

// Hidden slots of NetConnection and NetStream objects.
enum Slot : std::size_t { kMarker, kId, kSlotCount };
// The markers fill hidden slot 0, so a plain object can be recognised as one made by these
// constructors whatever its visible properties.
constexpr const char* kConnectionMarker = "\x01NetConnection";
constexpr const char* kStreamMarker = "\x01NetStream";

// Needs a plain object with exactly kSlotCount hidden slots and the matching marker string;
// anything else, null included, fails.
bool hasMarker(Object* o, const char* marker) {
  return o && o->kind() == ObjectKind::Plain && o->internalSlots.size() == kSlotCount && o->internalSlots[kMarker].isString() &&
         o->internalSlots[kMarker].string() == marker;
}

// State of one NetConnection; connect and close never leave connected and attempting both true.
struct Connection {
  Object* self = nullptr;
  bool connected = false;   // to null: plays files
  bool attempting = false;  // to an address: no server answers
  bool failPending = false; // Connect.Failed is due after this frame
  bool remoting = false;    // the address is a gateway (http), asked only when called
  // Undefined before any connect, null after connect(null), and the address string otherwise.
  Value uri;
};

struct Stream {
  Object* self = nullptr;
  // Id of the NetConnection given to the constructor, or 0 for none; ids start at 1, so 0 never
  // finds a connection.
  std::uint64_t connection = 0;
  std::shared_ptr<NetStreamPlayback> playback;
  // Raised by each play and by close, so a fetch answers only if it is still the latest.
  std::uint64_t request = 0;  // the play() whose bytes are awaited
};

// A placed video instance as scripts see it: a display object's geometry, and the
// picture source the instance shows.
class VideoObject final : public StageObject {
 public:
  // Geometry and names come from a ClipObject built on the same handle; the timeline calls do
  // nothing and report frame 0 and no frames.
  VideoObject(PlayerScripts& owner, engine::ObjectHandle handle) : handle_(handle), geometry_(owner, handle) {}
  engine::VideoPlayback* playback() const {
    engine::DisplayObject* o = handle_ ? *handle_ : nullptr;
    // Null when the handle no longer resolves or the display object holds no video.
    return o ? o->video.get() : nullptr;
  }

  bool isMovieClip() const override { return false; }
  const char* prototypeName() const override { return "Video"; }
  std::string name() const override { return geometry_.name(); }
  StageObject* parent() override { return geometry_.parent(); }
  StageObject* child(std::string_view, bool) override { return nullptr; }
  Value property(StageProperty p) override { return geometry_.property(p); }
  void setProperty(StageProperty p, const Value& v) override { geometry_.setProperty(p, v); }
  void gotoFrame(int) override {}
  bool gotoLabel(std::string_view) override { return false; }
  void setPlaying(bool) override {}
  int currentFrame() const override { return 0; }
  int framesLoaded() const override { return 0; }
  int totalFrames() const override { return 0; }

 private:
  engine::ObjectHandle handle_;
  ClipObject geometry_;
};

VideoObject* videoOf(const Value& v) {
  Object* o = v.object();
  // Only a stage object whose script side is a VideoObject qualifies.
  if (!o || o->kind() != ObjectKind::Stage || !o->stage) return nullptr;
  return dynamic_cast<VideoObject*>(o->stage);
}

class NetService {
 public:
  // keeper must stay reachable, since its properties are what hold connections and streams alive.
  NetService(PlayerScripts& scripts, Object* keeper) : scripts_(scripts), keeper_(keeper) {}

  // Ids count up from 1 and are never reused. The object's hidden slots are replaced with the
  // marker and the id, and a keeper property named by the id holds the object. A stream also gets
  // a new playback sent to the movie's sound mixer when one exists.
  std::uint64_t add(Object* self, bool stream) {
    const std::uint64_t id = nextId_++;
    self->internalSlots.assign(kSlotCount, Value());
    self->internalSlots[kMarker] = Value(std::string(stream ? kStreamMarker : kConnectionMarker));
    self->internalSlots[kId] = Value(static_cast<double>(id));
    // Connections and streams stay alive while the player may still call them.
    keeper_->setOwn(std::to_string(id), Value(self));
    if (stream) {
      streams_[id].self = self;
      streams_[id].playback = std::make_shared<NetStreamPlayback>(soundOut());
    } else {
      connections_[id].self = self;
    }
    return id;
  }

  Connection* connection(const Value& v) {
    Object* o = v.object();
    if (!hasMarker(o, kConnectionMarker)) return nullptr;
    // The id is read back from the hidden slot as a number; an id with no table entry gives null.
    auto it = connections_.find(static_cast<std::uint64_t>(o->internalSlots[kId].number()));
    return it == connections_.end() ? nullptr : &it->second;
  }
  std::uint64_t connectionId(const Value& v) {
    Object* o = v.object();
    // Gives 0 for anything that is not a connection, which no connection uses.
    return hasMarker(o, kConnectionMarker) ? static_cast<std::uint64_t>(o->internalSlots[kId].number()) : 0;
  }
  Stream* stream(const Value& v) {
    Object* o = v.object();
    if (!hasMarker(o, kStreamMarker)) return nullptr;
    auto it = streams_.find(static_cast<std::uint64_t>(o->internalSlots[kId].number()));
    return it == streams_.end() ? nullptr : &it->second;
  }
  // True only when the stream's connection still exists and was connected to null; a stream over
  // an address connection cannot play.
  bool connectedToNull(const Stream& s) {
    auto it = connections_.find(s.connection);
    return it != connections_.end() && it->second.connected;
  }

  // onStatus with an info object; an error nobody handles goes to System.onStatus.
  void sendStatus(Object* self, const std::string& code, const std::string& level) {
    // The info object carries code and level. The handler is read with getMember, so one on the
    // prototype answers too; System.onStatus is tried only for the "error" level and is called
    // with System as this.
    Vm& vm = scripts_.vm();
    Object* info = vm.newObject();
    info->setOwn("code", Value(code));
    info->setOwn("level", Value(level));
    const Value args[] = {Value(info)};
    Value handler = vm.getMember(Value(self), "onStatus");
    if (handler.object() && handler.object()->isFunction()) {
      vm.callValue(handler, Value(self), args);
      return;
    }
    if (level != "error") return;
    Value system = vm.getMember(Value(vm.global()), "System");
    Value fallback = vm.getMember(system, "onStatus");
    if (fallback.object() && fallback.object()->isFunction()) vm.callValue(fallback, system, args);
  }

  // onStatus called with no argument at all.
  void sendBareStatus(Object* self) {
    Vm& vm = scripts_.vm();
    Value handler = vm.getMember(Value(self), "onStatus");
    if (handler.object() && handler.object()->isFunction()) vm.callValue(handler, Value(self), {});
  }

  // Starts playback, bumps the request count, then fetches the file relative to the root clip.
  void play(Stream& s, const std::string& address) {
    s.playback->start();
    const std::uint64_t request = ++s.request;
    StageObject* from = scripts_.rootClip();
    std::weak_ptr<NetStreamPlayback> weak = s.playback;
    // The callback holds only a weak pointer, so a playback that was freed meanwhile is ignored.
    scripts_.loads().loadData(address, from, {}, [weak, request, &s](const engine::FetchResult& result) {
      auto playback = weak.lock();
      if (!playback || s.request != request) return;  // played something else since
      // A failed fetch reports not found; a good one is fed whole in a single chunk and then
      // finished.
      if (!result.ok) return playback->notFound();
      const auto* data = reinterpret_cast<const std::uint8_t*>(result.bytes.data());
      playback->feed(std::span(data, result.bytes.size()), result.bytes.size());
      playback->finish();
    });
  }

  // After each frame: failed connections report, streams move on by a frame.
  void afterFrame() {
    engine::Player* player = scripts_.player();
    if (!player) return;
    // One frame's time in milliseconds, taken from effectiveFrameRate: a rate of 24 gives about
    // 41.67.
    const double frameMs = 1000.0 / engine::effectiveFrameRate(player->movie().header().frameRate);
    // A failure is reported one frame after connect. The flags are cleared before the handler
    // runs, so a connect made inside the handler can set a new pending failure for the next frame.
    for (auto& [id, c] : connections_) {
      if (!c.failPending) continue;
      c.failPending = false;
      c.attempting = false;
      sendStatus(c.self, "NetConnection.Connect.Failed", "error");
    }
    // Handlers may make or close streams: walk a copy of the ids.
    std::vector<std::uint64_t> ids;
    for (const auto& [id, s] : streams_) ids.push_back(id);
    for (std::uint64_t id : ids) {
      auto it = streams_.find(id);
      if (it == streams_.end()) continue;
      // The playback and the object are copied out before any handler runs, since a handler may
      // change the streams table.
      std::shared_ptr<NetStreamPlayback> playback = it->second.playback;
      Object* self = it->second.self;
      playback->advance(frameMs);
      // Events queued while advancing are passed on in order: status events go to onStatus, and
      // data events go to the named handler with their converted argument; a missing handler is
      // skipped.
      for (auto& event : playback->takeEvents()) {
        if (auto* status = std::get_if<NetStatusEvent>(&event)) {
          sendStatus(self, status->code, status->level);
        } else if (auto* data = std::get_if<NetDataEvent>(&event)) {
          Vm& vm = scripts_.vm();
          Value handler = vm.getMember(Value(self), data->handler);
          if (!handler.object() || !handler.object()->isFunction()) continue;
          const Value args[] = {scriptValueOf(vm, data->argument)};
          vm.callValue(handler, Value(self), args);
        }
      }
    }
  }

  // Empty when there is no player or its sound system is not a MovieSound, so the playback has no
  // mixer to play into.
  NetStreamPlayback::SoundOut soundOut() {
    engine::Player* player = scripts_.player();
    auto* sound = player ? dynamic_cast<sound::MovieSound*>(player->context().sounds) : nullptr;
    if (!sound) return {};
    return {&sound->mixer(), sound->owner()};
  }

  PlayerScripts& scripts() { return scripts_; }

 private:
  PlayerScripts& scripts_;
  Object* keeper_;
  std::uint64_t nextId_ = 1;
  std::map<std::uint64_t, Connection> connections_;
  std::map<std::uint64_t, Stream> streams_;
};

using Service = std::shared_ptr<NetService>;

// Puts the constructor on the global object, hidden from for..in, and returns the new prototype;
// the constructors made here do their work through this and return undefined.
Object* makeClass(Vm& vm, const char* name, NativeFunction construct) {
  Object* proto = vm.newObject();
  Object* ctor = vm.newFunction(std::move(construct), proto);
  vm.global()->setOwn(name, ctor, prop::kDontEnum);
  return proto;
}

// Defines a hidden accessor; without a setter, assignments call a function that does nothing.
void getter(Vm& vm, Object* proto, const char* name, NativeFunction get, NativeFunction set = {}) {
  Object* g = vm.newFunction(std::move(get));
  Object* s = set ? vm.newFunction(std::move(set)) : vm.newFunction([](Vm&, const CallArgs&) { return Value(); });
  proto->defineAccessor(name, g, s);
  proto->setFlags(name, prop::kDontEnum, 0);
}

void installConnection(Vm& vm, const Service& service) {
  Object* proto = makeClass(vm, "NetConnection", [service](Vm&, const CallArgs& a) -> Value {
    // Registers the new object as a connection, with all its flags false and uri undefined.
    if (Object* self = a.thisValue.object()) service->add(self, false);
    return Value();
  });
  // A connection already made to null is first closed, with a Closed status. A null or undefined
  // argument then connects at once, reports Success and returns true; any other value is taken as
  // an address and also returns true.
  vm.defineMethod(proto, "connect", [service](Vm& vm, const CallArgs& a) -> Value {
    Connection* c = service->connection(a.thisValue);
    if (!c) return Value();
    Object* self = c->self;
    if (c->connected) {
      c->connected = false;
      service->sendStatus(self, "NetConnection.Connect.Closed", "status");
      c = service->connection(Value(self));  // the handler may have done anything
      // Returns false when the Closed handler left the object no longer a connection.
      if (!c) return Value(false);
    }
    c->failPending = false;
    if (a[0].isNullish()) {
      c->connected = true;
      c->attempting = false;
      c->uri = Value::null();
      service->sendStatus(self, "NetConnection.Connect.Success", "status");
      return Value(true);
    }
    const std::string address = vm.toString(a[0]);
    c->uri = Value(address);
    c->attempting = true;
    // A remoting gateway (http) is only asked when called; a media server would answer now.
    const bool remoting = address.rfind("http:", 0) == 0 || address.rfind("https:", 0) == 0;
    c->failPending = !remoting;
    c->remoting = remoting;
    return Value(true);
  });
  vm.defineMethod(proto, "close", [service](Vm&, const CallArgs& a) -> Value {
    Connection* c = service->connection(a.thisValue);
    // Closing an idle connection does nothing and sends no status.
    if (!c || (!c->connected && !c->attempting)) return Value();
    // A gateway connection closed while still unanswered reports once more, with no info.
    const bool bare = c->attempting && c->remoting;
    c->connected = c->attempting = c->failPending = false;
    Object* self = c->self;
    service->sendStatus(self, "NetConnection.Connect.Closed", "status");
    // The bare call comes after the Closed status, on the same object.
    if (bare) service->sendBareStatus(self);
    return Value();
  });
  getter(vm, proto, "isConnected", [service](Vm&, const CallArgs& a) -> Value {
    Connection* c = service->connection(a.thisValue);
    // True only after connect(null); an address connection reads false.
    return c ? Value(c->connected) : Value();
  });
  getter(vm, proto, "uri", [service](Vm&, const CallArgs& a) -> Value {
    Connection* c = service->connection(a.thisValue);
    return c ? c->uri : Value();
  });
}

void installStream(Vm& vm, const Service& service) {
  // Registers the new object as a stream and records the connection passed as the first argument;
  // the link is fixed at construction.
  Object* proto = makeClass(vm, "NetStream", [service](Vm&, const CallArgs& a) -> Value {
    Object* self = a.thisValue.object();
    if (!self) return Value();
    const std::uint64_t id = service->add(self, true);
    // The stream was added just above, so the lookup finds it.
    service->stream(Value(self))->connection = service->connectionId(a[0]);
    (void)id;
    return Value();
  });
  using Body = std::function<Value(Vm&, Stream&, const CallArgs&)>;
  // Each stream method returns undefined when this is not a stream.
  auto method = [&](const char* name, Body body) {
    vm.defineMethod(proto, name, [service, body = std::move(body)](Vm& vm, const CallArgs& a) -> Value {
      Stream* s = service->stream(a.thisValue);
      return s ? body(vm, *s, a) : Value();
    });
  };
  method("play", [service](Vm& vm, Stream& s, const CallArgs& a) -> Value {
    // Plays only over a connection made to null, and only when a file name is given.
    if (!service->connectedToNull(s) || a.size() == 0) return Value();
    service->play(s, vm.toString(a[0]));
    return Value();
  });
  method("pause", [](Vm& vm, Stream& s, const CallArgs& a) -> Value {
    // pause() or pause(undefined) toggles; any other argument sets the state, so pause(false)
    // resumes.
    s.playback->setPaused(a.size() == 0 || a[0].isUndefined() ? !s.playback->paused() : vm.toBool(a[0]));
    return Value();
  });
  method("togglePause", [](Vm&, Stream& s, const CallArgs&) -> Value {
    s.playback->setPaused(!s.playback->paused());
    return Value();
  });
  method("seek", [](Vm& vm, Stream& s, const CallArgs& a) -> Value {
    // The argument is converted to a number and passed on as it is, NaN included.
    s.playback->seek(vm.toNumber(a[0]));
    return Value();
  });
  method("close", [](Vm&, Stream& s, const CallArgs&) -> Value {
    ++s.request;  // bytes still on their way are not wanted
    s.playback->close();
    return Value();
  });
  method("setBufferTime", [](Vm& vm, Stream& s, const CallArgs& a) -> Value {
    s.playback->setBufferTime(vm.toNumber(a[0]));
    return Value();
  });
  // Each entry maps a read-only property to a playback reading; liveDelay reads 0 in every case.
  struct Reading {
    const char* name;
    double (*read)(const NetStreamPlayback&);
  };
  static constexpr Reading kReadings[] = {
      {"time", [](const NetStreamPlayback& p) { return p.time(); }},
      {"bufferTime", [](const NetStreamPlayback& p) { return p.bufferTime(); }},
      {"bufferLength", [](const NetStreamPlayback& p) { return p.bufferLength(); }},
      {"bytesLoaded", [](const NetStreamPlayback& p) { return static_cast<double>(p.bytesLoaded()); }},
      {"bytesTotal", [](const NetStreamPlayback& p) { return static_cast<double>(p.bytesTotal()); }},
      {"currentFps", [](const NetStreamPlayback& p) { return p.currentFps(); }},
      {"liveDelay", [](const NetStreamPlayback&) { return 0.0; }},
  };
  for (const Reading& r : kReadings) {
    // Reading any of these on an object that is not a stream gives undefined.
    getter(vm, proto, r.name, [service, read = r.read](Vm&, const CallArgs& a) -> Value {
      Stream* s = service->stream(a.thisValue);
      return s ? Value(read(*s->playback)) : Value();
    });
  }
}

void installVideo(PlayerScripts& scripts, const Service& service) {
  Vm& vm = scripts.vm();
  // The Video constructor does nothing; instances on the stage get their script objects from the
  // kind added at the end.
  Object* proto = makeClass(vm, "Video", [](Vm&, const CallArgs&) { return Value(); });
  vm.registerPrototype("Video", proto);
  // Asks for a redraw when a player is present.
  auto changed = [&scripts] {
    if (scripts.player()) scripts.player()->context().changed();
  };
  vm.defineMethod(proto, "attachVideo", [service, changed](Vm&, const CallArgs& a) -> Value {
    VideoObject* video = videoOf(a.thisValue);
    engine::VideoPlayback* playback = video ? video->playback() : nullptr;
    if (!playback) return Value();
    Stream* s = service->stream(a[0]);
    // An argument that is not a NetStream passes null, which detaches whatever was attached.
    playback->attach(s ? s->playback : nullptr);
    changed();
    return Value();
  });
  vm.defineMethod(proto, "clear", [changed](Vm&, const CallArgs& a) -> Value {
    VideoObject* video = videoOf(a.thisValue);
    if (engine::VideoPlayback* playback = video ? video->playback() : nullptr) {
      playback->clear();
      changed();
    }
    return Value();
  });
  auto size = [](bool wide) {
    return [wide](Vm&, const CallArgs& a) -> Value {
      VideoObject* video = videoOf(a.thisValue);
      engine::VideoPlayback* playback = video ? video->playback() : nullptr;
      if (!playback) return Value();
      // Reads the size of the picture the playback currently holds.
      return Value(wide ? playback->picture().width : playback->picture().height);
    };
  };
  getter(vm, proto, "width", size(true));
  getter(vm, proto, "height", size(false));
  getter(
      vm, proto, "smoothing",
      [](Vm&, const CallArgs& a) -> Value {
        VideoObject* video = videoOf(a.thisValue);
        engine::VideoPlayback* playback = video ? video->playback() : nullptr;
        return playback ? Value(playback->stream().smoothing) : Value();
      },
      [changed](Vm& vm, const CallArgs& a) -> Value {
        VideoObject* video = videoOf(a.thisValue);
        if (engine::VideoPlayback* playback = video ? video->playback() : nullptr) {
          // Setting smoothing asks for a redraw, since it changes how the picture is drawn.
          playback->setSmoothing(vm.toBool(a[0]));
          changed();
        }
        return Value();
      });
  getter(
      vm, proto, "deblocking",
      [](Vm&, const CallArgs& a) -> Value {
        VideoObject* video = videoOf(a.thisValue);
        engine::VideoPlayback* playback = video ? video->playback() : nullptr;
        return playback ? Value(static_cast<double>(playback->stream().deblocking)) : Value();
      },
      [](Vm& vm, const CallArgs& a) -> Value {
        VideoObject* video = videoOf(a.thisValue);
        if (engine::VideoPlayback* playback = video ? video->playback() : nullptr) {
          const double n = vm.toNumber(a[0]);
          // The value is clamped to 0..255 and truncated: 3.7 becomes 3, 300 becomes 255, -1
          // becomes 0 and NaN becomes 0.
          playback->setDeblocking(std::isfinite(n) ? static_cast<std::uint8_t>(std::clamp(n, 0.0, 255.0)) : 0);
        }
        return Value();
      });
  // Gives a VideoObject only for display objects that hold video, and null for every other object.
  scripts.addObjectKind([](PlayerScripts& owner, const engine::ObjectHandle& handle) -> std::unique_ptr<StageObject> {
    engine::DisplayObject* o = handle ? *handle : nullptr;
    if (!o || !o->video) return nullptr;
    return std::make_unique<VideoObject>(owner, handle);
  });
}

}  // namespace

// One service is shared by the three classes and by the frame listener.
void installNetClasses(PlayerScripts& scripts) {
  Vm& vm = scripts.vm();
  // Held as a prototype so the collector keeps the connections and streams it holds.
  Object* keeper = vm.newObject();
  vm.registerPrototype("\x01NetObjects", keeper);
  // The service holds the keeper so each connection and stream it adds is stored there.
  auto service = std::make_shared<NetService>(scripts, keeper);
  installConnection(vm, service);
  installStream(vm, service);
  installVideo(scripts, service);
  // After each frame, pending connection failures are reported and the streams advance.
  scripts.addFrameListener([service] { service->afterFrame(); });
}

}  // namespace plavex::script
