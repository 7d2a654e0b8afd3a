// The machine's object services: conversions that involve objects, member access with
// the special members of arrays, strings and display objects, calls and construction.
#include "engine/script/Vm.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <unordered_set>

#include "engine/script/Frame.h"

namespace plavex::script {

namespace {

// The index an array store by this name counts as: names that read as an integer
// ("7", "-5", "4294967296") give it modulo 2^32, as the player keeps its lengths.
std::optional<std::int32_t> storeIndex(std::string_view name) {
  // A leading minus is taken off before the digits are read, so "-" alone leaves no digits and is
  // no index.
  const bool negative = !name.empty() && name[0] == '-';
  std::string_view digits = name.substr(negative ? 1 : 0);
  if (digits.empty()) return std::nullopt;
  std::uint32_t v = 0;
  for (char c : digits) {
    // Any character that is not a decimal digit rejects the name, so "1.5", "+7" and " 7" stay
    // ordinary property names.
    if (c < '0' || c > '9') return std::nullopt;
    // The unsigned arithmetic wraps, which gives the value modulo 2^32: "4294967296" ends as 0.
    v = v * 10u + static_cast<std::uint32_t>(c - '0');
  }
  // The minus is applied in unsigned space and then read as signed: "-5" becomes 4294967291, which
  // reads back as -5, and "4294967295" reads as -1.
  return static_cast<std::int32_t>(negative ? 0u - v : v);
}

// The position of each name is the StageProperty it stands for, since the lookup below casts the
// loop index straight to the enum; order and enum must match.
constexpr const char* kPropertyNames[] = {
    "_x", "_y", "_xscale", "_yscale", "_currentframe", "_totalframes", "_alpha", "_visible",
    "_width", "_height", "_rotation", "_target", "_framesloaded", "_name", "_droptarget", "_url",
    "_highquality", "_focusrect", "_soundbuftime", "_quality", "_xmouse", "_ymouse"};

}  // namespace

StageProperty stagePropertyByName(std::string_view name) {
  // Names shorter than two characters or not starting with an underscore are rejected at once;
  // Count is the "no such property" answer.
  if (name.size() < 2 || name[0] != '_') return StageProperty::Count;
  for (int i = 0; i < static_cast<int>(StageProperty::Count); ++i) {
    // Stage property names compare case-insensitively in every SWF version.
    if (namesEqual(name, kPropertyNames[i], false)) return static_cast<StageProperty>(i);
  }
  return StageProperty::Count;
}

// The heap gets the case rule (case-sensitive from SWF 7) and the property flags this version
// cannot see.
Vm::Vm(int swfVersion, MovieHost* host, ScriptLimits limits)
    : version_(swfVersion), host_(host), limits_(limits), heap_(swfVersion >= 7, prop::versionHiddenFlags(swfVersion)),
      started_(std::chrono::steady_clock::now()) {
  // This must run after the members above are set, because it fills heap_ and protos_.
  installBuiltins();
}

Vm::~Vm() = default;

double Vm::now() const {
  // An injected clock replaces the real one; otherwise the time is milliseconds since this machine
  // was made.
  if (clock_) return clock_();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started_).count();
}

void Vm::installBuiltins() {
  Object* objectProto = heap_.make(ObjectKind::Plain, nullptr);
  // The prototypes are made before the core builtins are installed, so that code can find them by
  // name through protoOf.
  protos_["Object"] = objectProto;
  // Function.prototype is a plain object in the reference player (typeof "object").
  Object* functionProto = heap_.make(ObjectKind::Plain, objectProto);
  protos_["Function"] = functionProto;
  // _global inherits nothing: it has no valueOf or toString of its own to find.
  global_ = heap_.make(ObjectKind::Plain, nullptr);
  for (const char* name : {"Array", "String", "Number", "Boolean", "Date", "Error", "MovieClip", "XMLNode", "XML"}) {
    protos_[name] = heap_.make(ObjectKind::Plain, objectProto);
  }
  installCoreBuiltins(*this);
  // Only an own data property of _global holding an object counts; anything else gives null.
  auto builtin = [&](const char* name) {
    const Property* p = global_->findOwn(name);
    return p ? p->value.object() : nullptr;
  };
  // The original constructors are kept so builtinBoxing can tell later whether a script has
  // replaced them on _global.
  builtinBoolean_ = builtin("Boolean");
  builtinNumber_ = builtin("Number");
  builtinString_ = builtin("String");
}

namespace {

// Only the three primitive types with a wrapper class get a name; undefined, null and objects give
// null.
const char* wrapperClassName(const Value& v) {
  switch (v.type()) {
    case Type::Boolean: return "Boolean";
    case Type::Number: return "Number";
    case Type::String: return "String";
    default: return nullptr;
  }
}

}  // namespace

