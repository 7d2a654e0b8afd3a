/*
 * Reads and writes AMF0 values as big-endian bytes. Amf0Reader walks its span with one cursor, and
 * every read checks need() before it touches a byte. value() consumes a marker byte and dispatches
 * on it, recursing through readMembers for objects and ECMA arrays, with nesting capped at
 * kMaxDepth and element counts at kMaxMembers. readScriptData reads a handler name and then an
 * optional argument. writeAmf0 emits the same layout in reverse, closing each object with an empty
 * name and the end marker that readMembers stops on.
 */
#include "engine/video/Amf0.h"

#include <bit>
#include <cstring>

namespace plavex::engine::video {

namespace {
// Deeper nesting than any real metadata; hostile files stop here.
constexpr int kMaxDepth = 32;
// Members of one object or array read at most (a count field may claim billions).
constexpr std::size_t kMaxMembers = 1 << 16;

// Markers not listed here reach the default case of value() and make the read fail.
enum Marker : std::uint8_t {
  kNumber = 0, kBoolean = 1, kString = 2, kObject = 3, kMovieClip = 4, kNull = 5, kUndefined = 6, kReference = 7,
  kEcmaArray = 8, kObjectEnd = 9, kStrictArray = 10, kDate = 11, kLongString = 12, kUnsupported = 13,
  kXmlDocument = 15, kTypedObject = 16,
};

// Assembles eight bytes, most significant first, into the IEEE double's bits; the caller must
// already have checked that eight bytes remain.
double numberFrom(const std::uint8_t* p) {
  std::uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits = bits << 8 | p[i];
  return std::bit_cast<double>(bits);
}

void putU16(std::vector<std::uint8_t>& out, std::size_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}
void putU32(std::vector<std::uint8_t>& out, std::size_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}
void putNumber(std::vector<std::uint8_t>& out, double n) {
  const auto bits = std::bit_cast<std::uint64_t>(n);
  for (int shift = 56; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(bits >> shift));
}
// Names longer than 65535 bytes are cut to that length, because the length field has only 16 bits.
void putShortString(std::vector<std::uint8_t>& out, const std::string& s) {
  const std::size_t n = std::min<std::size_t>(s.size(), 0xFFFF);
  putU16(out, n);
  out.insert(out.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
}
}  // namespace

AmfValue AmfValue::ofNumber(double n) {
  AmfValue v;
  v.type = Type::Number;
  v.number = n;
  return v;
}

AmfValue AmfValue::ofString(std::string s) {
  AmfValue v;
  v.type = Type::String;
  v.string = std::move(s);
  return v;
}

// A linear scan in file order, so when a name appears twice the first member wins.
const AmfValue* AmfValue::member(std::string_view name) const {
  for (const auto& [key, value] : members)
    if (key == name) return &value;
  return nullptr;
}

// A 16-bit big-endian length and then that many bytes; for example 00 03 'a' 'b' 'c' gives "abc"
// and moves the cursor 5 bytes.
std::optional<std::string> Amf0Reader::shortString() {
  if (!need(2)) return std::nullopt;
  const std::size_t n = static_cast<std::size_t>(data_[pos_]) << 8 | data_[pos_ + 1];
  pos_ += 2;
  if (!need(n)) return std::nullopt;
  std::string s(reinterpret_cast<const char*>(data_.data() + pos_), n);
  pos_ += n;
  return s;
}

// The 32-bit length is checked against the bytes that remain before the string is built, so a
// claimed length of gigabytes yields nothing rather than a huge allocation.
std::optional<std::string> Amf0Reader::longString() {
  if (!need(4)) return std::nullopt;
  std::size_t n = 0;
  for (int i = 0; i < 4; ++i) n = n << 8 | data_[pos_ + i];
  pos_ += 4;
  if (!need(n)) return std::nullopt;
  std::string s(reinterpret_cast<const char*>(data_.data() + pos_), n);
  pos_ += n;
  return s;
}

// Reads name and value pairs until the end marker; returns true only there, and false on
// unreadable data or after kMaxMembers members, with the pairs read so far kept in `into`.
bool Amf0Reader::readMembers(AmfValue& into, int depth) {
  while (into.members.size() < kMaxMembers) {
    auto name = shortString();
    if (!name) return false;
    // The end is an empty name (00 00) followed by marker 9; an empty name followed by any other
    // marker is read as an ordinary member.
    if (name->empty() && need(1) && data_[pos_] == kObjectEnd) {
      ++pos_;
      return true;
    }
    // Each nesting level adds one to the depth, so a file nested past kMaxDepth stops here.
    auto member = value(depth + 1);
    if (!member) return false;
    into.members.emplace_back(std::move(*name), std::move(*member));
  }
  return false;
}

// The marker byte is consumed before the switch, so every case reads its payload from just after
// it.
std::optional<AmfValue> Amf0Reader::value(int depth) {
  if (depth > kMaxDepth || !need(1)) return std::nullopt;
  const std::uint8_t marker = data_[pos_++];
  AmfValue v;
  switch (marker) {
    case kNumber:
      if (!need(8)) return std::nullopt;
      v = AmfValue::ofNumber(numberFrom(data_.data() + pos_));
      pos_ += 8;
      return v;
    case kBoolean:
      if (!need(1)) return std::nullopt;
      v.type = AmfValue::Type::Boolean;
      v.boolean = data_[pos_++] != 0;
      return v;
    case kString:
    case kLongString:
    case kXmlDocument: {
      // XML documents carry a 32-bit length like long strings and come back as plain String
      // values.
      auto s = marker == kString ? shortString() : longString();
      if (!s) return std::nullopt;
      return AmfValue::ofString(std::move(*s));
    }
    case kTypedObject:
      if (!shortString()) return std::nullopt;  // the class name is of no use here
      [[fallthrough]];
    case kObject:
      v.type = AmfValue::Type::Object;
      // A cut-off object keeps the members read so far.
      readMembers(v, depth);
      return v;
    case kEcmaArray:
      if (!need(4)) return std::nullopt;
      pos_ += 4;  // the count is a hint only; the members end with the end marker
      v.type = AmfValue::Type::EcmaArray;
      readMembers(v, depth);
      return v;
    // The declared count is trusted only up to kMaxMembers, and the loop ends at the first
    // unreadable element, returning the elements read so far.
    case kStrictArray: {
      if (!need(4)) return std::nullopt;
      std::size_t n = 0;
      for (int i = 0; i < 4; ++i) n = n << 8 | data_[pos_ + i];
      pos_ += 4;
      v.type = AmfValue::Type::StrictArray;
      for (std::size_t i = 0; i < n && i < kMaxMembers; ++i) {
        auto element = value(depth + 1);
        if (!element) break;
        v.members.emplace_back(std::string(), std::move(*element));
      }
      return v;
    }
    case kDate:
      // Ten bytes: the eight-byte milliseconds and a two-byte time zone.
      if (!need(10)) return std::nullopt;
      v.type = AmfValue::Type::Date;
      v.number = numberFrom(data_.data() + pos_);
      pos_ += 10;  // and the time zone, which players ignore
      return v;
    case kNull: v.type = AmfValue::Type::Null; return v;
    // Undefined and unsupported both return the default value, whose type is Undefined.
    case kUndefined:
    case kUnsupported: return v;
    case kReference:  // references only make sense in the remoting format
      if (!need(2)) return std::nullopt;
      // The two-byte reference index is skipped and the value becomes Undefined.
      pos_ += 2;
      return v;
    default: return std::nullopt;
  }
}

// Each top-level read starts at depth 0.
std::optional<AmfValue> Amf0Reader::next() { return value(0); }

// The first value must be a string; the argument is optional and stays Undefined when it is
// missing or unreadable.
std::optional<ScriptDataMessage> readScriptData(std::span<const std::uint8_t> body) {
  Amf0Reader reader(body);
  auto name = reader.next();
  if (!name || name->type != AmfValue::Type::String) return std::nullopt;
  ScriptDataMessage message;
  message.name = std::move(name->string);
  if (auto argument = reader.next()) message.argument = std::move(*argument);
  return message;
}

void writeAmf0(const AmfValue& value, std::vector<std::uint8_t>& out) {
  using Type = AmfValue::Type;
  // Every object and ECMA array ends with 00 00 09, the sequence that readMembers stops on.
  auto members = [&](const AmfValue& v) {
    for (const auto& [name, member] : v.members) {
      putShortString(out, name);
      writeAmf0(member, out);
    }
    putU16(out, 0);
    out.push_back(kObjectEnd);
  };
  switch (value.type) {
    case Type::Number: out.push_back(kNumber); putNumber(out, value.number); break;
    case Type::Boolean: out.push_back(kBoolean); out.push_back(value.boolean ? 1 : 0); break;
    case Type::String:
      // A string over 65535 bytes switches to the long-string marker with a 32-bit length, since
      // the short form would cut it.
      if (value.string.size() > 0xFFFF) {
        out.push_back(kLongString);
        putU32(out, value.string.size());
        out.insert(out.end(), value.string.begin(), value.string.end());
      } else {
        out.push_back(kString);
        putShortString(out, value.string);
      }
      break;
    case Type::Object: out.push_back(kObject); members(value); break;
    // The count written here is the one the reader skips as a hint.
    case Type::EcmaArray: out.push_back(kEcmaArray); putU32(out, value.members.size()); members(value); break;
    case Type::StrictArray:
      out.push_back(kStrictArray);
      putU32(out, value.members.size());
      // The elements' names are dropped; a strict array carries only values.
      for (const auto& [name, member] : value.members) writeAmf0(member, out);
      break;
    // A time zone of 0 follows the milliseconds, matching the ten bytes the reader consumes.
    case Type::Date: out.push_back(kDate); putNumber(out, value.number); putU16(out, 0); break;
    case Type::Null: out.push_back(kNull); break;
    case Type::Undefined: out.push_back(kUndefined); break;
  }
}

}  // namespace plavex::engine::video
