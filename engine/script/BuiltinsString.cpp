// String.
#include <algorithm>
#include <cmath>

#include "engine/script/Builtins.h"
#include "engine/script/CaseMapping.h"

namespace plavex::script {

namespace {

// Returns the text of `this` as UTF-16, so positions and lengths count 16-bit units. A String
// wrapper object gives its stored primitive. Any other value goes through the VM's string
// conversion.
std::u16string thisText(Vm& vm, const CallArgs& a) {
  Object* o = a.thisValue.object();
  if (o && o->kind() == ObjectKind::String) return toUtf16(vm.toString(o->primitive));
  return toUtf16(vm.toString(a.thisValue));
}

// Converts a UTF-16 result back to the UTF-8 string value that script values hold.
Value text(const std::u16string& s) { return Value(fromUtf16(s)); }

// Positions and counts are 32-bit integers to the player (4294967297 is 1).
double intArg(Vm& vm, const Value& v) { return static_cast<double>(toInt32(vm.toNumber(v))); }

}  // namespace

void installString(Vm& vm, Object* g) {
  Object* proto = vm.protoOf("String");
  // A plain call returns its first argument converted to a string, or "" with none. A call through
  // super turns `this` into a String wrapper around that text instead.
  Object* ctor = vm.newFunction([](Vm& vm, const CallArgs& a) -> Value {
    if (a.viaSuper) return becomeWrapper(a, ObjectKind::String, Value(a.size() ? vm.toString(a[0]) : std::string()));
    return a.size() ? Value(vm.toString(a[0])) : Value("");
  }, proto);
  // `new String(x)` uses this path: it makes a String-kind object on the String prototype and
  // stores the converted text as its primitive.
  ctor->nativeConstructor = [](Vm& vm, const CallArgs& a) -> Value {
    Object* o = vm.make(ObjectKind::String, vm.protoOf("String"));
    o->primitive = a.size() ? vm.toString(a[0]) : std::string();
    return o;
  };
  g->setOwn("String", ctor, prop::kDontEnum);
  vm.defineMethod(ctor, "fromCharCode", [](Vm& vm, const CallArgs& a) -> Value {
    std::u16string s;
    for (const Value& v : a.args) {
      // Each argument becomes a uint32 and keeps only its low 16 bits, so 65601 gives 65601 &
      // 0xFFFF = 65, which is "A".
      auto c = static_cast<char16_t>(toUint32(vm.toNumber(v)) & 0xFFFF);
      if (c == 0) break;  // the text ends at a zero
      s.push_back(c);
    }
    return text(s);
  });
  // toString and valueOf share one body: both unwrap a String object, or convert any other `this`
  // to text.
  auto valueOf = [](Vm& vm, const CallArgs& a) -> Value { return text(thisText(vm, a)); };
  vm.defineMethod(proto, "toString", valueOf);
  vm.defineMethod(proto, "valueOf", valueOf);
  vm.defineMethod(proto, "charAt", [](Vm& vm, const CallArgs& a) -> Value {
    std::u16string s = thisText(vm, a);
    // The position goes through intArg, so 4294967297 reads as 1 and "abc".charAt(4294967297) is
    // "b".
    double i = intArg(vm, a[0]);
    if (i < 0 || i >= static_cast<double>(s.size())) return Value("");
    return text(s.substr(static_cast<std::size_t>(i), 1));
  });
  vm.defineMethod(proto, "charCodeAt", [](Vm& vm, const CallArgs& a) -> Value {
    std::u16string s = thisText(vm, a);
    double i = intArg(vm, a[0]);
    // SWF 5 reads past the end as the text's terminating zero.
    if (vm.version() < 6 && i >= static_cast<double>(s.size())) return 0.0;
    // Negative positions give NaN in every version. From SWF 6 on, positions at or past the end
    // give NaN too.
    if (i < 0 || i >= static_cast<double>(s.size())) return std::nan("");
    return static_cast<double>(s[static_cast<std::size_t>(i)]);
  });
  vm.defineMethod(proto, "indexOf", [](Vm& vm, const CallArgs& a) -> Value {
    if (a.size() == 0) return Value();
    std::u16string s = thisText(vm, a), needle = toUtf16(vm.toString(a[0]));
    // A negative start is treated as 0. A start past the end finds nothing, while
    // "abc".indexOf("", 3) still finds the empty text at 3.
    double from = a.size() > 1 ? std::max(intArg(vm, a[1]), 0.0) : 0.0;
    if (from > static_cast<double>(s.size())) return -1.0;
    auto pos = s.find(needle, static_cast<std::size_t>(from));
    return pos == std::u16string::npos ? -1.0 : static_cast<double>(pos);
  });
  vm.defineMethod(proto, "lastIndexOf", [](Vm& vm, const CallArgs& a) -> Value {
    if (a.size() == 0) return Value();
    std::u16string s = thisText(vm, a), needle = toUtf16(vm.toString(a[0]));
    std::size_t from = std::u16string::npos;
    // The start is capped at 1e9 before the cast, and rfind treats any start past the end as the
    // end. A negative start finds nothing.
    if (a.size() > 1 && !a[1].isUndefined()) {  // undefined searches from the end
      double d = intArg(vm, a[1]);
      if (d < 0) return -1.0;
      from = static_cast<std::size_t>(std::min(d, 1e9));
    }
    auto pos = s.rfind(needle, from);
    return pos == std::u16string::npos ? -1.0 : static_cast<double>(pos);
  });
  vm.defineMethod(proto, "substr", [](Vm& vm, const CallArgs& a) -> Value {
    if (a.size() == 0) return Value();
    std::u16string s = thisText(vm, a);
    double size = static_cast<double>(s.size());
    double start = intArg(vm, a[0]);
    // A negative start counts from the end and stops at 0. For "hello".substr(-3, 2), start
    // becomes 5 - 3 = 2 and the result is "ll".
    if (start < 0) start = std::max(size + start, 0.0);
    start = std::min(start, size);
    double len = a[1].isUndefined() ? size - start : intArg(vm, a[1]);
    // A negative count counts from the end, and gives nothing once that reaches the end.
    if (len < 0) {
      len += size;
      // For "hello".substr(1, -2), len becomes 3 and 1 + 3 < 5, giving "ell". For substr(1, -1),
      // len becomes 4 and 1 + 4 reaches 5, so the result is "".
      if (len < 0 || start + len >= size) len = 0;
    }
    len = std::min(len, size - start);
    return text(s.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(len)));
  });
  vm.defineMethod(proto, "substring", [](Vm& vm, const CallArgs& a) -> Value {
    if (a.size() == 0) return Value();
    std::u16string s = thisText(vm, a);
    double size = static_cast<double>(s.size());
    // Both ends are clamped to 0..length and swapped when reversed, so "hello".substring(4, 1) is
    // "ell".
    double start = std::clamp(intArg(vm, a[0]), 0.0, size);
    double end = a[1].isUndefined() ? size : std::clamp(intArg(vm, a[1]), 0.0, size);
    if (end < start) std::swap(start, end);
    return text(s.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
  });
  vm.defineMethod(proto, "slice", [](Vm& vm, const CallArgs& a) -> Value {
    if (a.size() == 0) return Value();
    std::u16string s = thisText(vm, a);
    double size = static_cast<double>(s.size());
    auto rel = [&](const Value& v, double fallback) {
      if (v.isUndefined()) return fallback;
      double d = intArg(vm, v);
      // A negative position counts back from the length. For "hello".slice(-3, -1), start is 2 and
      // end is 4, giving "ll". An end at or before the start gives "".
      return std::clamp(d < 0 ? size + d : d, 0.0, size);
    };
    double start = rel(a[0], 0), end = rel(a[1], size);
    if (end <= start) return Value("");
    return text(s.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
  });
  vm.defineMethod(proto, "split", [](Vm& vm, const CallArgs& a) -> Value {
    std::u16string s = thisText(vm, a);
    std::vector<Value> parts;
    const bool swf5 = vm.version() < 6;
    // From SWF 6 on, with no separator the whole text is the single element.
    if (a[0].isUndefined() && !swf5) {
      parts.push_back(text(s));
      return vm.newArray(std::move(parts));
    }
    // SWF 5 splits at commas when no separator is given, and not at all at an empty one.
    std::u16string sep = a[0].isUndefined() ? u"," : toUtf16(vm.toString(a[0]));
    // The limit uses toInteger rather than 32-bit wrapping. A limit of 0 or below leaves the array
    // empty, because the size comparisons fail at once.
    double limit = a[1].isUndefined() ? 1e9 : toInteger(vm.toNumber(a[1]));
    if (sep.empty() && swf5) {
      if (limit >= 1) parts.push_back(text(s));
      return vm.newArray(std::move(parts));
    }
    if (sep.empty()) {
      // From SWF 6 on, an empty separator gives one element per UTF-16 unit, up to the limit.
      for (char16_t c : s) {
        if (parts.size() >= limit) break;
        parts.push_back(text(std::u16string(1, c)));
      }
      return vm.newArray(std::move(parts));
    }
    std::size_t start = 0;
    // For "a,b,,c" split at "," the parts are "a", "b", "", "c". With a limit of 2 the loop stops
    // after "a" and "b".
    while (parts.size() < limit) {
      auto pos = s.find(sep, start);
      if (pos == std::u16string::npos) {
        parts.push_back(text(s.substr(start)));
        break;
      }
      parts.push_back(text(s.substr(start, pos - start)));
      start = pos + sep.size();
    }
    return vm.newArray(std::move(parts));
  });
  vm.defineMethod(proto, "toUpperCase", [](Vm& vm, const CallArgs& a) -> Value { return text(toUpperCase(thisText(vm, a))); });
  vm.defineMethod(proto, "toLowerCase", [](Vm& vm, const CallArgs& a) -> Value { return text(toLowerCase(thisText(vm, a))); });
  // Concatenation needs no positions, so it works on UTF-8. It appends each argument's string form
  // to the text of `this`.
  vm.defineMethod(proto, "concat", [](Vm& vm, const CallArgs& a) -> Value {
    std::string s = fromUtf16(thisText(vm, a));
    for (const Value& v : a.args) s += vm.toString(v);
    return s;
  });
}

}  // namespace plavex::script