// True only when _global still holds the original constructor for the primitive's class as a plain
// data property; after `_global.String = something` it is false and boxing goes through the
// script's class.
bool Vm::builtinBoxing(const Value& v) const {
  const char* name = wrapperClassName(v);
  if (!name) return false;
  Object* builtin = v.isString() ? builtinString_ : v.isNumber() ? builtinNumber_ : builtinBoolean_;
  const Property* p = global_->findOwn(name);
  // The final check on the saved constructor stops a match where both the stored value and the
  // saved constructor are null.
  return p && !p->isAccessor() && p->value.object() == builtin && builtin;
}

Object* Vm::toObject(const Value& v) {
  // An object is its own object; undefined and null give null below.
  if (v.isObject()) return v.object();
  const char* name = wrapperClassName(v);
  if (!name) return nullptr;
  // With the original class in place, the wrapper is made directly with the built-in prototype and
  // the primitive inside, without running any constructor.
  if (builtinBoxing(v)) {
    ObjectKind kind = v.isString() ? ObjectKind::String : v.isNumber() ? ObjectKind::Number : ObjectKind::Boolean;
    Object* wrapper = heap_.make(kind, protoOf(name));
    wrapper->primitive = v;
    return wrapper;
  }
  // The class is looked up like any member of _global (getters run, __resolve does not).
  Value cls = getMember(Value(global_), name);
  Object* fn = cls.object();
  // A missing class, a non-function or a run that has failed or thrown gives null rather than a
  // constructed object.
  if (!fn || !fn->isFunction() || aborted() || hasPendingThrow()) return nullptr;
  Value args[] = {v};
  // The primitive is the single argument; a constructor that gives no object yields null.
  return construct(cls, args).object();
}

Object* Vm::protoOf(std::string_view builtin) const {
  // An unknown class name gives null.
  auto it = protos_.find(std::string(builtin));
  return it == protos_.end() ? nullptr : it->second;
}

Object* Vm::newObject() { return heap_.make(ObjectKind::Plain, protoOf("Object")); }

Object* Vm::newArray(std::vector<Value> elements) {
  Object* a = heap_.make(ObjectKind::Array, protoOf("Array"));
  a->assignElements(std::move(elements));
  return a;
}

Object* Vm::newFunction(NativeFunction fn, Object* prototypeObject) {
  Object* f = heap_.make(ObjectKind::Function, protoOf("Function"));
  f->native = std::move(fn);
  if (prototypeObject) {
    // The link goes both ways; prototype cannot be deleted or enumerated, constructor only cannot
    // be enumerated.
    f->setOwn("prototype", prototypeObject, prop::kDontEnum | prop::kDontDelete);
    prototypeObject->setOwn("constructor", f, prop::kDontEnum);
  }
  return f;
}

void Vm::defineMethod(Object* on, std::string_view name, NativeFunction fn) {
  // Methods are DontEnum, so enumerate skips them.
  on->setOwn(name, newFunction(std::move(fn)), prop::kDontEnum);
}

Object* Vm::newError(const std::string& message) {
  Object* e = heap_.make(ObjectKind::Error, protoOf("Error"));
  e->setOwn("message", message);
  return e;
}

// ---- conversions ----

Value Vm::toPrimitive(const Value& v) {
  Object* o = v.object();
  // Primitives pass through unchanged.
  if (!o) return v;
  // valueOf (toString for dates from SWF 6); when it is not a function the value is undefined,
  // and when it gives an object the object itself stays.
  const bool dateAsText = o->kind() == ObjectKind::Date && version_ >= 6;
  Value fn = getMember(v, dateAsText ? "toString" : "valueOf");
  Object* f = fn.object();
  // When there is no callable valueOf (or toString), or the run has already failed, the result is
  // undefined, not the object.
  if (!f || !f->isFunction() || aborted() || hasPendingThrow()) return Value();
  Value r = callValue(fn, v, {});
  if (aborted() || hasPendingThrow()) return Value();
  // Callers must check for an object result: toNumber turns it into 0 before SWF 5 and NaN from 5.
  return r.isObject() ? v : r;
}

double Vm::toNumber(const Value& v) {
  if (v.isNumber()) return v.number();
  if (!v.isObject()) return primitiveToNumber(v, version_);
  Value p = toPrimitive(v);
  // An object whose valueOf gives an object reads as 0 before SWF 5 and NaN from 5.
  if (p.isObject()) return version_ < 5 ? 0.0 : std::nan("");
  return primitiveToNumber(p, version_);
}

