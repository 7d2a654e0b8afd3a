// ContextMenu and ContextMenuItem: the menu a movie shows on a right click. The objects
// hold the settings; copies are deep for the built-in switches and the custom items.
#include "engine/script/player/ScriptClasses.h"

namespace plavex::script {

namespace {

// The built-in entries; created in reverse so that for..in lists them in menu order.
constexpr const char* kBuiltInItems[] = {"print", "forward_back", "rewind", "loop", "play", "quality", "zoom", "save"};

// Every built-in switch starts on and the custom items start as an empty array; onSelect is stored
// as given, undefined included.
void initMenu(Vm& vm, const Value& self, const Value& onSelect) {
  vm.setMember(self, "onSelect", onSelect);
  Object* builtIn = vm.newObject();
  for (const char* name : kBuiltInItems) builtIn->setOwn(name, true);
  vm.setMember(self, "builtInItems", Value(builtIn));
  vm.setMember(self, "customItems", Value(vm.newArray()));
}

// Caption and handler are stored as given. The flags go through toBool when passed; otherwise
// separatorBefore defaults to off, and enabled and visible to on.
void initItem(Vm& vm, const Value& self, const CallArgs& a) {
  vm.setMember(self, "caption", a[0]);
  vm.setMember(self, "onSelect", a[1]);
  vm.setMember(self, "separatorBefore", a.size() > 2 ? Value(vm.toBool(a[2])) : Value(false));
  vm.setMember(self, "enabled", a.size() > 3 ? Value(vm.toBool(a[3])) : Value(true));
  vm.setMember(self, "visible", a.size() > 4 ? Value(vm.toBool(a[4])) : Value(true));
}

// An item whose copy member is a function is copied by calling it on itself; any other value is
// shared as it is.
Value copyOf(Vm& vm, const Value& item) {
  Value copy = vm.getMember(item, "copy");
  if (Object* f = copy.object(); f && f->isFunction()) return vm.callValue(copy, item, {});
  return item;
}

}  // namespace

void installContextMenu(Vm& vm) {
  Object* g = vm.global();
  Object* menuProto = defineClass(vm, g, "ContextMenu", [](Vm& vm, const CallArgs& a) -> Value {
    initMenu(vm, a.thisValue, a[0]);
    return Value();
  });
  Object* menuClass = constructorOf(vm, menuProto);
  // The copy is built with the class constructor kept with this function, so it starts with fresh
  // lists. It then takes each built-in switch and a copy of each custom item. Custom items are
  // copied only when both lists are arrays.
  menuProto->setOwn("copy", nativeKeeping(vm, menuClass, [](Vm& vm, const CallArgs& a) -> Value {
    Value args[] = {vm.getMember(a.thisValue, "onSelect")};
    Value copy = vm.construct(Value(keptBy(a)), args);
    Value from = vm.getMember(a.thisValue, "builtInItems");
    Value to = vm.getMember(copy, "builtInItems");
    for (const char* name : kBuiltInItems) vm.setMember(to, name, vm.getMember(from, name));
    Object* items = vm.getMember(a.thisValue, "customItems").object();
    Object* copied = vm.getMember(copy, "customItems").object();
    if (items && copied && items->kind() == ObjectKind::Array && copied->kind() == ObjectKind::Array) {
      for (const Value& item : items->elementValues()) copied->pushElement(copyOf(vm, item));
    }
    return copy;
  }), prop::kDontEnum);
  // Turns every built-in switch off and leaves the custom items alone.
  vm.defineMethod(menuProto, "hideBuiltInItems", [](Vm& vm, const CallArgs& a) -> Value {
    Value items = vm.getMember(a.thisValue, "builtInItems");
    for (const char* name : kBuiltInItems) vm.setMember(items, name, false);
    return Value();
  });

  Object* itemProto = defineClass(vm, g, "ContextMenuItem", [](Vm& vm, const CallArgs& a) -> Value {
    initItem(vm, a.thisValue, a);
    return Value();
  });
  Object* itemClass = constructorOf(vm, itemProto);
  itemProto->setOwn("copy", nativeKeeping(vm, itemClass, [](Vm& vm, const CallArgs& a) -> Value {
    // Passing all five members to the constructor sends the three flags through toBool again, so
    // non-boolean values come back as booleans.
    Value args[] = {vm.getMember(a.thisValue, "caption"), vm.getMember(a.thisValue, "onSelect"),
                    vm.getMember(a.thisValue, "separatorBefore"), vm.getMember(a.thisValue, "enabled"),
                    vm.getMember(a.thisValue, "visible")};
    return vm.construct(Value(keptBy(a)), args);
  }), prop::kDontEnum);
}

}  // namespace plavex::script
