// LocalConnection: movies in one player call methods on each other by connection name.
// A send travels as AMF0 and arrives after the frame, as it does between players.
#include <algorithm>
#include <cctype>
#include <deque>
#include <memory>

#include "engine/script/player/LoadAmf.h"
#include "engine/script/player/PlayerScripts.h"
#include "engine/script/player/ScriptClasses.h"

namespace plavex::script {

namespace {

constexpr const char* kDomain = "localhost";
// Messages waiting at once; a movie sending in a loop loses the ones past this.
constexpr std::size_t kMaxPending = 1000;

// Names are case-insensitive; ones without a leading underscore belong to the domain.
std::string connectionKey(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  if (!name.empty() && name[0] == '_') return name;
  return std::string(kDomain) + ":" + name;
}

// One argument on its way: AMF0, except that an XML document travels as its text and a
// function as an empty object, as between players.
struct Argument {
  enum class Kind { Amf, Xml, Function } kind = Kind::Amf;
  std::string bytes;
};

struct Message {
  std::string key, method;
  std::vector<Argument> arguments;
};

Argument packArgument(Vm& vm, const Value& v) {
  Object* o = v.object();
  if (o && o->isFunction()) return {Argument::Kind::Function, {}};
  if (o && o->xml && vm.instanceOf(v, vm.getMember(Value(vm.global()), "XML").object()))
    return {Argument::Kind::Xml, vm.toString(v)};
  return {Argument::Kind::Amf, writeAmf0(vm, v)};
}

Value unpackArgument(Vm& vm, const Argument& a) {
  switch (a.kind) {
    case Argument::Kind::Function: return vm.newObject();
    case Argument::Kind::Xml: {
      Value args[] = {Value(a.bytes)};
      return vm.construct(vm.getMember(Value(vm.global()), "XML"), args);
    }
    case Argument::Kind::Amf: break;
  }
  return readAmf0(vm, a.bytes).value_or(Value());
}

constexpr const char* kRegistryName = "__localConnections";

class Connections {
 public:
  explicit Connections(Vm& vm) : vm_(vm) {}

  bool connect(const Value& self, const std::string& name) {
    if (name.empty() || name.find(':') != std::string::npos) return false;
    std::string key = connectionKey(name);
    Object* registry = this->registry();
    if (registry->findOwn(key)) return false;
    if (!vm_.getMember(self, "__connectionName").isUndefined()) return false;
    registry->setOwn(key, self, prop::kDontEnum);
    vm_.setMember(self, "__connectionName", Value(key));
    if (Object* o = self.object()) o->setFlags("__connectionName", prop::kDontEnum, 0);
    return true;
  }

  void close(const Value& self) {
    Value key = vm_.getMember(self, "__connectionName");
    if (!key.isString()) return;
    Object* registry = this->registry();
    Property* p = registry->findOwn(key.string());
    if (p && p->value.object() == self.object()) registry->removeOwn(key.string());
    vm_.deleteMember(self, "__connectionName");
  }

  void send(const std::string& name, const std::string& method, std::span<const Value> args) {
    if (pending_.size() >= kMaxPending) return;
    Message m{connectionKey(name), method, {}};
    for (const Value& v : args) m.arguments.push_back(packArgument(vm_, v));
    pending_.push_back(std::move(m));
  }

  void deliver() {
    std::deque<Message> batch;
    batch.swap(pending_);
    for (Message& m : batch) {
      Property* p = registry()->findOwn(m.key);
      if (!p || !p->value.isObject()) continue;
      Value receiver = p->value;
      std::vector<Value> args;
      for (const Argument& argument : m.arguments) args.push_back(unpackArgument(vm_, argument));
      Value fn = vm_.getMember(receiver, m.method);
      if (Object* f = fn.object(); f && f->isFunction()) vm_.call(fn, receiver, args);
      if (vm_.aborted()) return;
    }
  }

 private:
  // Connected objects by name, kept on the global object where the collector sees them;
  // read afresh each time, so a script that removes it only loses its connections.
  Object* registry() {
    Property* p = vm_.global()->findOwn(kRegistryName);
    if (p && p->value.isObject()) return p->value.object();
    Object* registry = vm_.newObject();
    vm_.global()->setOwn(kRegistryName, Value(registry), prop::kDontEnum | prop::kDontDelete);
    return registry;
  }

  Vm& vm_;
  std::deque<Message> pending_;
};

}  // namespace

void installLocalConnection(PlayerScripts& scripts) {
  Vm& vm = scripts.vm();
  Object* proto = defineClass(vm, vm.global(), "LocalConnection");
  auto connections = std::make_shared<Connections>(vm);

  const std::uint16_t flags = prop::kDontEnum | prop::kDontDelete;
  auto method = [&](const char* name, NativeFunction fn) { proto->setOwn(name, vm.newFunction(std::move(fn)), flags); };
  method("domain", [](Vm&, const CallArgs&) -> Value { return kDomain; });
  method("connect", [connections](Vm& vm, const CallArgs& a) -> Value {
    if (!a[0].isString()) return false;
    return connections->connect(a.thisValue, a[0].string());
  });
  method("close", [connections](Vm&, const CallArgs& a) -> Value {
    connections->close(a.thisValue);
    return Value();
  });
  method("send", [connections](Vm& vm, const CallArgs& a) -> Value {
    if (a.size() < 2 || !a[0].isString() || !a[1].isString()) return false;
    std::string methodName = a[1].string();
    if (methodName.empty() || methodName == "send" || methodName == "connect" || methodName == "close" ||
        methodName == "domain")
      return false;
    connections->send(a[0].string(), methodName, a.args.subspan(2));
    return true;
  });
  scripts.addFrameListener([connections] { connections->deliver(); });
}

}  // namespace plavex::script