std::string Vm::toString(const Value& v) {
  if (v.isString()) return v.string();
  Object* o = v.object();
  if (!o) return primitiveToString(v, version_);
  // A display object with no toString anywhere on its chain reads as its dot path, e.g.
  // "_level0.a.b".
  if (o->kind() == ObjectKind::Stage && !o->find("toString")) {
    // A clip that has left the stage reads as an empty path.
    if (!o->stage || o->stage->removed()) return std::string();
    return targetPath(o->stage);
  }
  // toString alone: anything but a string from it reads as the object's type.
  Value fn = getMember(v, "toString");
  // Any result that is not a string, e.g. a toString that returns 5, falls through to the type
  // text below.
  if (Object* f = fn.object(); f && f->isFunction() && !aborted() && !hasPendingThrow()) {
    Value r = callValue(fn, v, {});
    if (r.isString()) return r.string();
  }
  // Functions and other objects get different type texts.
  return o->isFunction() ? "[type Function]" : "[type Object]";
}

std::string Vm::typeOf(const Value& v) const {
  switch (v.type()) {
    case Type::Undefined: return "undefined";
    case Type::Null: return "null";
    case Type::Boolean: return "boolean";
    case Type::Number: return "number";
    case Type::String: return "string";
    case Type::Object: {
      Object* o = v.object();
      if (o->isFunction()) return "function";
      // Only live display objects that are movie clips report "movieclip"; other display objects
      // are "object".
      if (o->kind() == ObjectKind::Stage && o->stage && o->stage->isMovieClip()) return "movieclip";
      return "object";
    }
  }
  // Reached only for a type outside the enumeration.
  return "undefined";
}

bool Vm::equalsStrict(const Value& a, const Value& b) {
  if (a.type() != b.type()) return false;
  // Plain number comparison, so NaN is not strictly equal to NaN here.
  if (a.isNumber()) return a.number() == b.number();
  if (a.isObject()) return sameObject(a.object(), b.object());
  // Remaining types compare by content: strings by text, undefined and null by type alone.
  return a == b;
}

bool Vm::sameObject(Object* a, Object* b) {
  // scriptObject keeps one object per display object, so identical pointers cover most cases.
  if (a == b) return true;
  auto liveClip = [](Object* o) {
    return o->kind() == ObjectKind::Stage && o->stage && o->stage->isMovieClip() && !o->stage->removed() ? o->stage
                                                                                                           : nullptr;
  };
  StageObject* clipA = liveClip(a);
  // Two different objects count as the same only when both are live movie clips with the same
  // target path, such as a new clip placed under the same name and parent.
  StageObject* clipB = clipA ? liveClip(b) : nullptr;
  return clipB && targetPath(clipA) == targetPath(clipB);
}

bool Vm::equalsLoose(const Value& a, const Value& b) {
  // From SWF 6 two objects are equal only when they are the same object; before, and
  // against a primitive, objects compare by their primitives, the right one converted first.
  if (version_ >= 6 && a.isObject() && b.isObject()) return sameObject(a.object(), b.object());
  // The right side is converted first; this order matters because valueOf may run script with side
  // effects.
  Value pb = b.isObject() ? toPrimitive(b) : b;
  Value pa = a.isObject() ? toPrimitive(a) : a;
  return equalsPrimitive(pa, pb);
}

bool Vm::equalsPrimitive(const Value& a, const Value& b) const {
  if (a.type() == b.type()) {
    // NaN equals NaN when both sides are numbers.
    if (a.isNumber()) return a.number() == b.number() || (std::isnan(a.number()) && std::isnan(b.number()));
    return a == b;
  }
  // undefined == null, and neither equals anything else.
  if (a.isNullish() && b.isNullish()) return true;
  if (a.isNullish() || b.isNullish()) return false;
  // The string uses this version's rules: "0x10" == 16 holds from SWF 5.
  if (a.isNumber() && b.isString()) return a.number() == stringToNumber(b.string(), version_);
  if (a.isString() && b.isNumber()) return stringToNumber(a.string(), version_) == b.number();
  // A boolean becomes 0 or 1 and the comparison runs again: true == "1" becomes 1 == "1", then 1
  // == 1.
  if (a.isBoolean()) return equalsPrimitive(Value(a.boolean() ? 1.0 : 0.0), b);
  if (b.isBoolean()) return equalsPrimitive(a, Value(b.boolean() ? 1.0 : 0.0));
  // Remaining mixes, such as an object left after toPrimitive against a primitive, are unequal.
  return false;
}

// ---- members ----

std::string slashPath(StageObject* object) {
  std::vector<std::string> names;
  // The root (the object with no parent) contributes no name.
  for (StageObject* p = object; p && p->parent(); p = p->parent()) names.push_back(p->name());
  std::string path;
  for (auto it = names.rbegin(); it != names.rend(); ++it) path += "/" + *it;
  // A clip b inside a on the root gives "/a/b"; the root itself gives "/".
  return path.empty() ? std::string("/") : path;
}

