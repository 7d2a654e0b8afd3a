// Array. The methods work on any object the way the player's do: elements are the own
// properties named by their index, the length comes from the array (or from a `length`
// property on other objects), and the moves are deletes and stores in the player's order,
// so holes, property flags and the enumeration order come out as in the player.
#include <algorithm>
#include <cmath>

#include "engine/script/Builtins.h"

namespace plavex::script {

namespace {

// Array.sort / sortOn options.
constexpr int kCaseInsensitive = 1, kDescending = 2, kUniqueSort = 4, kReturnIndexedArray = 8, kNumeric = 16;

// The array a method works on: `this`, seen through its length and indexed properties.
class ArrayView {
 public:
  // Keeps the machine only to read and write `length` on objects that are not arrays; element
  // reads, stores and deletes go straight to the object's own indexed properties.
  ArrayView(Vm& vm, Object* o) : vm_(vm), o_(o) {}
  Object* object() const { return o_; }
  // Arrays report their stored length; any other object's `length` is read through getMember, so
  // an inherited or computed value counts, and toInt32 can make it negative or wrap it, e.g.
  // 4294967297 becomes 1.
  std::int32_t length() const {
    if (o_->kind() == ObjectKind::Array) return o_->arrayLength();
    return toInt32(vm_.toNumber(vm_.getMember(Value(o_), "length")));
  }
  // Lengths the methods walk: never below zero, never past the walk limit.
  std::int64_t walkLength() const {
    // For example a length of -3 walks nothing, and a huge length walks only up to kMaxArrayWalk.
    return std::clamp<std::int64_t>(length(), 0, static_cast<std::int64_t>(Object::kMaxArrayWalk));
  }
  void setLength(std::int64_t n) {
    // The new length wraps to 32 bits, so 2147483648 is stored as -2147483648; on other objects it
    // goes through setMember, as a number, like a script store would.
    auto wrapped = static_cast<std::int32_t>(static_cast<std::uint32_t>(n));
    if (o_->kind() == ObjectKind::Array) o_->setArrayLength(wrapped);
    else vm_.setMember(Value(o_), "length", static_cast<double>(wrapped));
  }
  Value get(std::int64_t i) const { return o_->element(i); }
  void set(std::int64_t i, Value v) { o_->setElement(i, std::move(v)); }
  // Deletes the own property named by the decimal index, leaving a hole rather than an undefined
  // element.
  void remove(std::int64_t i) { o_->removeOwn(std::to_string(i)); }
  std::vector<Value> values() const { return o_->elementValues(); }

