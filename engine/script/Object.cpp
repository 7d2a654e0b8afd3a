/*
 * Stores each object's own properties as entries in creation order, with a hash index from the
 * lookup key (the name, lowercased on a case-insensitive object) to the entry's position. Removal
 * marks an entry dead and drops its key; compaction later squeezes out dead entries and rebuilds
 * the index. Insertion and compaction can move entries, so a Property pointer may go stale after
 * either. __proto__ lives apart from the entries, in proto_, protoPrimitive_ and protoFlags_.
 * Arrays are ordinary objects whose element names are decimal indices, with the length kept
 * separately. Heap owns every object and frees those a mark pass from the given roots does not
 * reach.
 */
#include "engine/script/Object.h"

#include <algorithm>

namespace plavex::script {

Property* Object::findOwn(std::string_view name) {
  auto it = index_.find(key(name));
  return it == index_.end() ? nullptr : &entries_[it->second].property;
}

const Property* Object::findOwn(std::string_view name) const {
  auto it = index_.find(key(name));
  return it == index_.end() ? nullptr : &entries_[it->second].property;
}

void Object::setOwn(std::string_view name, Value value, std::uint16_t flagsIfNew) {
  auto k = key(name);
  auto it = index_.find(k);
  if (it != index_.end()) {
    Property& p = entries_[it->second].property;
    p.value = std::move(value);
    // Writing a value turns an accessor back into a data property; the flags and the first-made
    // spelling of the name stay.
    p.getter = p.setter = nullptr;
    return;
  }
  // The index records the position the entry is about to take; the entry keeps the name as
  // written, not folded.
  index_.emplace(std::move(k), static_cast<std::uint32_t>(entries_.size()));
  entries_.push_back({std::string(name), Property{std::move(value), nullptr, nullptr, flagsIfNew}});
}

void Object::defineAccessor(std::string_view name, Object* getter, Object* setter) {
  // setOwn clears any old getter and setter, leaves the value undefined and guarantees the
  // property exists, so p is not null; an existing property keeps its flags, a new one gets none.
  setOwn(name, Value());
  Property* p = findOwn(name);
  p->getter = getter;
  p->setter = setter;
}

Value Object::protoValue() const {
  if (proto_) return Value(proto_);
  return protoPrimitive_ ? *protoPrimitive_ : Value();
}

void Object::setProtoValue(Value value) {
  protoPresent_ = true;
  // A value with no object, undefined and null included, is stored as a primitive that ends the
  // chain while __proto__ still counts as present.
  proto_ = value.object();
  if (proto_) protoPrimitive_.reset();
  else protoPrimitive_ = std::make_unique<Value>(std::move(value));
}

bool Object::removeOwn(std::string_view name) {
  if (isProtoName(name)) {
    // __proto__ starts as DontEnum|DontDelete, so deleting it needs setFlags to clear kDontDelete
    // first; setProto(nullptr) also drops a held primitive.
    if (!protoPresent_ || (protoFlags_ & prop::kDontDelete)) return false;
    setProto(nullptr);
    return true;
  }
  auto it = index_.find(key(name));
  if (it == index_.end()) return false;
  Entry& e = entries_[it->second];
  if (e.property.flags & prop::kDontDelete) return false;
  e.live = false;
  e.property = Property{};
  // Compaction waits for more than 16 dead entries that also make up over half the vector: with 40
  // entries, the 21st removal triggers it.
  index_.erase(it);
  // Removed entries are dropped in bulk so that emptying a big object stays linear.
  if (++removed_ > 16 && removed_ * 2 > entries_.size()) compact();
  return true;
}

void Object::compact() {
  std::erase_if(entries_, [](const Entry& e) { return !e.live; });
  removed_ = 0;
  reindex();
}

void Object::reindex() {
  index_.clear();
  for (std::uint32_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].live) index_.emplace(key(entries_[i].name), i);
}

std::vector<std::pair<std::string, std::uint16_t>> Object::ownNames() const {
  std::vector<std::pair<std::string, std::uint16_t>> out;
  out.reserve(index_.size());
  forEachOwn([&](const std::string& name, const Property& p) { out.emplace_back(name, p.flags); });
  return out;
}

// ---- arrays ----

long long canonicalIndex(std::string_view name) {
  // A value below 2^32 has at most ten digits, so longer names are refused early and v cannot
  // overflow; "4294967296" still fails the final check.
  if (name.empty() || name.size() > 10) return -1;
  if (name.size() > 1 && name[0] == '0') return -1;
  long long v = 0;
  for (char c : name) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v < 0x100000000LL ? v : -1;
}

void Object::setArrayLength(std::int32_t length) {
  // from is the new length clamped at zero, to the old length; a negative new length is stored yet
  // deletes from index 0.
  const std::int64_t from = std::max<std::int32_t>(length, 0), to = length_;
  length_ = length;
  if (from >= to) return;
  // Name each doomed index when they are no more than the own properties, else scan once: cutting
  // length 1000000 to 0 on a 3-property object scans 3 entries. Names are gathered first because
  // the visitor must not remove; DontDelete elements survive either way.
  if (static_cast<std::size_t>(to - from) <= index_.size()) {
    for (std::int64_t i = from; i < to; ++i) removeOwn(std::to_string(i));
    return;
  }
  std::vector<std::string> doomed;
  forEachOwn([&](const std::string& name, const Property&) {
    long long i = canonicalIndex(name);
    if (i >= from && i < to) doomed.push_back(name);
  });
  for (const auto& name : doomed) removeOwn(name);
}