Value Vm::stringMember(const std::string& s, std::string_view name) {
  // The length counts UTF-16 units: "é" is 1 although it takes 2 UTF-8 bytes, and a character
  // above U+FFFF is 2.
  if (namesEqual(name, "length", caseSensitive())) return Value(static_cast<double>(toUtf16(s).size()));
  Property* p = protoOf("String")->find(name);
  if (!p) return Value();
  // A getter runs with the primitive string as this, not a wrapper object.
  if (p->isAccessor()) return callValue(p->getter, Value(s), {});
  return p->value;
}

Value Vm::runGetter(Object* getter, Object* self) {
  const std::pair<Object*, Object*> running{getter, self};
  // The same getter already running on the same object gives undefined, so a getter that reads its
  // own property does not recurse without end.
  if (std::find(runningGetters_.begin(), runningGetters_.end(), running) != runningGetters_.end()) return Value();
  runningGetters_.push_back(running);
  // The guard pops the entry on every way out of the call.
  struct Done {
    std::vector<std::pair<Object*, Object*>>& list;
    ~Done() { list.pop_back(); }
  } done{runningGetters_};
  return callValue(getter, Value(self), {});
}

Value Vm::stageMember(Object* o, std::string_view name, bool& found) {
  // Every miss below clears found; a hit leaves it set even when the value is undefined.
  found = true;
  StageObject* s = o->stage;
  StageProperty sp = stagePropertyByName(name);
  // _target gives the slash path, unlike toString, which gives the dot path.
  if (sp == StageProperty::Target) return Value(slashPath(s));
  if (sp != StageProperty::Count) return s->property(sp);
  if (namesEqual(name, "_parent", false)) {
    StageObject* p = s->parent();
    return p ? Value(scriptObject(p)) : Value();
  }
  // _root needs a host to find the root of the clip's level.
  if (namesEqual(name, "_root", false) && host_) return Value(scriptObject(host_->rootOf(s)));
  // Every clip reaches the global object as a member too.
  if (version_ >= 6 && namesEqual(name, "_global", caseSensitive())) return Value(global_);
  // "_level" followed by digits names a level: "_level2" gives level 2's clip, and a missing level
  // gives undefined but counts as found.
  if (name.size() > 6 && namesEqual(name.substr(0, 6), "_level", false) && host_) {
    int n = 0;
    for (char c : name.substr(6)) {
      // Any non-digit after "_level", e.g. "_level1x", makes the name not found here, without
      // trying it as a child.
      if (c < '0' || c > '9') { found = false; return Value(); }
      n = n * 10 + (c - '0');
    }
    StageObject* level = host_->level(n);
    return level ? Value(scriptObject(level)) : Value();
  }
  // A child is found by instance name with this version's case rule.
  if (StageObject* child = s->child(name, caseSensitive())) return Value(scriptObject(child));
  found = false;
  return Value();
}

namespace {

// Longer chains than this are taken for loops (an object linked back to itself).
constexpr int kMaxPrototypeChain = 256;

bool prototypeChainTooLong(const Object* o) {
  int n = 0;
  // Counts at most 257 objects; if an object is still left after that, the chain counts as too
  // long or looping.
  for (; o && n <= kMaxPrototypeChain; o = o->proto()) ++n;
  return o != nullptr;
}

}  // namespace

bool Vm::lookupMember(Object* o, std::string_view name, Value& out) {
  // A super object holds no members; every read goes to the parent of its home.
  if (o->kind() == ObjectKind::Super) {
    // super reads from the parent of the running method's home.
    Object* home = superHome(o);
    return home && home->proto() && lookupMember(home->proto(), name, out);
  }
  // Array and String-wrapper lengths are computed, not stored properties.
  if (o->kind() == ObjectKind::Array && namesEqual(name, "length", caseSensitive())) {
    out = Value(static_cast<double>(o->arrayLength()));
    return true;
  }
  if (o->kind() == ObjectKind::String && namesEqual(name, "length", caseSensitive()) && o->primitive.isString()) {
    out = Value(static_cast<double>(toUtf16(o->primitive.string()).size()));
    return true;
  }
  // __proto__ reads the prototype slot but counts as found only while it holds a property.
  if (o->isProtoName(name)) {
    out = o->protoValue();
    return o->hasProtoProperty();
  }
  // Built-in stage property names such as _x come before own and inherited properties.
  if (o->kind() == ObjectKind::Stage && o->stage && name.size() > 1 && name[0] == '_' &&
      stagePropertyByName(name) != StageProperty::Count) {
    bool found = false;
    out = stageMember(o, name, found);
    return found;
  }
  if (Property* p = o->find(name)) {
    // Getters run through runGetter with the looked-up object as this.
    out = p->isAccessor() ? runGetter(p->getter, o) : p->value;
    return true;
  }
  // Only a miss checks the chain length; a chain that is too long stops the run instead of giving
  // undefined.
  if (prototypeChainTooLong(o)) {
    // A chain that loops back on itself stops the whole action list.
    abortWith(RunOutcome::TooDeep, "A prototype chain is too long or loops");
    return false;
  }
  // _parent, _root, _global, _levelN and children come after own and inherited properties, so a
  // property of the same name hides them.
  if (o->kind() == ObjectKind::Stage && o->stage) {
    bool found = false;
    out = stageMember(o, name, found);
    return found;
  }
  return false;
}

