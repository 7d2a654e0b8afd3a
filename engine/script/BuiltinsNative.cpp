// ASnative, ASSetNative and ASSetNativeAccessor: the reference player's table of native
// methods by (class, index), as movies reach them directly. The table holds the built-in
// methods as installed, so later changes to Math or Date.prototype do not move it.
#include <algorithm>
#include <cmath>

#include "engine/script/Builtins.h"

namespace plavex::script {

namespace {

// Where the natives sit: class number, first index and the methods in index order.
struct NativeClass {
  int id;
  int firstIndex;
  const char* owner;  // a global object, or "Date" for its prototype
  bool onPrototype;
  std::vector<const char*> methods;
};

const std::vector<NativeClass>& nativeClasses() {
  static const std::vector<NativeClass> classes = {
      {200, 0, "Math", false, {"abs", "min", "max", "sin", "cos", "atan2", "tan", "exp", "log", "sqrt", "round",
                               "random", "floor", "ceil", "atan", "asin", "acos", "pow"}},
      {103, 0, "Date", true, {"getFullYear", "getYear", "getMonth", "getDate", "getDay", "getHours", "getMinutes",
                              "getSeconds", "getMilliseconds", "setFullYear", "setMonth", "setDate", "setHours",
                              "setMinutes", "setSeconds", "setMilliseconds", "getTime", "setTime",
                              "getTimezoneOffset", "toString", "setYear"}},
      {103, 128, "Date", true, {"getUTCFullYear", "getUTCYear", "getUTCMonth", "getUTCDate", "getUTCDay",
                                "getUTCHours", "getUTCMinutes", "getUTCSeconds", "getUTCMilliseconds",
                                "setUTCFullYear", "setUTCMonth", "setUTCDate", "setUTCHours", "setUTCMinutes",
                                "setUTCSeconds", "setUTCMilliseconds"}},
  };
  return classes;
}

constexpr int kMathClass = 200;

std::string key(int id, int index) { return std::to_string(id) + "," + std::to_string(index); }

// A name in an ASSetNative list may start with the version it needs: "8name" is hidden
// from movies before SWF 8 ("10" for SWF 10, "6" to "9"; a "1" alone asks for nothing).
std::pair<std::string, std::uint16_t> versionedName(const std::string& entry) {
  if (entry.size() > 2 && entry.compare(0, 2, "10") == 0) return {entry.substr(2), prop::kVersion10};
  if (entry.size() > 1) {
    switch (entry[0]) {
      case '1': return {entry.substr(1), 0};
      case '6': return {entry.substr(1), prop::kVersion5};
      case '7': return {entry.substr(1), prop::kVersion7};
      case '8': return {entry.substr(1), prop::kVersion8};
      case '9': return {entry.substr(1), prop::kVersion9};
      default: break;
    }
  }
  return {entry, 0};
}

std::vector<std::string> commaList(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    out.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
  return out;
}

// Walks the (object, class, "a,b,c", first) arguments of ASSetNative and
// ASSetNativeAccessor: each named entry with its version flags and its native index.
template <typename Visit>
void forEachNativeEntry(Vm& vm, const CallArgs& a, Visit visit) {
  Object* target = a[0].object();
  if (!target || a.size() < 3) return;
  double index = a.size() > 3 ? vm.toNumber(a[3]) : 0;
  if (vm.hasPendingThrow() || !std::isfinite(index)) return;
  for (const std::string& entry : commaList(vm.toString(a[2]))) {
    auto [name, flags] = versionedName(entry);
    if (!name.empty()) visit(target, name, flags, index);
    ++index;
  }
}

}  // namespace

void installNatives(Vm& vm, Object* g) {
  Object* table = vm.newObject();
  for (const NativeClass& c : nativeClasses()) {
    Value owner = vm.getMember(Value(g), c.owner);
    if (c.onPrototype) owner = vm.getMember(owner, "prototype");
    for (std::size_t i = 0; i < c.methods.size(); ++i) {
      Value fn = vm.getMember(owner, c.methods[i]);
      if (fn.isObject()) table->setOwn(key(c.id, c.firstIndex + static_cast<int>(i)), fn);
    }
  }
  auto native = [table](Vm& vm, const Value& id, double index) -> Value {
    if (!std::isfinite(index)) return Value();
    const std::int32_t classId = toInt32(vm.toNumber(id));
    Property* p = table->findOwn(key(classId, toInt32(index)));
    if (p) return p->value;
    // Every index of the Math class answers: the ones without a method read their two
    // arguments as numbers, as all of them do, and give NaN.
    if (classId == kMathClass) {
      return Value(vm.newFunction([](Vm& vm, const CallArgs& a) -> Value {
        for (std::size_t i = 0; i < std::min<std::size_t>(a.size(), 2) && !vm.hasPendingThrow(); ++i) vm.toNumber(a[i]);
        return std::nan("");
      }));
    }
    return Value();
  };

  Object* asNative = vm.newFunction([native](Vm& vm, const CallArgs& a) -> Value {
    return native(vm, a[0], vm.toNumber(a[1]));
  });
  asNative->setOwn("__natives", Value(table), prop::kDontEnum | prop::kDontDelete);
  g->setOwn("ASnative", asNative, prop::kDontEnum);

  // ASSetNative(object, class, "a,b,c", first): one index per entry, empty ones too.
  vm.defineMethod(g, "ASSetNative", [native](Vm& vm, const CallArgs& a) -> Value {
    forEachNativeEntry(vm, a, [&](Object* target, const std::string& name, std::uint16_t flags, double index) {
      target->setOwn(name, native(vm, a[1], index), flags);
    });
    return Value();
  });
  // ASSetNativeAccessor: the same, each name a property read by one native (the
  // getter) and written by the next.
  vm.defineMethod(g, "ASSetNativeAccessor", [native](Vm& vm, const CallArgs& a) -> Value {
    if (a.size() == 0) return vm.newFunction([](Vm&, const CallArgs&) -> Value { return Value(); });
    forEachNativeEntry(vm, a, [&](Object* target, const std::string& name, std::uint16_t flags, double index) {
      Object* getter = native(vm, a[1], index).object();
      Object* setter = native(vm, a[1], index + 1).object();
      if (!getter) return;
      // Unlike ASSetNative, the version applies to a property that existed too.
      target->defineAccessor(name, getter, setter);
      target->setFlags(name, flags, 0);
    });
    return Value();
  });
}

}  // namespace plavex::script
