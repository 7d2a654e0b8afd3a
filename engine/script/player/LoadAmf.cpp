/*
 * Converts script values to AMF0 bytes and back, and wraps a shared object's members in a .sol
 * file. Writer walks a value depth-first, appending a big-endian marker and payload for each value
 * to `out`. It numbers each array or object it opens in `seen_`, so a second visit writes a
 * two-byte reference instead of recursing, which is how cycles end. Reader is a cursor over the
 * input that sets `ok_` false on any short read or unknown marker. It keeps every array or object
 * it creates in `objects_` in creation order, so a reference index resolves to the object the
 * Writer numbered the same way. The public functions throw away whatever was read once `ok_` has
 * gone false.
 */
#include "engine/script/player/LoadAmf.h"

#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace plavex::script {

namespace {

// Markers 4, 13 and 14 are not listed, so Reader fails on them through its default case, and
// Writer never emits kStrictArray.
enum Marker : std::uint8_t {
  kNumber = 0, kBoolean = 1, kString = 2, kObject = 3, kNull = 5, kUndefined = 6, kReference = 7,
  kEcmaArray = 8, kObjectEnd = 9, kStrictArray = 10, kDate = 11, kLongString = 12, kXml = 15, kTyped = 16
};

// Nesting deeper than this is refused when reading (hostile files) and cut when writing.
constexpr int kMaxDepth = 256;

// All multi-byte integers go high byte first: u16(out, 0x01BF) appends 0x01 then 0xBF.
void u8(std::string& out, std::uint8_t v) { out.push_back(static_cast<char>(v)); }
void u16(std::string& out, std::uint32_t v) {
  u8(out, static_cast<std::uint8_t>(v >> 8));
  u8(out, static_cast<std::uint8_t>(v));
}
void u32(std::string& out, std::uint32_t v) {
  u16(out, v >> 16);
  u16(out, v & 0xFFFF);
}
// Copies the IEEE-754 bits of the double and writes them most significant byte first, the order
// f64v reads back.
void f64(std::string& out, double d) {
  std::uint64_t bits;
  std::memcpy(&bits, &d, 8);
  for (int i = 7; i >= 0; --i) u8(out, static_cast<std::uint8_t>(bits >> (8 * i)));
}
// Strings longer than 65535 bytes are cut to that length here, because the length prefix has only
// two bytes.
void shortString(std::string& out, std::string_view s) {
  s = s.substr(0, 0xFFFF);
  u16(out, static_cast<std::uint32_t>(s.size()));
  out.append(s);
}

class Writer {
 public:
  explicit Writer(Vm& vm) : vm_(vm) {}
  std::string out;

  // `depth` rises by one per member level, so a chain nested deeper than kMaxDepth ends in
  // undefined markers instead of overflowing the stack.
  void value(const Value& v, int depth = 0) {
    if (v.isUndefined()) return u8(out, kUndefined);
    if (v.isNull()) return u8(out, kNull);
    if (v.isBoolean()) return u8(out, kBoolean), u8(out, v.boolean() ? 1 : 0);
    if (v.isNumber()) return u8(out, kNumber), f64(out, v.number());
    if (v.isString()) {
      const std::string& s = v.string();
      // A string of 65536 bytes or more goes as a long string with a four-byte length, so its text
      // is not cut by shortString.
      if (s.size() > 0xFFFF) {
        u8(out, kLongString), u32(out, static_cast<std::uint32_t>(s.size()));
        out.append(s);
        return;
      }
      return u8(out, kString), shortString(out, s);
    }
    Object* o = v.object();
    // Null objects, functions, stage objects and anything past the depth limit are written as
    // undefined, so they come back as undefined.
    if (!o || o->isFunction() || o->kind() == ObjectKind::Stage || depth > kMaxDepth) return u8(out, kUndefined);
    // The index is the one given when the object was first numbered below, and the Reader resolves
    // it against its own objects_ list.
    if (auto it = seen_.find(o); it != seen_.end()) return u8(out, kReference), u16(out, it->second);
    if (o->xml) {
      // An XML document or node goes as its text.
      const std::string text = vm_.toString(v);
      u8(out, kXml), u32(out, static_cast<std::uint32_t>(text.size()));
      out.append(text);
      return;
    }
    if (o->kind() == ObjectKind::Date) {
      u8(out, kDate);
      // A Date without a numeric primitive is written as NaN. The trailing u16 is the two-byte
      // time-zone field AMF0 dates carry, written as 0.
      f64(out, o->primitive.isNumber() ? o->primitive.number() : std::nan(""));
      return u16(out, 0);
    }
    // The object is numbered before its members are written, so a member that points back to it
    // becomes a reference. XML and Date values get no number, and the Reader pushes none for them
    // either.
    seen_.emplace(o, static_cast<std::uint16_t>(seen_.size()));
    if (o->kind() == ObjectKind::Array) {
      u8(out, kEcmaArray);
      // A negative length is written as 0. The Reader ignores this count and reads members up to
      // the end marker.
      u32(out, static_cast<std::uint32_t>(std::max(o->arrayLength(), 0)));
    } else if (std::string alias = classAlias(o); !alias.empty()) {
      u8(out, kTyped), shortString(out, alias);
    } else {
      u8(out, kObject);
    }
    members(o, depth);
    // An empty name (length 0) followed by kObjectEnd closes the member list; readMembers looks
    // for exactly this pair.
    u16(out, 0);
    u8(out, kObjectEnd);
  }