Value Vm::getMemberValue(const Value& base, const Value& name) {
  if (name.isNumber()) {
    // The common a[i]: the canonical name without a trip through the number formatter.
    double d = name.number();
    // Whole numbers from 0 up to below 1e15 print as plain digits, the same text numberToString
    // gives: 3.0 becomes "3". Fractions, negatives and NaN go through toString, e.g. 2.5 becomes
    // "2.5".
    if (d >= 0 && d < 1e15 && d == std::floor(d)) return getMember(base, std::to_string(static_cast<long long>(d)));
  }
  return getMember(base, toString(name));
}

Value Vm::boxedMember(const Value& base, std::string_view name) {
  // The primitive is boxed through the script's class; a failed boxing gives undefined.
  Object* o = toObject(base);
  Value out;
  if (o) lookupMember(o, name, out);
  return out;
}

Value Vm::getMember(const Value& base, std::string_view name) {
  switch (base.type()) {
    case Type::Object: {
      Value out;
      lookupMember(base.object(), name, out);
      return out;
    }
    case Type::String:
      // With the original String class, members are read from String.prototype without making a
      // wrapper.
      if (!builtinBoxing(base)) return boxedMember(base, name);
      return stringMember(base.string(), name);
    case Type::Number:
    case Type::Boolean: {
      if (!builtinBoxing(base)) return boxedMember(base, name);
      Object* proto = protoOf(base.isNumber() ? "Number" : "Boolean");
      Property* p = proto->find(name);
      if (!p) return Value();
      // A getter on Number.prototype or Boolean.prototype runs with the primitive itself as this.
      return p->isAccessor() ? callValue(p->getter, base, {}) : p->value;
    }
    // Members of undefined and null are undefined.
    default: return Value();
  }
}

void Vm::setMember(const Value& base, std::string_view name, Value value) {
  Object* o = base.object();
  // Stores on primitives do nothing, since there is no object to keep the property.
  if (!o || name.empty()) return;  // the player makes no property without a name
  if (o->kind() == ObjectKind::Stage && o->stage) {
    StageProperty sp = stagePropertyByName(name);
    if (sp != StageProperty::Count) {
      // _name is converted to a string before the display object sees it.
      if (sp == StageProperty::Name) value = Value(toString(value));
      o->stage->setProperty(sp, value);
      return;
    }
  }
  // watch(): the callback decides the stored value.
  for (auto& [watched, w] : o->watchers) {
    if (!namesEqual(watched, name, caseSensitive())) continue;
    Value old;
    // A watcher sees stored values only: a getter is not asked.
    if (Property* p = o->find(name); !p || !p->isAccessor()) lookupMember(o, name, old);
    Value args[] = {Value(std::string(name)), old, value, w.userData};
    // The watcher is copied before the call, and the loop ends right after it, because the
    // callback may change the watcher list.
    Watcher copy = w;
    value = callValue(copy.callback, Value(o), args);
    // A callback that fails or throws cancels the store.
    if (aborted() || hasPendingThrow()) return;
    break;
  }
  if (o->isProtoName(name)) {
    // A read-only __proto__ keeps its value; otherwise the slot is written.
    if (!o->hasProtoProperty() || !(o->protoFlags() & prop::kReadOnly)) o->setProtoValue(std::move(value));
    return;
  }
  if (o->kind() == ObjectKind::Array) {
    if (namesEqual(name, "length", caseSensitive())) {
      // The length goes through ToInt32: "3.7" gives 3, and 2^32 + 1 gives 1.
      o->setArrayLength(toInt32(toNumber(value)));
      return;
    }
    storeProperty(o, name, std::move(value));
    // A store at or past the end moves the length (with the player's 32-bit wrap-around).
    if (auto i = storeIndex(name); i && *i >= o->arrayLength())
      o->setArrayLength(static_cast<std::int32_t>(static_cast<std::uint32_t>(*i) + 1u));
    return;
  }
  storeProperty(o, name, std::move(value));
}

void Vm::storeProperty(Object* o, std::string_view name, Value value) {
  if (Property* own = o->findOwn(name)) {
    if (o->hiddenByVersion(*own)) {
      // A property this version cannot see is replaced by a new plain one.
      *own = Property{std::move(value)};
      return;
    }
    if (own->isAccessor()) {
      // An accessor without a setter takes the store silently.
      if (own->setter) {
        Value args[] = {value};
        callValue(own->setter, Value(o), args);
      }
      return;
    }
    if (own->flags & prop::kReadOnly) return;
    own->value = std::move(value);
    return;
  }
  // An inherited accessor runs its setter on this object.
  if (Property* inherited = o->proto() ? o->proto()->find(name) : nullptr; inherited && inherited->isAccessor()) {
    if (inherited->setter) {
      Value args[] = {value};
      callValue(inherited->setter, Value(o), args);
    }
    return;
  }
  // Otherwise a new own property is made on this object.
  o->setOwn(name, std::move(value));
}