Value Object::element(std::int64_t index) const {
  const Property* p = findOwn(std::to_string(index));
  return p && !p->isAccessor() ? p->value : Value();
}

void Object::setElement(std::int64_t index, Value value) {
  std::string name = std::to_string(index);
  Property* p = findOwn(name);
  if (p && (p->flags & prop::kReadOnly)) return;
  setOwn(name, std::move(value));
  // The new length passes through uint32 into int32, so index 2147483647 gives length -2147483648.
  if (index >= length_) length_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(index + 1));
}

std::vector<Value> Object::elementValues(std::size_t limit) const {
  std::size_t n = length_ > 0 ? std::min<std::size_t>(static_cast<std::size_t>(length_), limit) : 0;
  std::vector<Value> out(n);
  // Same choice of route as setArrayLength; indices with no data property keep the default Value.
  if (n <= index_.size()) {
    for (std::size_t i = 0; i < n; ++i) out[i] = element(static_cast<std::int64_t>(i));
    return out;
  }
  forEachOwn([&](const std::string& name, const Property& p) {
    long long i = canonicalIndex(name);
    if (i >= 0 && static_cast<std::size_t>(i) < n && !p.isAccessor()) out[static_cast<std::size_t>(i)] = p.value;
  });
  return out;
}

void Object::assignElements(std::vector<Value> values) {
  std::vector<std::string> old;
  forEachOwn([&](const std::string& name, const Property&) {
    if (canonicalIndex(name) >= 0) old.push_back(name);
  });
  for (const auto& name : old) removeOwn(name);
  // Zeroing lets setElement grow the length from nothing; the last line sets values.size() even
  // where a surviving read-only element made setElement return early.
  length_ = 0;
  for (std::size_t i = 0; i < values.size(); ++i) setElement(static_cast<std::int64_t>(i), std::move(values[i]));
  length_ = static_cast<std::int32_t>(values.size());
}

Property* Object::find(std::string_view name) {
  Object* o = this;
  // At most 256 objects are visited, so a cyclic chain still ends; a hidden property does not stop
  // the walk, which goes on to the prototype.
  for (int guard = 0; o && guard < 256; ++guard, o = o->proto_) {
    if (Property* p = o->findOwn(name); p && !o->hiddenByVersion(*p)) return p;
  }
  return nullptr;
}

void Object::setFlags(std::string_view name, std::uint16_t set, std::uint16_t clear) {
  if (isProtoName(name)) {
    // While __proto__ is absent its flags are left as they are. Set is applied before clear, so a
    // bit in both ends up cleared.
    if (protoPresent_) protoFlags_ = static_cast<std::uint16_t>((protoFlags_ | set) & ~clear);
    return;
  }
  if (Property* p = findOwn(name)) p->flags = static_cast<std::uint16_t>((p->flags | set) & ~clear);
}

Object* Heap::make(ObjectKind kind, Object* proto) {
  objects_.push_back(std::make_unique<Object>(kind, proto, caseSensitive_));
  objects_.back()->setHiddenFlags(hiddenFlags_);
  return objects_.back().get();
}

namespace {

void markValue(const Value& v, std::vector<Object*>& work) {
  if (Object* o = v.object()) work.push_back(o);
}

void markScope(const Scope* s, std::vector<Object*>& work) {
  for (; s; s = s->parent.get()) work.push_back(s->object);
}

}  // namespace

void Heap::collect(std::span<Object* const> roots, std::span<const Value> extraValues) {
  for (auto& o : objects_) o->marked = false;
  // Marking uses an explicit stack; null and already-marked objects are skipped when popped, so
  // cycles end and pushes need no checks.
  std::vector<Object*> work(roots.begin(), roots.end());
  for (const Value& v : extraValues) markValue(v, work);
  while (!work.empty()) {
    Object* o = work.back();
    work.pop_back();
    if (!o || o->marked) continue;
    o->marked = true;
    work.push_back(o->proto());
    o->forEachOwn([&](const std::string&, const Property& p) {
      markValue(p.value, work);
      work.push_back(p.getter);
      work.push_back(p.setter);
    });
    markScope(o->scope.get(), work);
    for (const Value& v : o->internalSlots) markValue(v, work);
    // A super object keeps its this here.
    markValue(o->primitive, work);
    for (const auto& [name, w] : o->watchers) {
      work.push_back(w.callback);
      markValue(w.userData, work);
    }
    for (Object* i : o->interfaces) work.push_back(i);
    if (const XmlNodeData* x = o->xml.get()) {
      markValue(x->name, work);
      markValue(x->value, work);
      work.push_back(x->attributes);
      work.push_back(x->childArray);
      work.push_back(x->parent);
      work.insert(work.end(), x->children.begin(), x->children.end());
    }
  }
  // Only the references traced above keep an object alive; anything else holding an Object* must
  // reach it through roots or extraValues, or it dangles after this.
  std::erase_if(objects_, [](const std::unique_ptr<Object>& o) { return !o->marked; });
}

}  // namespace plavex::script
