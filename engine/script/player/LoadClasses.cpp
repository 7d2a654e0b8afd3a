// What scripts load with: the MovieClip loading methods, LoadVars, XML.load and
// sendAndLoad, and MovieClipLoader. The loads themselves go through the LoadManager.
#include <cmath>

#include "engine/core/Timeline.h"
#include "engine/script/player/ClipObject.h"
#include "engine/script/player/LoadForm.h"
#include "engine/script/player/LoadManager.h"
#include "engine/script/player/PlayerScripts.h"

namespace plavex::script {

namespace {

constexpr std::uint16_t kHidden = prop::kDontEnum;

// The StageObject behind a script value, or null for anything that is not a stage-backed object.
StageObject* stageOfValue(const Value& v) {
  Object* o = v.object();
  return o && o->kind() == ObjectKind::Stage ? o->stage : nullptr;
}

// The timeline whose script runs now: relative addresses resolve against its movie.
StageObject* caller(PlayerScripts& scripts, const Value& self) {
  // Every call in this file passes an undefined `self`, so these loads resolve against the root
  // timeline.
  if (StageObject* s = stageOfValue(self)) return s;
  return scripts.root();
}

// Objects waiting for their data stay reachable through this hidden list.
void keepAlive(Vm& vm, Object* o, bool keep) {
  // The list is fetched through an ordinary member lookup. If a script has replaced it with
  // something that is not an array, a fresh empty array takes its place and the earlier entries
  // are no longer held.
  Value list = vm.getMember(Value(vm.global()), "__loadsInFlight");
  Object* array = list.object();
  if (!array || array->kind() != ObjectKind::Array) {
    array = vm.newArray();
    vm.global()->setOwn("__loadsInFlight", Value(array), prop::kDontEnum);
  }
  // This copy is used only by the removal path.
  std::vector<Value> el = array->elementValues();
  if (keep) {
    array->pushElement(Value(o));
    return;
  }
  // Only the first matching entry is removed. An object with two loads in flight is pushed twice
  // and stays reachable until both callbacks have run.
  for (auto it = el.begin(); it != el.end(); ++it) {
    if (it->object() == o) {
      el.erase(it);
      array->assignElements(std::move(el));
      return;
    }
  }
}

// "GET" / "POST" as a method argument; anything else sends nothing.
int methodOf(Vm& vm, const Value& v) {
  // Codes are 0 for none, 1 for GET and 2 for POST; requestFor treats only 2 as a POST.
  if (v.isUndefined()) return 0;
  std::string m = vm.toString(v);
  if (namesEqual(m, "POST", false)) return 2;
  if (namesEqual(m, "GET", false)) return 1;
  return 0;
}

// A LoadVars object's variables, url-encoded, in the order for-in visits them (the newest
// first); a throwing toString of a value ends it.
std::optional<std::string> formOf(Vm& vm, Object* self, bool useCodepage) {
  // Functions are skipped. Names and values are converted to the codepage before escaping, so the
  // percent escapes encode the converted bytes. For example, a=1 set before b=2 gives "b=2&a=1".
  FormVariables vars;
  const std::vector<std::string> names = vm.enumerate(self);
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    const std::string& name = *it;
    Value v = vm.getMember(Value(self), name);
    if (v.isObject() && v.object()->isFunction()) continue;
    std::string text = vm.toString(v);
    // A throw or abort from a value's toString returns nothing, and the callers then return
    // undefined without sending anything.
    if (vm.hasPendingThrow() || vm.aborted()) return std::nullopt;
    vars.emplace_back(encodeSentText(name, useCodepage), encodeSentText(text, useCodepage));
  }
  return encodeForm(vars);
}

// For POST, the form becomes the body and `contentType` is read from the object, where LoadVars
// objects inherit the form type from their prototype. Otherwise the form is appended to `url` in
// place, so the caller must use the changed string: "a.php?x=1" with "b=2" becomes
// "a.php?x=1&b=2".
engine::FetchRequest requestFor(Vm& vm, Object* self, int method, std::string& url, const std::string& form) {
  engine::FetchRequest request;
  if (method == 2) {
    request.method = "POST";
    request.body = form;
    Value type = vm.getMember(Value(self), "contentType");
    if (!type.isUndefined()) request.contentType = vm.toString(type);
  } else if (!form.empty()) {
    url += (url.find('?') == std::string::npos ? "?" : "&") + form;
  }
  Value headers = vm.getMember(Value(self), "_customHeaders");
  if (Object* list = headers.object(); list && list->kind() == ObjectKind::Array)
  {
    std::vector<Value> el = list->elementValues();
    // `_customHeaders` holds names and values in one flat list, taken in pairs; an odd last
    // element is ignored.
    for (std::size_t i = 0; i + 1 < el.size(); i += 2)
      request.headers.emplace_back(vm.toString(el[i]), vm.toString(el[i + 1]));
  }
  return request;
}

// Starts a data load whose text goes to `receiver.onData` (undefined when it failed).
void loadInto(PlayerScripts& scripts, Object* receiver, const std::string& address, StageObject* from,
              engine::FetchRequest request) {
  Vm& vm = scripts.vm();
  // `loaded` and the counts are reset on every new load, so the values from an earlier load do not
  // show while this one is pending.
  receiver->setOwn("loaded", false);
  // The load's counts stay for getBytesLoaded() and getBytesTotal() whatever a script deletes.
  constexpr std::uint16_t kCount = kHidden | prop::kDontDelete;
  receiver->setOwn("_bytesLoaded", 0.0, kCount);
  receiver->setOwn("_bytesTotal", Value(), kCount);
  // `receiver` is held in `__loadsInFlight` until the callback runs, because the callback keeps
  // only a raw pointer to it.
  keepAlive(vm, receiver, true);
  PlayerScripts* owner = &scripts;
  scripts.loads().loadData(address, from, std::move(request), [owner, receiver](const engine::FetchResult& r) {
    Vm& vm = owner->vm();
    keepAlive(vm, receiver, false);
    Value text;
    // On failure `text` stays undefined and the counts stay at 0 and undefined.
    if (r.ok) {
      text = Value(decodeLoadedText(r.bytes, owner->loads().useCodepage()));
      receiver->setOwn("_bytesLoaded", static_cast<double>(r.bytes.size()), kCount);
      receiver->setOwn("_bytesTotal", static_cast<double>(r.bytes.size()), kCount);
    }
    Value args[] = {text};
    // `onData` is looked up when the load finishes, so a handler assigned while the load is
    // pending is the one called.
    vm.callValue(vm.getMember(Value(receiver), "onData"), Value(receiver), args);
  });
}

// Takes either an array of alternating names and values or two separate arguments, converting each
// to a string. From the array ["A","1","B"], the last unpaired element is dropped so the list
// keeps whole pairs. Any other call only creates the list.
void addRequestHeader(Vm& vm, const CallArgs& a) {
  Object* self = a.thisValue.object();
  if (!self) return;
  Value current = vm.getMember(a.thisValue, "_customHeaders");
  Object* list = current.object();
  if (!list || list->kind() != ObjectKind::Array) {
    list = vm.newArray();
    self->setOwn("_customHeaders", Value(list), kHidden);
  }
  if (Object* pairs = a[0].object(); pairs && pairs->kind() == ObjectKind::Array) {
    std::vector<Value> el = list->elementValues();
    for (const Value& v : pairs->elementValues()) el.push_back(Value(vm.toString(v)));
    if (el.size() % 2) el.pop_back();
    list->assignElements(std::move(el));
  } else if (a.size() >= 2) {
    list->pushElement(Value(vm.toString(a[0])));
    list->pushElement(Value(vm.toString(a[1])));
  }
}

// send(): the engine opens only web addresses, in the browser, as getURL does.
void sendToWindow(Vm& vm, std::string url, const std::string& window) {
  // Nothing opens without a host, and addresses other than http or https are dropped.
  if (!vm.host()) return;
  if (url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0) vm.host()->openUrl(url, window);
}

void installClipLoading(PlayerScripts& scripts) {
  Vm& vm = scripts.vm();
  Object* proto = vm.protoOf("MovieClip");
  PlayerScripts* owner = &scripts;
  // Each wrapped method returns undefined when `this` is not a clip or the clip is no longer
  // alive.
  auto method = [&](const char* name, std::function<Value(Vm&, ClipObject&, const CallArgs&)> fn) {
    vm.defineMethod(proto, name, [fn](Vm& vm, const CallArgs& a) -> Value {
      ClipObject* c = clipOf(a.thisValue);
      if (!c || !c->alive()) return Value();
      return fn(vm, *c, a);
    });
  };
  auto loadCall = [owner](Vm& vm, ClipObject& c, const CallArgs& a, bool variables) {
    MovieHost::LoadCall call;
    call.url = vm.toString(a[0]);
    call.target = &c;
    call.variables = variables;
    call.method = methodOf(vm, a[1]);
    call.from = &c;
    // The call is built before this check, but a call with no arguments starts no load.
    if (a.size() == 0) return;
    owner->load(call);
  };
  method("loadMovie", [loadCall](Vm& vm, ClipObject& c, const CallArgs& a) {
    loadCall(vm, c, a, false);
    return Value();
  });
  method("loadVariables", [loadCall](Vm& vm, ClipObject& c, const CallArgs& a) {
    loadCall(vm, c, a, true);
    return Value();
  });
  method("unloadMovie", [owner](Vm&, ClipObject& c, const CallArgs&) {
    // Nothing happens when the clip is not a load target.
    if (auto target = owner->loads().targetOf(&c)) owner->loads().unload(*target);
    return Value();
  });
  auto bytes = [owner](bool total) {
    return [owner, total](Vm&, ClipObject& c, const CallArgs&) -> Value {
      // A clip without a timeline reports undefined. Otherwise the counts come from the movie that
      // owns the clip's object, or from the root movie when there is none.
      if (!c.timeline()) return Value();
      engine::Player* player = owner->player();
      const engine::MovieData& movie = c.object() ? player->movieOf(*c.object()) : player->movie();
      return static_cast<double>(total ? movie.bytesTotal() : movie.bytesLoaded());
    };
  };
  method("getBytesLoaded", bytes(false));
  method("getBytesTotal", bytes(true));
  // The version of the movie the clip belongs to; -1 for a loaded picture.
  method("getSWFVersion", [owner](Vm&, ClipObject& c, const CallArgs&) -> Value {
    engine::Player* player = owner->player();
    if (!player) return Value();
    const engine::MovieData& movie = c.object() ? player->movieOf(*c.object()) : player->movie();
    const int version = movie.header().version;
    // A version of 0 or less reports -1.
    return static_cast<double>(version > 0 ? version : -1);
  });
}

// load(url) of LoadVars and XML: what arrives is read into the object itself.
static void defineLoad(Vm& vm, Object* proto, PlayerScripts* owner) {
  // Returns false for a missing address or a `this` that is not an object. Otherwise it returns
  // true at once, and the data arrive later through `onData`.
  vm.defineMethod(proto, "load", [owner](Vm& vm, const CallArgs& a) -> Value {
    Object* self = a.thisValue.object();
    if (!self || a.size() == 0) return false;
    loadInto(*owner, self, vm.toString(a[0]), caller(*owner, Value()), {});
    return true;
  });
}

void installLoadVars(PlayerScripts& scripts) {
  Vm& vm = scripts.vm();
  PlayerScripts* owner = &scripts;
  Object* proto = vm.newObject();
  // The constructor does nothing. Every LoadVars behaviour, including the default `contentType`,
  // comes from the prototype.
  Object* ctor = vm.newFunction([](Vm&, const CallArgs&) -> Value { return Value(); }, proto);
  vm.global()->setOwn("LoadVars", ctor, prop::kDontEnum);
  proto->setOwn("contentType", "application/x-www-form-urlencoded", kHidden);

  defineLoad(vm, proto, owner);
  vm.defineMethod(proto, "sendAndLoad", [owner](Vm& vm, const CallArgs& a) -> Value {
    Object* self = a.thisValue.object();
    Object* receiver = a[1].object();
    if (!self || a.size() < 2 || !receiver) return false;
    auto form = formOf(vm, self, owner->loads().useCodepage());
    if (!form) return Value();
    std::string url = vm.toString(a[0]);
    // An omitted or unrecognised method falls back to POST, so a GET happens only when it is asked
    // for.
    int method = a.size() >= 3 ? methodOf(vm, a[2]) : 2;
    if (method == 0) method = 2;
    engine::FetchRequest request = requestFor(vm, self, method, url, *form);
    loadInto(*owner, receiver, url, caller(*owner, Value()), std::move(request));
    return true;
  });
  vm.defineMethod(proto, "send", [owner](Vm& vm, const CallArgs& a) -> Value {
    Object* self = a.thisValue.object();
    if (!self || a.size() == 0) return false;
    auto form = formOf(vm, self, owner->loads().useCodepage());
    if (!form) return Value();
    std::string url = vm.toString(a[0]);
    // Only a GET carries the variables to a browser window.
    if (!form->empty()) url += (url.find('?') == std::string::npos ? "?" : "&") + *form;
    // The window defaults to "_self".
    sendToWindow(vm, url, a.size() >= 2 ? vm.toString(a[1]) : std::string("_self"));
    return true;
  });
  vm.defineMethod(proto, "toString", [owner](Vm& vm, const CallArgs& a) -> Value {
    Object* self = a.thisValue.object();
    if (!self) return Value();
    // toString always encodes without the codepage, unlike send and sendAndLoad.
    auto form = formOf(vm, self, false);
    return form ? Value(*form) : Value();
  });
  vm.defineMethod(proto, "decode", [](Vm& vm, const CallArgs& a) -> Value {
    Object* self = a.thisValue.object();
    if (!self || a.size() == 0) return Value();
    // Each decoded pair is set as a member, so a name that appears twice ends with its later
    // value.
    for (auto& [name, value] : decodeForm(vm.toString(a[0]))) vm.setMember(a.thisValue, name, Value(std::move(value)));
    return Value();
  });
  vm.defineMethod(proto, "getBytesLoaded", [](Vm& vm, const CallArgs& a) -> Value {
    return vm.getMember(a.thisValue, "_bytesLoaded");
  });
  vm.defineMethod(proto, "getBytesTotal", [](Vm& vm, const CallArgs& a) -> Value {
    return vm.getMember(a.thisValue, "_bytesTotal");
  });
  vm.defineMethod(proto, "addRequestHeader", [](Vm& vm, const CallArgs& a) -> Value {
    addRequestHeader(vm, a);
    return Value();
  });
  // A no-op default that scripts replace to hear of completion.
  vm.defineMethod(proto, "onLoad", [](Vm&, const CallArgs&) -> Value { return Value(); });
  vm.defineMethod(proto, "onData", [](Vm& vm, const CallArgs& a) -> Value {
    // An undefined argument means the load failed. On success the text goes through the object's
    // current `decode`, so an overriding decode is used, and `loaded` becomes true. `onLoad`
    // receives the success flag either way.
    const bool ok = !a[0].isUndefined();
    if (ok) {
      Value decode = vm.getMember(a.thisValue, "decode");
      Value args[] = {a[0]};
      vm.callValue(decode, a.thisValue, args);
      vm.setMember(a.thisValue, "loaded", true);
    }
    Value args[] = {Value(ok)};
    return vm.callValue(vm.getMember(a.thisValue, "onLoad"), a.thisValue, args);
  });
}

void installXmlLoading(PlayerScripts& scripts) {
  Vm& vm = scripts.vm();
  PlayerScripts* owner = &scripts;
  Object* proto = vm.protoOf("XML");
  // Nothing is installed when no XML prototype exists yet.
  if (!proto) return;
  defineLoad(vm, proto, owner);
  vm.defineMethod(proto, "sendAndLoad", [owner](Vm& vm, const CallArgs& a) -> Value {
    Object* self = a.thisValue.object();
    Object* receiver = a[1].object();
    if (!self || a.size() < 2 || !receiver) return false;
    // The body is the document's own string form, and the request is always a POST; `contentType`
    // comes from the XML object when it has one.
    std::string body = vm.toString(a.thisValue);
    std::string url = vm.toString(a[0]);
    engine::FetchRequest request = requestFor(vm, self, 2, url, body);
    loadInto(*owner, receiver, url, caller(*owner, Value()), std::move(request));
    return true;
  });
  vm.defineMethod(proto, "send", [](Vm& vm, const CallArgs& a) -> Value {
    if (a.size() == 0) return false;
    // XML.send opens the address without attaching the document.
    sendToWindow(vm, vm.toString(a[0]), a.size() >= 2 ? vm.toString(a[1]) : std::string("_self"));
    return true;
  });
  vm.defineMethod(proto, "addRequestHeader", [](Vm& vm, const CallArgs& a) -> Value {
    addRequestHeader(vm, a);
    return Value();
  });
}

// ---- MovieClipLoader ----

// The clip or level a loadClip target names: a clip, a path or a level number.
std::optional<LoadTarget> loaderTarget(PlayerScripts& scripts, Vm& vm, const Value& v) {
  // A number names a level, rounded down (2.7 gives level 2); negative or non-finite numbers name
  // nothing. Any other kind of value resolves to nothing.
  if (StageObject* s = stageOfValue(v)) return scripts.loads().targetOf(s);
  if (v.isNumber()) {
    double n = v.number();
    if (!std::isfinite(n) || n < 0) return std::nullopt;
    return LoadTarget{{}, static_cast<int>(std::floor(n))};
  }
  if (v.isString()) {
    // A plain name is first looked up directly on the root.
    Value found = vm.getMember(Value(vm.scriptObject(scripts.root())), v.string());
    if (v.string().find_first_of("./:") != std::string::npos || found.isUndefined()) {
      // A path from the root: "_level0.a.b" or "a.b".
      Value current = Value(vm.scriptObject(scripts.root()));
      std::string path = v.string();
      std::size_t i = 0;
      // Each non-empty segment between '.', '/' or ':' is looked up on the previous result,
      // starting from the root. Empty segments, as from a leading "/", are skipped, and the walk
      // stops as soon as a step gives a non-object.
      while (i <= path.size() && current.isObject()) {
        std::size_t j = path.find_first_of("./:", i);
        if (j == std::string::npos) j = path.size();
        std::string seg = path.substr(i, j - i);
        if (!seg.empty()) current = vm.getMember(current, seg);
        i = j + 1;
      }
      found = current;
    }
    if (StageObject* s = stageOfValue(found)) return scripts.loads().targetOf(s);
  }
  return std::nullopt;
}

// The event name is put in front of the arguments, and the call goes through the loader's current
// `broadcastMessage`.
void broadcast(Vm& vm, Object* loader, const char* event, std::vector<Value> args) {
  args.insert(args.begin(), Value(std::string(event)));
  vm.callValue(vm.getMember(Value(loader), "broadcastMessage"), Value(loader), args);
}

void installMovieClipLoader(PlayerScripts& scripts) {
  Vm& vm = scripts.vm();
  PlayerScripts* owner = &scripts;
  Object* proto = vm.newObject();
  Object* ctor = vm.newFunction(
      [](Vm& vm, const CallArgs& a) -> Value {
        Object* self = a.thisValue.object();
        if (!self) return Value();
        // A broadcaster that hears itself: handlers set on the loader run too.
        Value broadcaster = vm.getMember(Value(vm.global()), "AsBroadcaster");
        Value args[] = {a.thisValue};
        // After initialization, the loader adds itself to its own `_listeners`, so handlers
        // defined on it receive the broadcasts.
        vm.callValue(vm.getMember(broadcaster, "initialize"), broadcaster, args);
        if (Object* list = vm.getMember(a.thisValue, "_listeners").object(); list && list->kind() == ObjectKind::Array)
          list->pushElement(a.thisValue);
        return Value();
      },
      proto);
  vm.global()->setOwn("MovieClipLoader", ctor, prop::kDontEnum);

  // Returns undefined with fewer than two arguments. It returns false when the address is not a
  // string or the target cannot be resolved, and true once the load has started.
  vm.defineMethod(proto, "loadClip", [owner](Vm& vm, const CallArgs& a) -> Value {
    Object* self = a.thisValue.object();
    if (!self || a.size() < 2) return Value();
    if (!a[0].isString()) return false;
    auto target = loaderTarget(*owner, vm, a[1]);
    if (!target) return false;
    // The loader stays reachable until onLoadInit or onLoadError; onLoadComplete does not release
    // it.
    keepAlive(vm, self, true);
    // The target is resolved when each event fires, so the event reports whatever clip holds the
    // target at that moment, or undefined when none does.
    auto stageValue = [owner](const LoadTarget& t) -> Value {
      StageObject* s = owner->loads().stageOf(t);
      return s ? Value(owner->vm().scriptObject(s)) : Value();
    };
    MovieLoadEvents events;
    events.start = [owner, self, stageValue](const LoadTarget& t) {
      broadcast(owner->vm(), self, "onLoadStart", {stageValue(t)});
    };
    events.progress = [owner, self, stageValue](const LoadTarget& t, std::uint64_t loaded, std::uint64_t total) {
      broadcast(owner->vm(), self, "onLoadProgress",
                {stageValue(t), Value(static_cast<double>(loaded)), Value(static_cast<double>(total))});
    };
    events.complete = [owner, self, stageValue](const LoadTarget& t, int status) {
      broadcast(owner->vm(), self, "onLoadComplete", {stageValue(t), Value(static_cast<double>(status))});
    };
    events.init = [owner, self, stageValue](const LoadTarget& t) {
      keepAlive(owner->vm(), self, false);
      broadcast(owner->vm(), self, "onLoadInit", {stageValue(t)});
    };
    events.error = [owner, self, stageValue](const LoadTarget& t, const std::string& error, int status) {
      keepAlive(owner->vm(), self, false);
      broadcast(owner->vm(), self, "onLoadError",
                {stageValue(t), Value(error), Value(static_cast<double>(status))});
    };
    owner->loads().loadMovie(*target, vm.toString(a[0]), caller(*owner, Value()), {}, std::move(events));
    return true;
  });
  vm.defineMethod(proto, "unloadClip", [owner](Vm& vm, const CallArgs& a) -> Value {
    if (a.size() == 0) return Value();
    auto target = loaderTarget(*owner, vm, a[0]);
    if (!target) return false;
    owner->loads().unload(*target);
    return true;
  });
  vm.defineMethod(proto, "getProgress", [owner](Vm& vm, const CallArgs& a) -> Value {
    Object* result = vm.newObject();
    auto target = loaderTarget(*owner, vm, a[0]);
    // An unresolved target gives an object with no members instead of undefined.
    if (!target) return Value(result);
    auto [loaded, total] = owner->loads().progress(*target);
    result->setOwn("bytesLoaded", static_cast<double>(loaded));
    result->setOwn("bytesTotal", static_cast<double>(total));
    return Value(result);
  });
}

}  // namespace

void installSharedObject(PlayerScripts& scripts);

void installLoadClasses(PlayerScripts& scripts) {
  // Order matters to later steps: installXmlLoading does nothing unless the XML prototype already
  // exists by then.
  installSharedObject(scripts);
  installClipLoading(scripts);
  installLoadVars(scripts);
  installXmlLoading(scripts);
  installMovieClipLoader(scripts);
}

}  // namespace plavex::script