bool Vm::deleteMember(const Value& base, std::string_view name) {
  Object* o = base.object();
  if (!o) return false;
  // Only own properties can be deleted; primitives report false.
  return o->removeOwn(name);
}

std::vector<std::string> Vm::enumerate(Object* o) {
  std::vector<std::string> out;
  std::unordered_set<std::string> seen;
  auto add = [&](const std::string& name) {
    // Before SWF 7 names are folded, so "X" and "x" count as one.
    std::string key = caseSensitive() ? name : foldName(name);
    if (seen.insert(key).second) out.push_back(name);
  };
  int guard = 0;
  // Own names come first, then each prototype's, nearest first, over at most 256 objects; the
  // first name seen for a key wins.
  for (Object* p = o; p && guard < 256; p = p->proto(), ++guard) {
    p->forEachOwn([&](const std::string& name, const Property& property) {
      if (property.flags & prop::kDontEnum) {
        // A DontEnum name is marked as seen without being listed, so an inherited enumerable
        // property of that name stays hidden too.
        seen.insert(caseSensitive() ? name : foldName(name));  // hides inherited ones of that name
        return;
      }
      add(name);
    });
  }
  return out;
}

bool Vm::instanceOfClass(const Value& v, const Value& cls) {
  // A display object that has left the stage is no object any more.
  auto live = [](const Object* o) {
    return o && (o->kind() != ObjectKind::Stage || (o->stage && !o->stage->removed())) ? o : nullptr;
  };
  if (!v.isObject()) return false;
  // A primitive class is boxed first; failure or a removed display object gives false.
  Object* constructor = cls.isObject() ? cls.object() : toObject(cls);
  if (!live(constructor) || aborted() || hasPendingThrow()) return false;
  const Property* stored = constructor->findOwn("prototype");
  // The class's prototype counts only as an own data property; an accessor is not run.
  Value protoValue = stored && !stored->isAccessor() ? stored->value : Value();
  Object* target = protoValue.isObject() ? protoValue.object() : toObject(protoValue);
  const Object* o = live(v.object());
  if (!o || !target || aborted() || hasPendingThrow()) return false;
  int guard = 0;
  // The walk starts at the object's prototype and stops at a display object or after 256 steps;
  // each step also checks the interfaces declared on that prototype.
  for (Object* p = o->proto(); p && p->kind() != ObjectKind::Stage && guard < 256; p = p->proto(), ++guard) {
    if (p == target) return true;
    if (implementsInterface(p, constructor)) return true;
  }
  return false;
}

bool Vm::implementsInterface(Object* proto, Object* constructor) {
  // Interfaces declared with ImplementsOp on a prototype along the chain.
  std::vector<Object*> pending(proto->interfaces.begin(), proto->interfaces.end());
  // At most 256 interfaces are examined.
  for (int n = 0; !pending.empty() && n < 256; ++n) {
    Object* iface = pending.back();
    pending.pop_back();
    if (iface == constructor) return true;
    Value ip = getMember(Value(iface), "prototype");
    if (Object* ipo = ip.object()) pending.insert(pending.end(), ipo->interfaces.begin(), ipo->interfaces.end());
  }
  return false;
}

bool Vm::instanceOf(const Value& v, Object* constructor) {
  Object* o = v.object();
  if (!o || !constructor) return false;
  // Unlike instanceOfClass, prototype is read through getMember, so a getter can run, and the walk
  // does not stop at display objects.
  Value protoValue = getMember(Value(constructor), "prototype");
  Object* target = protoValue.object();
  if (!target) return false;
  int guard = 0;
  for (Object* p = o->proto(); p && guard < 256; p = p->proto(), ++guard) {
    if (p == target || implementsInterface(p, constructor)) return true;
  }
  return false;
}

// ---- calls ----

Value Vm::callValue(const Value& function, const Value& thisValue, std::span<const Value> args) {
  Object* fn = function.object();
  // Non-functions give undefined, and nothing runs once the run has been stopped.
  if (!fn || !fn->isFunction() || aborted()) return Value();
  Value result;
  Status s = callObject(fn, thisValue, args, result, nullptr);
  // A throw becomes the machine's pending throw, and both a throw and a stop give undefined to the
  // caller.
  if (s == Status::Throw) throwValue(result);
  return s == Status::Throw || s == Status::Abort ? Value() : result;
}