 private:
  Vm& vm_;
  Object* o_;
};

// A relative index as slice and splice take it: negative counts from the end.
std::int64_t relativeIndex(Vm& vm, const Value& v, std::int64_t size) {
  // For size 5: -2 gives 3, -9 gives -4 and is clamped to 0, and 7 is clamped to 5.
  double d = toInteger(vm.toNumber(v));
  if (d < 0) d += static_cast<double>(size);
  return static_cast<std::int64_t>(std::clamp(d, 0.0, static_cast<double>(size)));
}

std::string join(Vm& vm, const ArrayView& a, const std::string& sep) {
  std::string out;
  const std::int64_t n = a.walkLength();
  for (std::int64_t i = 0; i < n; ++i) {
    // The separator goes before every element but the first, so n elements give n-1 separators and
    // an empty array gives "".
    if (i) out += sep;
    Value v = a.get(i);
    // Below version 7 an undefined element adds no text, so [1, undefined, 2] joins to "1,,2";
    // from version 7 it is converted like any other value.
    if (!v.isUndefined() || vm.version() >= 7) out += vm.toString(v);
    // Converting an element can run script; if that aborts or throws, the partial text is dropped
    // and "" is returned.
    if (vm.aborted() || vm.hasPendingThrow()) return {};
  }
  return out;
}

std::u16string foldCase(std::u16string s) {
  for (auto& c : s) {
    // Letters A–Z and the Latin-1 range 0xC0–0xDE, except 0xD7, move to lower case by adding 32;
    // every other code unit is left as it is.
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) c = static_cast<char16_t>(c + 32);
  }
  return s;
}

// -1, 0, 1 for the sort order of two values with the options.
int compareValues(Vm& vm, const Value& x, const Value& y, int options, const Value& compareFn) {
  if (compareFn.isObject()) {
    Value args[] = {x, y};
    // The compare function is called with an undefined `this`; a NaN result counts as 0, so the
    // pair is treated as equal.
    double r = vm.toNumber(vm.callValue(compareFn, Value(), args));
    return r < 0 ? -1 : r > 0 ? 1 : 0;
  }
  // NUMERIC compares two numbers as numbers; anything else is compared as text.
  if ((options & kNumeric) && x.isNumber() && y.isNumber()) {
    double a = x.number(), b = y.number();
    // NaN sorts after every number, and two NaNs are equal.
    if (std::isnan(a) || std::isnan(b)) {
      if (std::isnan(a) && std::isnan(b)) return 0;
      return std::isnan(a) ? 1 : -1;
    }
    return a < b ? -1 : a > b ? 1 : 0;
  }
  // Text is compared by UTF-16 code units, so "B" comes before "a" and "10" before "9".
  std::u16string a = toUtf16(vm.toString(x)), b = toUtf16(vm.toString(y));
  if (options & kCaseInsensitive) {
    a = foldCase(std::move(a));
    b = foldCase(std::move(b));
  }
  return a < b ? -1 : a > b ? 1 : 0;
}

// The shared part of sort and sortOn.
Value sortArray(Vm& vm, ArrayView array, int options, const std::function<int(const Value&, const Value&)>& cmp) {
  // Sorts a list of positions over a snapshot of the elements, so RETURNINDEXEDARRAY can report
  // original positions and the array itself is untouched until the final stores.
  std::vector<Value> el = array.values();
  std::vector<std::size_t> order(el.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  bool duplicate = false;
  // stable_sort keeps equal elements in their original order.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t i, std::size_t j) {
    // After an abort or throw every comparison answers false, so the sort ends without calling
    // more script.
    if (vm.aborted() || vm.hasPendingThrow()) return false;
    int c = cmp(el[i], el[j]);
    // Any equal pair met during the sort is recorded before DESCENDING flips the sign.
    if (c == 0) duplicate = true;
    if (options & kDescending) c = -c;
    return c < 0;
  });
  if (vm.aborted() || vm.hasPendingThrow()) return Value();
  // UNIQUESORT with an equal pair returns 0 and leaves the array unchanged.
  if ((options & kUniqueSort) && duplicate) return 0.0;
  if (options & kReturnIndexedArray) {
    std::vector<Value> indices;
    // The result lists original positions in sorted order, e.g. [30, 10, 20] with NUMERIC gives
    // [1, 2, 0].
    for (auto i : order) indices.emplace_back(static_cast<double>(i));
    return vm.newArray(std::move(indices));
  }
  // Sorted values are stored back at indexes 0 up to the snapshot size; the length is not touched.
  for (std::size_t k = 0; k < order.size(); ++k) array.set(static_cast<std::int64_t>(k), el[order[k]]);
  return Value(array.object());
}

Value push(Vm& vm, const CallArgs& a) {
  Object* o = a.thisValue.object();
  if (!o) return Value();
  ArrayView array(vm, o);
  std::int64_t n = array.length();
  // Each argument is stored at the next index past the current length, in argument order.
  for (const Value& v : a.args) array.set(n++, v);
  array.setLength(n);
  // The length is read again after the store, so a non-array whose `length` ignores the store
  // reports the value it kept.
  return static_cast<double>(array.length());
}

Value pop(Vm& vm, const CallArgs& a) {
  Object* o = a.thisValue.object();
  if (!o) return Value();
  ArrayView array(vm, o);
  std::int64_t n = array.length();
  // With a length of zero or below nothing changes and undefined is returned.
  if (n <= 0) return Value();
  Value v = array.get(n - 1);
  // The last element is deleted before the length shrinks, so no property is left past the new
  // end.
  array.remove(n - 1);
  array.setLength(n - 1);
  return v;
}

// shift: every element is read, every index deleted, then the rest stored one lower.
Value shift(Vm& vm, const CallArgs& a) {
  Object* o = a.thisValue.object();
  if (!o) return Value();
  ArrayView array(vm, o);
  const std::int64_t n = array.walkLength();
  if (n <= 0) return Value();
  std::vector<Value> values = array.values();
  // Every index is deleted before any store, so the stored indexes are added again in ascending
  // order, which gives the enumeration order.
  for (std::int64_t i = 0; i < n; ++i) array.remove(i);
  for (std::int64_t i = 1; i < n; ++i) array.set(i - 1, values[static_cast<std::size_t>(i)]);
  array.setLength(n - 1);
  // The first element comes from the snapshot taken before the deletes.
  return values.front();
}

// unshift: from the end down, each element moves up (deleted, then stored higher); then
// the new ones are stored at the front.
Value unshift(Vm& vm, const CallArgs& a) {
  Object* o = a.thisValue.object();
  if (!o) return Value();
  ArrayView array(vm, o);
  const std::int64_t n = array.walkLength();
  const auto count = static_cast<std::int64_t>(a.size());
  if (count > 0) {
    // Working from the top down keeps an element from being overwritten before it moves: [a, b]
    // with one argument moves b to 2, then a to 1, then stores the argument at 0.
    for (std::int64_t i = n - 1; i >= 0; --i) {
      Value v = array.get(i);
      array.remove(i);
      array.set(i + count, std::move(v));
    }
    for (std::int64_t i = 0; i < count; ++i) array.set(i, a[static_cast<std::size_t>(i)]);
  }
  // The length is stored even when no argument was given.
  array.setLength(n + count);
  return static_cast<double>(array.length());
}

