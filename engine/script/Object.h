#pragma once
// Script objects: properties in creation order with the reference player's flags,
// getters/setters from addProperty, watchers, the prototype link, and the payloads of
// the built-in kinds (functions, arrays, wrappers of primitives, dates, stage objects).
// Objects live in a Heap that collects the unreachable ones between scripts.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/script/Value.h"

namespace plavex::script {

class Vm;
class StageObject;

namespace prop {
inline constexpr std::uint16_t kDontEnum = 1, kDontDelete = 2, kReadOnly = 4;
// Bits that hide a property from lookups in movies of the versions named in versionHiddenFlags().
inline constexpr std::uint16_t kVersion5 = 0x80, kVersion6 = 0x100, kVersion7 = 0x400, kVersion8 = 0x1000,
                               kVersion9 = 0x2000, kVersion10 = 0x4000;
// The version bits that hide a property in a movie of `swfVersion`.
constexpr std::uint16_t versionHiddenFlags(int swfVersion) {
  std::uint16_t m = 0;
  if (swfVersion < 6) m |= kVersion5;
  if (swfVersion == 6) m |= kVersion6;
  if (swfVersion < 7) m |= kVersion7;
  if (swfVersion < 8) m |= kVersion8;
  if (swfVersion < 9) m |= kVersion9;
  if (swfVersion < 10) m |= kVersion10;
  return m;
}
}

// The index a property name stands for when written canonically ("0", "12"; not "012"
// or "-1"), below 2^32; -1 otherwise.
long long canonicalIndex(std::string_view name);

struct Property {
  Value value;
  Object* getter = nullptr;  // addProperty
  Object* setter = nullptr;
  std::uint16_t flags = 0;
  bool isAccessor() const { return getter != nullptr; }
};

struct Watcher {
  Object* callback = nullptr;
  Value userData;
};

// A link of the scope chain: innermost first.
struct Scope {
  Object* object = nullptr;
  std::shared_ptr<const Scope> parent;
  bool fromWith = false;  // pushed by a with block
};

// The bytecode of a function defined by DefineFunction or DefineFunction2.
struct FunctionCode {
  std::string name;
  std::vector<std::uint8_t> body;
  struct Param {
    std::uint8_t reg = 0;  // 0: by name in the activation
    std::string name;
  };
  std::vector<Param> params;
  bool isFunction2 = false;
  std::uint8_t registerCount = 0;
  std::uint16_t flags = 0;  // DefineFunction2 preload/suppress bits
  std::shared_ptr<const std::vector<std::string>> constants;
  int swfVersion = 0;
};

// Arguments handed to a native method.
struct CallArgs {
  Value thisValue;
  std::span<const Value> args;
  Object* callee = nullptr;
  bool viaSuper = false;  // super(…) or super.method(…): `this` is the subclass instance
  const Value& operator[](std::size_t i) const {
    static const Value undefinedValue;
    return i < args.size() ? args[i] : undefinedValue;
  }
  std::size_t size() const { return args.size(); }
};

using NativeFunction = std::function<Value(Vm&, const CallArgs&)>;

// The tree behind an XMLNode object; the script sees it through XMLNode.prototype's
// properties.
struct XmlNodeData {
  int type = 1;   // 1 element (or document), 3 text
  Value name;     // null for text nodes and documents
  Value value;    // null for elements
  Object* attributes = nullptr;
  Object* childArray = nullptr;  // childNodes, kept in step with `children`
  Object* parent = nullptr;
  std::vector<Object*> children;
};

// State a host class keeps behind its script objects (bitmaps, filters).
struct HostData {
  virtual ~HostData() = default;
};

enum class ObjectKind : std::uint8_t { Plain, Function, Array, String, Number, Boolean, Date, Error, Stage, Super };

class Object {
 public:
  Object(ObjectKind kind, Object* proto, bool caseSensitive)
      : kind_(kind), proto_(proto), caseSensitive_(caseSensitive), protoPresent_(proto != nullptr) {}
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  ObjectKind kind() const { return kind_; }
  // A built-in constructor run through super() makes a plain instance one of its kind.
  void becomeKind(ObjectKind kind) {
    if (kind_ == ObjectKind::Plain) kind_ = kind;
  }
  bool isFunction() const { return kind_ == ObjectKind::Function; }
  // The prototype link: the __proto__ property when it holds an object.
  Object* proto() const { return proto_; }
  // Links to `proto` (nullptr: the object has no __proto__ property at all).
  void setProto(Object* proto) {
    proto_ = proto;
    protoPresent_ = proto != nullptr;
    protoPrimitive_.reset();
  }
  // __proto__ is an ordinary property to the script: it may hold a primitive (which ends the
  // chain), be deleted, watched or have its flags changed.
  bool isProtoName(std::string_view name) const {
    return name.size() == 9 && namesEqual(name, "__proto__", caseSensitive_);
  }
  bool hasProtoProperty() const { return protoPresent_; }
  Value protoValue() const;
  void setProtoValue(Value value);
  std::uint16_t protoFlags() const { return protoFlags_; }
  bool caseSensitive() const { return caseSensitive_; }

