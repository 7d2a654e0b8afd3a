// AsBroadcaster: the listener list the player's event sources share. Its methods work
// on whatever `this._listeners` holds, as the player's own do.
#include "engine/script/Builtins.h"

namespace plavex::script {

namespace {

Object* listenersOf(Vm& vm, const Value& self) {
  // `_listeners` is read through getMember, so an inherited list counts too; anything but an array
  // makes every method do nothing.
  Object* list = vm.getMember(self, "_listeners").object();
  return list && list->kind() == ObjectKind::Array ? list : nullptr;
}

bool removeListener(Vm& vm, Object* list, const Value& listener) {
  std::vector<Value> el = list->elementValues();
  for (std::size_t i = 0; i < el.size(); ++i) {
    // Loose equality picks the match; only the first one is removed, and the whole element list is
    // replaced.
    if (vm.equalsLoose(el[i], listener)) {
      el.erase(el.begin() + static_cast<std::ptrdiff_t>(i));
      list->assignElements(std::move(el));
      return true;
    }
  }
  return false;
}

Value addListenerMethod(Vm& vm, const CallArgs& a) {
  Object* list = listenersOf(vm, a.thisValue);
  // Without a list the call still reports true.
  if (!list) return true;
  // Removing first keeps each listener in the list once, moved to the end.
  removeListener(vm, list, a[0]);
  list->pushElement(a[0]);
  return true;
}

Value removeListenerMethod(Vm& vm, const CallArgs& a) {
  Object* list = listenersOf(vm, a.thisValue);
  return list ? removeListener(vm, list, a[0]) : false;
}

Value broadcastMessageMethod(Vm& vm, const CallArgs& a) {
  if (a.size() == 0) return Value();
  Object* list = listenersOf(vm, a.thisValue);
  if (!list) return Value();
  std::string name = vm.toString(a[0]);
  std::span<const Value> rest = a.args.subspan(1);
  // Listeners added or removed by a handler take effect from the next message.
  std::vector<Value> listeners = list->elementValues();
  for (const Value& listener : listeners) {
    // An empty message name calls each listener itself as a function.
    Value method = name.empty() ? listener : vm.getMember(listener, name);
    vm.callValue(method, listener, rest);
    if (vm.aborted() || vm.hasPendingThrow()) return Value();
  }
  // True only when at least one listener was called; an empty list gives undefined.
  return listeners.empty() ? Value() : Value(true);
}

}  // namespace

void initializeBroadcaster(Vm& vm, Object* target) {
  // The methods are copied from the current global AsBroadcaster; if it is missing, the three
  // methods are set to undefined, and later changes to AsBroadcaster do not reach the target.
  Object* broadcaster = vm.global()->findOwn("AsBroadcaster") ? vm.global()->findOwn("AsBroadcaster")->value.object()
                                                               : nullptr;
  for (const char* name : {"broadcastMessage", "addListener", "removeListener"}) {
    Value method = broadcaster ? vm.getMember(Value(broadcaster), name) : Value();
    target->setOwn(name, method, prop::kDontEnum);
  }
  // A fresh empty list replaces any list the target had.
  target->setOwn("_listeners", vm.newArray(), prop::kDontEnum);
}

void installBroadcaster(Vm& vm, Object* g) {
  Object* ctor = vm.newFunction([](Vm&, const CallArgs&) -> Value { return Value(); }, vm.newObject());
  g->setOwn("AsBroadcaster", ctor, prop::kDontEnum);
  const std::uint16_t hidden = prop::kDontEnum | prop::kDontDelete;
  ctor->setOwn("broadcastMessage", vm.newFunction(broadcastMessageMethod), hidden);
  ctor->setOwn("addListener", vm.newFunction(addListenerMethod), hidden);
  ctor->setOwn("removeListener", vm.newFunction(removeListenerMethod), hidden);
  ctor->setOwn("initialize", vm.newFunction([](Vm& vm, const CallArgs& a) -> Value {
    if (Object* target = a[0].object()) initializeBroadcaster(vm, target);
    return Value();
  }), hidden);
}

}  // namespace plavex::script