  // name/value pairs of the enumerable members in the order they were made, without the
  // closing marker.
  void members(Object* o, int depth, bool trailingZero = false) {
    for (const std::string& name : vm_.enumerate(o)) {
      Value v = vm_.getMember(Value(o), name);
      if (v.isObject() && v.object()->isFunction()) continue;
      shortString(out, name);
      value(v, depth + 1);
      // The .sol format puts a zero byte after each pair, so writeSolFile sets trailingZero.
      if (trailingZero) u8(out, 0);
    }
  }

 private:
  // The name Object.registerClass gave the object's class (its own constructor, or the
  // one `new` recorded), the latest name when it has several; empty when none.
  std::string classAlias(Object* o) {
    // A `constructor` that is missing or is an accessor falls back to `__constructor__`. An
    // accessor there leaves no constructor and no alias.
    const Property* own = o->findOwn("constructor");
    if (!own || own->isAccessor()) own = o->findOwn("__constructor__");
    Object* constructor = own && !own->isAccessor() ? own->value.object() : nullptr;
    const Property* registered = vm_.global()->findOwn("__registeredClasses");
    Object* registry = registered && !registered->isAccessor() ? registered->value.object() : nullptr;
    std::string alias;
    if (!constructor || !registry) return alias;
    // Every registry entry pointing at the constructor overwrites `alias`, so the last one
    // forEachOwn visits wins.
    registry->forEachOwn([&](const std::string& name, const Property& p) {
      if (!p.isAccessor() && p.value.object() == constructor) alias = name;
    });
    return alias;
  }

  Vm& vm_;
  std::unordered_map<Object*, std::uint16_t> seen_;
};

class Reader {
 public:
  Reader(Vm& vm, std::string_view in) : vm_(vm), in_(in) {}
  bool ok() const { return ok_; }
  bool atEnd() const { return pos_ >= in_.size(); }

  // A read past the end sets the failure flag and returns 0 without moving pos_, so every later
  // read fails as well.
  std::uint8_t byte() {
    if (pos_ + 1 > in_.size()) return fail(), 0;
    return static_cast<std::uint8_t>(in_[pos_++]);
  }
  std::uint32_t u16v() { return byte() << 8 | byte(); }
  std::uint32_t u32v() { return u16v() << 16 | u16v(); }
  double f64v() {
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits = bits << 8 | byte();
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
  }
  std::string bytes(std::size_t n) {
    if (pos_ + n > in_.size()) return fail(), std::string();
    std::string s(in_.substr(pos_, n));
    pos_ += n;
    return s;
  }
  std::string shortStringv() { return bytes(u16v()); }