  // Own properties.
  Property* findOwn(std::string_view name);
  const Property* findOwn(std::string_view name) const;
  // Adds or replaces the own property's value (keeping its flags when it exists).
  void setOwn(std::string_view name, Value value, std::uint16_t flagsIfNew = 0);
  void defineAccessor(std::string_view name, Object* getter, Object* setter);
  bool removeOwn(std::string_view name);  // false when DontDelete or absent (also __proto__)
  // Own property names in creation order (with their flags).
  std::vector<std::pair<std::string, std::uint16_t>> ownNames() const;
  // Visits the own properties in creation order; the visitor must not add or remove any.
  template <class Visit>
  void forEachOwn(Visit&& visit) const {
    for (const auto& e : entries_)
      if (e.live) visit(e.name, e.property);
  }
  std::size_t ownCount() const { return index_.size(); }
  // The own property or the first along the prototype chain, skipping the ones this
  // movie's version hides.
  Property* find(std::string_view name);
  void setFlags(std::string_view name, std::uint16_t set, std::uint16_t clear);  // also __proto__
  bool hiddenByVersion(const Property& p) const { return (p.flags & hiddenFlags_) != 0; }
  void setHiddenFlags(std::uint16_t mask) { hiddenFlags_ = mask; }

  // ---- payloads ----
  // Functions.
  NativeFunction native;
  std::shared_ptr<const FunctionCode> code;
  std::shared_ptr<const Scope> scope;  // captured at definition
  NativeFunction nativeConstructor;    // `new` of a built-in class, when it differs from a call
  // Arrays: the elements are own properties named by their index, made in the order the
  // script made them; the length is kept apart (a 32-bit integer, as the player keeps it).
  std::int32_t arrayLength() const { return length_; }
  // Sets the length; shrinking deletes the indexed properties from the new length up.
  void setArrayLength(std::int32_t length);
  // An element: the own data property of that index (no prototype, no getter), else undefined.
  Value element(std::int64_t index) const;
  // Sets the own property of that index, growing the length past it.
  void setElement(std::int64_t index, Value value);
  void pushElement(Value value) { setElement(length_ > 0 ? length_ : 0, std::move(value)); }
  // The elements from 0 to the length (at most `limit` of them).
  std::vector<Value> elementValues(std::size_t limit = kMaxArrayWalk) const;
  // Replaces the indexed properties by `values` (the others stay) and sets the length.
  void assignElements(std::vector<Value> values);
  // How many elements the built-in methods walk at most: bounds the work a huge length asks for.
  static constexpr std::size_t kMaxArrayWalk = 1u << 22;
  // Hidden slots of built-in objects (Sound, TextFormat, NetStream…); the script never sees them.
  std::vector<Value> internalSlots;
  // Wrappers of primitives and dates.
  Value primitive;
  // Display objects.
  StageObject* stage = nullptr;
  // watch().
  std::vector<std::pair<std::string, Watcher>> watchers;
  // super: its `this` is in `primitive`; the running method's home is this.__proto__, or as
  // many prototypes higher as calls were made through super. It is found when used, so a
  // change of this.__proto__ in between counts.
  int superDepth = 0;
  // Interfaces an AS2 class implements (ImplementsOp).
  std::vector<Object*> interfaces;
  // XMLNode and XML objects.
  std::unique_ptr<XmlNodeData> xml;
  // BitmapData, filters and the like.
  std::shared_ptr<HostData> hostData;

  bool marked = false;

 private:
  struct Entry {
    std::string name;
    Property property;
    bool live = true;  // removed entries stay until the next compaction
  };
  std::string key(std::string_view name) const { return caseSensitive_ ? std::string(name) : foldName(name); }
  void reindex();
  void compact();

  ObjectKind kind_;
  Object* proto_;
  bool caseSensitive_;
  bool protoPresent_;
  std::uint16_t protoFlags_ = prop::kDontEnum | prop::kDontDelete;
  std::unique_ptr<Value> protoPrimitive_;  // what __proto__ holds when it is not an object
  std::uint16_t hiddenFlags_ = 0;
  std::int32_t length_ = 0;
  std::size_t removed_ = 0;
  std::vector<Entry> entries_;
  std::unordered_map<std::string, std::uint32_t> index_;
};

// Owns every object of a machine; collects the ones not reachable from the roots.
class Heap {
 public:
  explicit Heap(bool caseSensitive, std::uint16_t hiddenFlags = 0)
      : caseSensitive_(caseSensitive), hiddenFlags_(hiddenFlags) {}
  Object* make(ObjectKind kind, Object* proto);
  std::size_t size() const { return objects_.size(); }
  // Frees every object not reachable from `roots` (and their scopes and payloads).
  void collect(std::span<Object* const> roots, std::span<const Value> extraValues);

 private:
  std::vector<std::unique_ptr<Object>> objects_;
  bool caseSensitive_;
  std::uint16_t hiddenFlags_;
};

}  // namespace plavex::script