Vm::Status Vm::callObject(Object* fn, const Value& thisValue, std::span<const Value> args, Value& result,
                          Object* superObject) {
  // The recursion limit is checked before script and native calls alike.
  if (depth_ >= limits_.maxRecursion) {
    abortWith(RunOutcome::TooDeep,
              std::to_string(limits_.maxRecursion) + " levels of recursion were exceeded in one action list");
    return Status::Abort;
  }
  if (fn->code) return callCode(fn, thisValue, args, result, superObject);
  // A function object with neither code nor a native body returns undefined without error.
  if (!fn->native) {
    result = Value();
    return Status::Normal;
  }
  // The native body counts as one level of depth while it runs.
  ++depth_;
  CallArgs call{thisValue, args, fn, superObject != nullptr};
  result = fn->native(*this, call);
  --depth_;
  // A stop wins over a pending throw.
  if (abort_) return Status::Abort;
  if (hasPending_) {
    // The value thrown by the native is moved into result and cleared, so callers further out do
    // not see it again.
    result = std::move(pending_);
    pending_ = Value();
    hasPending_ = false;
    return Status::Throw;
  }
  return Status::Normal;
}

Value Vm::construct(const Value& constructor, std::span<const Value> args) {
  Object* fn = constructor.object();
  if (!fn || !fn->isFunction()) return Value();
  // A native constructor makes its own object; no prototype is read and its result is returned as
  // it is.
  if (fn->nativeConstructor) {
    ++depth_;
    CallArgs call{Value(), args, fn};
    Value r = fn->nativeConstructor(*this, call);
    --depth_;
    return r;
  }
  Value protoValue = getMember(constructor, "prototype");
  // A prototype that is not an object leaves the new object inheriting from Object.prototype.
  Object* o = heap_.make(ObjectKind::Plain, protoValue.object() ? protoValue.object() : protoOf("Object"));
  // A primitive prototype is what the new object's __proto__ holds (and its chain ends there).
  if (!protoValue.isObject() && !protoValue.isNullish()) o->setProtoValue(protoValue);
  o->setOwn("__constructor__", fn, prop::kDontEnum);
  // constructor is set only before SWF 7; __constructor__ is set in every version.
  if (version_ < 7) o->setOwn("constructor", fn, prop::kDontEnum);
  Value result;
  Status s = callObject(fn, Value(o), args, result, nullptr);
  if (s == Status::Throw) throwValue(result);
  // Built-in constructors called through a subclass return the object they made.
  if (s == Status::Normal && fn->native && result.isObject() && result.object() != o) return result;
  return Value(o);
}

Object* Vm::makeSuper(const Value& thisValue, Object* calledThrough) {
  // The home is the prototype whose parent `super` addresses: this.__proto__ for an
  // ordinary call, one level higher for each call made through super.
  Object* self = thisValue.object();
  // Without a this object, or for an ordinary call on an object with no prototype, there is no
  // super.
  if (!self || (!calledThrough && !self->proto())) return nullptr;
  Object* s = heap_.make(ObjectKind::Super, nullptr);
  // The first super has depth 0 and reads from this.__proto__.__proto__; calling through it gives
  // depth 1, reading one prototype higher.
  s->superDepth = calledThrough ? calledThrough->superDepth + 1 : 0;
  // The this value is kept in the primitive slot for superHome.
  s->primitive = thisValue;
  return s;
}

Object* Vm::superHome(const Object* superObject) const {
  Object* self = superObject->primitive.object();
  Object* home = self ? self->proto() : nullptr;
  // The home is found again on each read, so a changed prototype chain is seen.
  for (int i = 0; home && i < superObject->superDepth; ++i) home = home->proto();
  // A display object in the chain ends it for super: its methods and constructor stay out of reach.
  return home && home->kind() != ObjectKind::Stage ? home : nullptr;
}

void Vm::abortWith(RunOutcome outcome, std::string message) {
  // The first reason is kept; later ones are ignored until call() resets it.
  if (!abort_) abort_ = std::make_pair(outcome, std::move(message));
}

bool Vm::checkClock() {
  // The time is measured from the start of the outermost call().
  if (std::chrono::steady_clock::now() - runStarted_ > limits_.timeout) {
    abortWith(RunOutcome::TimedOut, "A script has been running too long and was stopped");
    return true;
  }
  return false;
}

void Vm::trace(const std::string& text) {
  // A surrogate without its partner (a string cut inside a pair) is written as U+FFFD.
  const std::string line = withoutLoneSurrogates(text);
  if (host_) host_->trace(line);
  // Both the host and the sink receive the line, either one being optional.
  if (traceSink_) traceSink_(line);
}

// ---- display objects ----