Value splice(Vm& vm, const CallArgs& a) {
  Object* o = a.thisValue.object();
  // Without a start, or with a count that is undefined or negative, nothing changes.
  if (!o || a.size() == 0 || a[0].isUndefined()) return Value();
  ArrayView array(vm, o);
  std::vector<Value> el = array.values();
  const auto size = static_cast<std::int64_t>(el.size());
  // For size 5, a start of -2 gives 3.
  const std::int64_t start = relativeIndex(vm, a[0], size);
  // Without a count everything from start to the end is removed.
  std::int64_t count = size - start;
  if (a.size() > 1) {
    if (a[1].isUndefined()) return Value();
    double c = toInteger(vm.toNumber(a[1]));
    if (c < 0) return Value();
    // The count is capped at what remains: size 5, start 3, count 10 removes 2.
    count = static_cast<std::int64_t>(std::min(c, static_cast<double>(size - start)));
  }
  std::vector<Value> removed(el.begin() + start, el.begin() + start + count);
  el.erase(el.begin() + start, el.begin() + start + count);
  if (a.size() > 2) el.insert(el.begin() + start, a.args.begin() + 2, a.args.end());
  const auto newSize = static_cast<std::int64_t>(el.size());
  // Indexes before start keep their properties; from start on every index is stored again from the
  // edited list.
  for (std::int64_t i = start; i < newSize; ++i) array.set(i, el[static_cast<std::size_t>(i)]);
  // When the array shrinks, the indexes past the new end are deleted, e.g. size 5 to 3 deletes 3
  // and 4.
  for (std::int64_t i = newSize; i < size; ++i) array.remove(i);
  array.setLength(newSize);
  return vm.newArray(std::move(removed));
}

Value reverse(Vm& vm, const CallArgs& a) {
  Object* o = a.thisValue.object();
  if (!o) return Value();
  ArrayView array(vm, o);
  std::vector<Value> el = array.values();
  const auto n = static_cast<std::int64_t>(el.size());
  // Every index is stored from the snapshot in reverse; the length is not changed.
  for (std::int64_t i = 0; i < n; ++i) array.set(i, el[static_cast<std::size_t>(n - 1 - i)]);
  return Value(o);
}

Value concat(Vm& vm, const CallArgs& a) {
  Object* o = a.thisValue.object();
  std::vector<Value> out = o ? ArrayView(vm, o).values() : std::vector<Value>{};
  for (const Value& v : a.args) {
    Object* item = v.object();
    // Only true arrays are spread, one level deep; any other value, array-like objects included,
    // is appended as one element.
    if (item && item->kind() == ObjectKind::Array) {
      std::vector<Value> more = item->elementValues();
      out.insert(out.end(), more.begin(), more.end());
    } else {
      out.push_back(v);
    }
    // Stops taking arguments once past kMaxArrayWalk; the last spread array can still take the
    // result over that limit.
    if (out.size() > Object::kMaxArrayWalk) break;
  }
  return vm.newArray(std::move(out));
}

Value slice(Vm& vm, const CallArgs& a) {
  Object* o = a.thisValue.object();
  if (!o) return Value();
  std::vector<Value> el = ArrayView(vm, o).values();
  const auto n = static_cast<std::int64_t>(el.size());
  // An undefined start means 0 and an undefined end means the full size: for size 5, slice(-3)
  // gives indexes 2 to 4, and slice(3, 1) is empty because end is raised to start.
  std::int64_t start = a[0].isUndefined() ? 0 : relativeIndex(vm, a[0], n);
  std::int64_t end = a[1].isUndefined() ? n : relativeIndex(vm, a[1], n);
  if (end < start) end = start;
  return vm.newArray(std::vector<Value>(el.begin() + start, el.begin() + end));
}

// sort(), sort(compare), sort(options), sort(compare, options). A first argument that is
// neither a function, an object nor a number makes the call do nothing.
Value sort(Vm& vm, const CallArgs& a) {
  Object* o = a.thisValue.object();
  if (!o) return Value();
  Value compareFn;
  int options = 0;
  if (a.size() > 0) {
    // An object first argument is the compare function; a number first argument is the options
    // only when no defined second argument is given.
    if (a[0].isObject()) compareFn = a[0];
    else if (!a[0].isNumber()) return Value();
    if (a.size() > 1 && !a[1].isUndefined()) options = toInt32(vm.toNumber(a[1]));
    else if (a[0].isNumber()) options = toInt32(a[0].number());
  }
  // An object that is not a function is dropped, so the sort falls back to text order with the
  // options.
  if (Object* f = compareFn.object(); f && !f->isFunction()) compareFn = Value();
  return sortArray(vm, ArrayView(vm, o), options,
                   [&](const Value& x, const Value& y) { return compareValues(vm, x, y, options, compareFn); });
}

