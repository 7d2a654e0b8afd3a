// ExternalInterface: the bridge to a hosting page. A stand-alone player has no page, so
// `available` is false and calls answer null; the helpers that turn values into the
// bridge's XML form and back work all the same, as movies call them directly.
#include <algorithm>
#include <cmath>

#include "engine/script/Builtins.h"

namespace plavex::script {

namespace {

// Nesting the converters follow before giving up on a value (cycles, hostile input).
constexpr int kMaxDepth = 64;
// Array lengths the converters walk at most.
constexpr double kMaxLength = 100000;

// The external side's XML knows the five named entities only, no character references.
std::string unescapeNamedEntities(const std::string& s) {
  static const std::pair<std::string_view, char> entities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    bool replaced = false;
    if (s[i] == '&') {
      for (const auto& [entity, c] : entities) {
        if (s.compare(i, entity.size(), entity) == 0) {
          out.push_back(c);
          i += entity.size();
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out.push_back(s[i++]);
  }
  return out;
}

// The empty text has no XML form: the helpers give null for it.
Value escapedOrNull(const std::string& s) { return s.empty() ? Value::null() : Value(escapeXml(s)); }

class XmlForm {
 public:
  explicit XmlForm(Vm& vm) : vm_(vm) {}

  std::string value(const Value& v, int depth) {
    if (v.isString()) return "<string>" + vm_.toString(escapedOrNull(v.string())) + "</string>";
    if (v.isUndefined()) return "<undefined/>";
    if (v.isNumber()) return "<number>" + vm_.toString(v) + "</number>";
    if (v.isBoolean()) return v.boolean() ? "<true/>" : "<false/>";
    Object* o = v.object();
    if (!o || o->isFunction() || depth > kMaxDepth) return "<null/>";
    if (!vm_.getMember(v, "length").isUndefined()) return array(v, depth);
    return object(v, depth);
  }

  std::string array(const Value& v, int depth) {
    std::string out = "<array>";
    double n = lengthOf(v);
    for (double i = 0; i < n; ++i) {
      std::string id = vm_.toString(Value(i));
      out += "<property id=\"" + id + "\">" + value(vm_.getMember(v, id), depth + 1) + "</property>";
    }
    return out + "</array>";
  }

  // The first argument is the called function's name, which the call carries apart.
  std::string arguments(const Value& v, int depth) {
    std::string out = "<arguments>";
    double n = lengthOf(v);
    for (double i = 1; i < n; ++i) out += value(vm_.getMember(v, vm_.toString(Value(i))), depth + 1);
    return out + "</arguments>";
  }

  std::string object(const Value& v, int depth) {
    std::string out = "<object>";
    if (Object* o = v.object()) {
      std::vector<std::string> names = vm_.enumerate(o);
      for (auto it = names.rbegin(); it != names.rend(); ++it)
        out += "<property id=\"" + *it + "\">" + value(vm_.getMember(v, *it), depth + 1) + "</property>";
    }
    return out + "</object>";
  }

 private:
  double lengthOf(const Value& v) {
    if (!v.isObject() && !v.isString()) return 0;
    double n = vm_.toNumber(vm_.getMember(v, "length"));
    return std::isfinite(n) && n > 0 ? std::min(std::floor(n), kMaxLength) : 0;
  }

  Vm& vm_;
};

// The bridge's XML nodes back to values; any object with nodeName, childNodes,
// attributes and firstChild members will do.
class AsForm {
 public:
  explicit AsForm(Vm& vm) : vm_(vm) {}

  Value value(const Value& node, int depth) {
    // A String object names a node as its text does; other objects name nothing.
    Value name = vm_.getMember(node, "nodeName");
    if (Object* o = name.object(); o && o->kind() == ObjectKind::String) name = o->primitive;
    if (!name.isString() || depth > kMaxDepth) return Value();
    const std::string& n = name.string();
    if (n == "number") return vm_.toNumber(Value(vm_.toString(firstChild(node))));
    if (n == "string") {
      std::string text = vm_.toString(firstChild(node));
      return text.empty() ? Value(text) : Value(unescapeNamedEntities(text));
    }
    if (n == "false") return false;
    if (n == "true") return true;
    if (n == "null") return Value::null();
    if (n == "date") return vm_.construct(vm_.getMember(Value(vm_.global()), "Date"),
                                          std::vector<Value>{vm_.toNumber(Value(vm_.toString(firstChild(node))))});
    if (n == "array") return array(node, depth);
    if (n == "object" || n == "class") return object(node, depth);
    return Value();
  }

  Value array(const Value& node, int depth) {
    Object* out = vm_.newArray();
    forEachChild(node, [&](const Value& child) {
      std::string id = vm_.toString(vm_.getMember(vm_.getMember(child, "attributes"), "id"));
      vm_.setMember(Value(out), id, value(vm_.getMember(child, "firstChild"), depth + 1));
    });
    return out;
  }

  Value object(const Value& node, int depth) {
    Object* out = vm_.newObject();
    forEachChild(node, [&](const Value& child) {
      std::string id = vm_.toString(vm_.getMember(vm_.getMember(child, "attributes"), "id"));
      vm_.setMember(Value(out), id, value(vm_.getMember(child, "firstChild"), depth + 1));
    });
    return out;
  }

  Value arguments(const Value& node, int depth) {
    Object* out = vm_.newArray();
    forEachChild(node, [&](const Value& child) { out->pushElement(value(child, depth + 1)); });
    return out;
  }

 private:
  // A text node reads as its (escaped) text.
  Value firstChild(const Value& node) { return vm_.getMember(node, "firstChild"); }

  template <typename Fn>
  void forEachChild(const Value& node, Fn fn) {
    Object* children = vm_.getMember(node, "childNodes").object();
    if (!children) return;
    Value list(children);
    double n = vm_.toNumber(vm_.getMember(list, "length"));
    if (!std::isfinite(n) || n <= 0) return;
    n = std::min(n, kMaxLength);
    for (double i = 0; i < n && !vm_.aborted(); ++i) fn(vm_.getMember(list, vm_.toString(Value(i))));
  }

  Vm& vm_;
};

}  // namespace

void installExternalInterface(Vm& vm, Object* global) {
  Property* flash = global->findOwn("flash");
  if (!flash || !flash->value.isObject()) return;
  Object* package = vm.newObject();
  flash->value.object()->setOwn("external", package, prop::kDontEnum);
  Object* proto = vm.newObject();
  Object* ctor = vm.newFunction([](Vm&, const CallArgs&) -> Value { return Value(); }, proto);
  package->setOwn("ExternalInterface", ctor, prop::kDontEnum);
  ctor->defineAccessor("available", vm.newFunction([](Vm&, const CallArgs&) -> Value { return false; }), nullptr);
  ctor->setFlags("available", prop::kDontEnum | prop::kDontDelete | prop::kReadOnly, 0);
  auto method = [&](const char* name, NativeFunction fn) { vm.defineMethod(ctor, name, std::move(fn)); };
  method("addCallback", [](Vm&, const CallArgs&) -> Value { return false; });
  method("call", [](Vm&, const CallArgs&) -> Value { return Value::null(); });
  // Without an argument there is no text at all; an undefined one reads "undefined".
  method("_escapeXML", [](Vm& vm, const CallArgs& a) -> Value {
    return a.size() ? escapedOrNull(vm.toString(a[0])) : Value::null();
  });
  method("_unescapeXML", [](Vm& vm, const CallArgs& a) -> Value {
    std::string s = a.size() ? vm.toString(a[0]) : std::string();
    return s.empty() ? Value::null() : Value(unescapeNamedEntities(s));
  });
  method("_toXML", [](Vm& vm, const CallArgs& a) -> Value { return XmlForm(vm).value(a[0], 0); });
  method("_arrayToXML", [](Vm& vm, const CallArgs& a) -> Value { return XmlForm(vm).array(a[0], 0); });
  method("_argumentsToXML", [](Vm& vm, const CallArgs& a) -> Value { return XmlForm(vm).arguments(a[0], 0); });
  method("_objectToXML", [](Vm& vm, const CallArgs& a) -> Value { return XmlForm(vm).object(a[0], 0); });
  method("_toAS", [](Vm& vm, const CallArgs& a) -> Value { return AsForm(vm).value(a[0], 0); });
  method("_arrayToAS", [](Vm& vm, const CallArgs& a) -> Value { return AsForm(vm).array(a[0], 0); });
  method("_argumentsToAS", [](Vm& vm, const CallArgs& a) -> Value { return AsForm(vm).arguments(a[0], 0); });
  method("_objectToAS", [](Vm& vm, const CallArgs& a) -> Value { return AsForm(vm).object(a[0], 0); });
}

}  // namespace plavex::script