  // Each container level passes depth + 1, so nesting beyond kMaxDepth fails instead of recursing
  // further.
  Value value(int depth = 0) {
    if (depth > kMaxDepth) return fail(), Value();
    switch (byte()) {
      case kNumber: return Value(f64v());
      case kBoolean: return Value(byte() != 0);
      case kString: return Value(shortStringv());
      case kLongString: return Value(bytes(u32v()));
      case kXml: {
        // XML comes back as a document parsed from its text.
        const Value text(bytes(u32v()));
        const Value xml = vm_.getMember(Value(vm_.global()), "XML");
        // When the text read failed or there is no global XML constructor, the plain string is
        // returned instead of a document.
        if (!ok_ || !xml.object()) return text;
        const Value args[] = {text};
        return vm_.construct(xml, args);
      }
      case kNull: return Value::null();
      case kUndefined: return Value();
      case kReference: {
        std::uint32_t i = u16v();
        // An index that names no object read so far fails the whole read.
        if (i >= objects_.size()) return fail(), Value();
        return Value(objects_[i]);
      }
      case kDate: {
        double t = f64v();
        // The time-zone field is read and dropped; the Date holds only the time value.
        u16v();
        Object* d = vm_.make(ObjectKind::Date, vm_.protoOf("Date"));
        d->primitive = Value(t);
        return Value(d);
      }
      case kObject: {
        Object* o = vm_.newObject();
        objects_.push_back(o);
        readMembers(o, depth);
        return Value(o);
      }
      case kTyped: {
        shortStringv();  // the class name: the data come back as a plain object
        Object* o = vm_.newObject();
        objects_.push_back(o);
        readMembers(o, depth);
        return Value(o);
      }
      case kEcmaArray: {
        // The element count is skipped; the members that follow, read up to the end marker, fill
        // the array.
        u32v();
        Object* a = vm_.newArray();
        objects_.push_back(a);
        readMembers(a, depth);
        return Value(a);
      }
      case kStrictArray: {
        std::uint32_t n = u32v();
        if (n > in_.size()) return fail(), Value();  // each element takes at least a byte
        Object* a = vm_.newArray();
        objects_.push_back(a);
        // The loop stops at the first failed element, so a truncated array never reads past the
        // failure.
        for (std::uint32_t i = 0; i < n && ok_; ++i) a->pushElement(value(depth + 1));
        return Value(a);
      }
      default: return fail(), Value();
    }
  }

  // An empty name not followed by kObjectEnd is read as a member named "". A failed read ends the
  // loop with ok_ false and stores nothing more.
  void readMembers(Object* o, int depth) {
    while (ok_) {
      std::string name = shortStringv();
      if (name.empty() && pos_ < in_.size() && static_cast<std::uint8_t>(in_[pos_]) == kObjectEnd) {
        ++pos_;
        return;
      }
      Value v = value(depth + 1);
      if (ok_) vm_.setMember(Value(o), name, std::move(v));
    }
  }

 private:
  void fail() { ok_ = false; }
  Vm& vm_;
  std::string_view in_;
  std::size_t pos_ = 0;
  bool ok_ = true;
  std::vector<Object*> objects_;
};

}  // namespace

std::string writeAmf0(Vm& vm, const Value& value) {
  Writer w(vm);
  w.value(value);
  return w.out;
}

// Only the first value is read; any bytes after it are ignored.
std::optional<Value> readAmf0(Vm& vm, std::string_view bytes) {
  Reader r(vm, bytes);
  Value v = r.value();
  if (!r.ok()) return std::nullopt;
  return v;
}

// Layout: a u16 0x00BF, a u32 giving the size of everything after it, "TCSO", six fixed bytes that
// readSolFile skips, the name, a u32 0 marking AMF0, then the name/value pairs each ending in a
// zero byte.
std::string writeSolFile(Vm& vm, const std::string& name, Object* data) {
  Writer body(vm);
  body.out.append("TCSO");
  body.out.append(std::string("\x00\x04\x00\x00\x00\x00", 6));
  shortString(body.out, name);
  u32(body.out, 0);  // AMF0
  if (data) body.members(data, 0, true);
  std::string out;
  u16(out, 0x00BF);
  // The size is taken from `body` alone, so it does not count the six bytes of header written
  // before it.
  u32(out, static_cast<std::uint32_t>(body.out.size()));
  return out + body.out;
}

bool readSolFile(Vm& vm, std::string_view bytes, Object* data) {
  Reader r(vm, bytes);
  if (r.u16v() != 0x00BF) return false;
  // The stored size is not checked; reading runs to the end of the input instead.
  r.u32v();
  if (r.bytes(4) != "TCSO") return false;
  r.bytes(6);
  r.shortStringv();
  if (r.u32v() != 0 || !r.ok()) return false;  // AMF3 files are not read
  // Members are collected first and set on `data` only after the whole file has read, so a failure
  // part-way leaves `data` unchanged.
  std::vector<std::pair<std::string, Value>> members;
  while (r.ok() && !r.atEnd()) {
    std::string name = r.shortStringv();
    Value v = r.value();
    // The zero byte that ends each pair is consumed without being checked.
    r.byte();
    if (r.ok()) members.emplace_back(std::move(name), std::move(v));
  }
  if (!r.ok()) return false;
  for (auto& [name, v] : members) vm.setMember(Value(data), name, std::move(v));
  return true;
}

}  // namespace plavex::script