Value sortOn(Vm& vm, const CallArgs& a) {
  Object* o = a.thisValue.object();
  if (!o || a.size() == 0) return Value();
  std::vector<std::string> fields;
  std::vector<int> fieldOptions;
  // The first argument is either an array of field names or a single name.
  if (Object* list = a[0].object(); list && list->kind() == ObjectKind::Array) {
    for (const Value& v : list->elementValues()) fields.push_back(vm.toString(v));
  } else {
    fields.push_back(vm.toString(a[0]));
  }
  int options = 0;
  // The second argument is either an array of options, one per field, or one number used for every
  // field.
  if (Object* list = a[1].object(); list && list->kind() == ObjectKind::Array) {
    for (const Value& v : list->elementValues()) fieldOptions.push_back(toInt32(vm.toNumber(v)));
  } else if (!a[1].isUndefined()) {
    options = toInt32(vm.toNumber(a[1]));
  }
  return sortArray(vm, ArrayView(vm, o), options, [&](const Value& x, const Value& y) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      // A field with no option of its own uses the shared options.
      int fo = i < fieldOptions.size() ? fieldOptions[i] : options;
      int c = compareValues(vm, vm.getMember(x, fields[i]), vm.getMember(y, fields[i]), fo, Value());
      // sortArray flips results only for the shared DESCENDING, so a field's own DESCENDING is
      // applied here, and not again when the shared options already carry it.
      if (i < fieldOptions.size() && (fo & kDescending) && !(options & kDescending)) c = -c;
      if (c != 0) return c;
    }
    return 0;
  });
}

Value construct(Vm& vm, const CallArgs& a) {
  // Through super() the subclass instance itself becomes the array.
  Object* self = a.viaSuper ? a.thisValue.object() : nullptr;
  // Only a plain object can become the array; otherwise a new array is made.
  if (self && self->kind() == ObjectKind::Plain) self->becomeKind(ObjectKind::Array);
  else self = nullptr;
  // One number is a length; anything else lists the elements.
  if (a.size() == 1 && a[0].isNumber()) {
    Object* array = self ? self : vm.newArray();
    // new Array(3) gives length 3 with no elements stored.
    array->setArrayLength(toInt32(a[0].number()));
    return array;
  }
  std::vector<Value> elements(a.args.begin(), a.args.end());
  if (!self) return vm.newArray(std::move(elements));
  // The elements are stored by index on the subclass instance itself.
  for (std::size_t i = 0; i < elements.size(); ++i) self->setElement(static_cast<std::int64_t>(i), elements[i]);
  return self;
}

}  // namespace

void installArray(Vm& vm, Object* g) {
  Object* proto = vm.protoOf("Array");
  Object* ctor = vm.newFunction(construct, proto);
  ctor->nativeConstructor = construct;
  g->setOwn("Array", ctor, prop::kDontEnum);
  // The option constants are hidden, undeletable and read-only.
  const std::uint8_t constant = prop::kDontEnum | prop::kDontDelete | prop::kReadOnly;
  ctor->setOwn("CASEINSENSITIVE", kCaseInsensitive, constant);
  ctor->setOwn("DESCENDING", kDescending, constant);
  ctor->setOwn("UNIQUESORT", kUniqueSort, constant);
  ctor->setOwn("RETURNINDEXEDARRAY", kReturnIndexedArray, constant);
  ctor->setOwn("NUMERIC", kNumeric, constant);

  vm.defineMethod(proto, "push", push);
  vm.defineMethod(proto, "pop", pop);
  vm.defineMethod(proto, "shift", shift);
  vm.defineMethod(proto, "unshift", unshift);
  vm.defineMethod(proto, "join", [](Vm& vm, const CallArgs& a) -> Value {
    Object* o = a.thisValue.object();
    if (!o) return Value();
    // An undefined separator means ",".
    return join(vm, ArrayView(vm, o), a[0].isUndefined() ? std::string(",") : vm.toString(a[0]));
  });
  vm.defineMethod(proto, "toString", [](Vm& vm, const CallArgs& a) -> Value {
    Object* o = a.thisValue.object();
    // Without an object `this` the text is "[object Object]".
    return o ? Value(join(vm, ArrayView(vm, o), ",")) : Value("[object Object]");
  });
  vm.defineMethod(proto, "reverse", reverse);
  vm.defineMethod(proto, "concat", concat);
  vm.defineMethod(proto, "slice", slice);
  vm.defineMethod(proto, "splice", splice);
  vm.defineMethod(proto, "sort", sort);
  vm.defineMethod(proto, "sortOn", sortOn);
}

}  // namespace plavex::script