Object* Vm::scriptObject(StageObject* stage) {
  if (!stage) return nullptr;
  auto it = stageObjects_.find(stage);
  // One script object per display object, so identity holds while the clip lives.
  if (it != stageObjects_.end()) return it->second;
  // An unknown prototype name falls back to Object.prototype.
  Object* proto = protoOf(stage->prototypeName());
  Object* o = heap_.make(ObjectKind::Stage, proto ? proto : protoOf("Object"));
  o->stage = stage;
  stageObjects_.emplace(stage, o);
  return o;
}

void Vm::forgetStageObject(StageObject* stage) {
  auto it = stageObjects_.find(stage);
  if (it == stageObjects_.end()) return;
  // Script references that outlive the clip see a null stage: toString gives "" and lookups skip
  // the display parts. A later scriptObject call makes a fresh object.
  it->second->stage = nullptr;
  stageObjects_.erase(it);
}

std::string Vm::targetPath(StageObject* stage) {
  std::vector<std::string> names;
  StageObject* p = stage;
  // Names are collected up to the level root, which gives no name of its own.
  for (; p && p->parent(); p = p->parent()) names.push_back(p->name());
  std::string path = "_level0";
  if (host_ && p) {
    // The root is searched among levels 0 to 63; a root found in none of them is written
    // "_level0".
    for (int n = 0; n < 64; ++n) {
      if (host_->level(n) == p) {
        path = "_level" + std::to_string(n);
        break;
      }
    }
  }
  // A clip b inside a on level 2 gives "_level2.a.b".
  for (auto it = names.rbegin(); it != names.rend(); ++it) path += "." + *it;
  return path;
}

StageObject* Vm::stageOf(const Value& v) const {
  Object* o = v.object();
  return o && o->kind() == ObjectKind::Stage ? o->stage : nullptr;
}

// ---- garbage and timers ----

void Vm::collectGarbage() {
  // Collection is skipped while any call runs, because values held only in running native calls
  // are not among the roots.
  if (depth_ > 0) return;
  std::vector<Object*> roots{global_};
  for (auto& [name, p] : protos_) roots.push_back(p);
  for (auto& [stage, o] : stageObjects_) roots.push_back(o);
  std::vector<Value> values(stack_.begin(), stack_.end());
  // Timer functions, this values and arguments stay alive while their timer exists.
  for (auto& [id, t] : timers_) {
    values.push_back(t.function);
    values.push_back(t.thisValue);
    values.insert(values.end(), t.args.begin(), t.args.end());
  }
  heap_.collect(roots, values);
}

int Vm::addTimer(Value function, Value thisValue, std::string method, double intervalMs, std::vector<Value> args,
                 bool once) {
  int id = nextTimer_++;
  // A non-finite or non-positive interval becomes 0, so the timer is due at once.
  double interval = std::isfinite(intervalMs) && intervalMs > 0 ? intervalMs : 0;
  timers_[id] = Timer{std::move(function), std::move(thisValue), std::move(method), interval, now() + interval,
                      std::move(args), once};
  return id;
}

void Vm::removeTimer(int id) { timers_.erase(id); }

bool Vm::fireTimer(int id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return false;
  // The timer is copied because the call may remove it; a method name is resolved on this when it
  // fires.
  const Timer timer = it->second;
  Value fn = timer.method.empty() ? timer.function : getMember(timer.thisValue, timer.method);
  call(fn, timer.thisValue, timer.args);
  return true;
}

void Vm::runTimers() {
  double t = now();
  std::vector<int> due;
  for (auto& [id, timer] : timers_)
    if (timer.due <= t) due.push_back(id);
  // Due timers fire in order of creation, since ids only grow.
  std::sort(due.begin(), due.end());
  for (int id : due) {
    auto it = timers_.find(id);
    // An earlier callback may have removed this timer.
    if (it == timers_.end()) continue;
    Timer timer = it->second;
    // A one-shot timer is removed before its call; a repeating one is rescheduled from the current
    // time, at least 1 ms later, so an interval of 0 fires once per pass.
    if (timer.once) timers_.erase(it);
    else it->second.due = t + std::max(timer.interval, 1.0);
    Value fn = timer.function;
    if (!timer.method.empty()) fn = getMember(timer.thisValue, timer.method);
    call(fn, timer.thisValue, timer.args);
  }
}

std::optional<Value> Vm::call(const Value& function, const Value& thisValue, std::span<const Value> args) {
  // Only the outermost call resets the clock and any earlier stop or pending throw; a nested call
  // shares the running state.
  if (depth_ == 0) {
    runStarted_ = std::chrono::steady_clock::now();
    abort_.reset();
    hasPending_ = false;
  }
  Value r = callValue(function, thisValue, args);
  bool failed = abort_.has_value() || hasPending_;
  if (depth_ == 0) {
    abort_.reset();
    hasPending_ = false;
    pending_ = Value();
  }
  // A stop or throw reports as no value; at the outermost level the state is cleared first, so the
  // next run starts clean.
  if (failed) return std::nullopt;
  return r;
}

}  // namespace plavex::script
