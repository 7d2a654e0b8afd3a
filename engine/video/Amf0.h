#pragma once
// AMF0 values as FLV script-data tags carry them (onMetaData, onCuePoint): numbers,
// booleans, strings, objects, ECMA and strict arrays, dates, null and undefined.
// Reading is bounded: nesting, element counts and lengths beyond the data give what
// could be read, never a crash.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace plavex::engine::video {

struct AmfValue {
  enum class Type : std::uint8_t { Number, Boolean, String, Object, EcmaArray, StrictArray, Date, Null, Undefined };
  Type type = Type::Undefined;
  double number = 0;  // Number, Date (milliseconds since 1970)
  bool boolean = false;
  std::string string;
  // Object and EcmaArray members in the file's order; StrictArray elements have empty names.
  std::vector<std::pair<std::string, AmfValue>> members;

  static AmfValue ofNumber(double n);
  static AmfValue ofString(std::string s);
  // The member of an object or ECMA array, by exact name.
  const AmfValue* member(std::string_view name) const;
};

// Reads values one after another from the data.
class Amf0Reader {
 public:
  explicit Amf0Reader(std::span<const std::uint8_t> data) : data_(data) {}
  // The next value; nothing at the end of the data or at bytes that are not AMF0.
  std::optional<AmfValue> next();
  bool atEnd() const { return pos_ >= data_.size(); }

 private:
  std::optional<AmfValue> value(int depth);
  bool readMembers(AmfValue& into, int depth);
  std::optional<std::string> shortString();
  std::optional<std::string> longString();
  bool need(std::size_t n) const { return data_.size() - pos_ >= n; }

  std::span<const std::uint8_t> data_;
  std::size_t pos_ = 0;
};

// A script-data tag: the handler name ("onMetaData") and its argument, when readable.
struct ScriptDataMessage {
  std::string name;
  AmfValue argument;
};
std::optional<ScriptDataMessage> readScriptData(std::span<const std::uint8_t> body);

// Writes AMF0 (the test fixtures' FLV writer uses it).
void writeAmf0(const AmfValue& value, std::vector<std::uint8_t>& out);

}  // namespace plavex::engine::video
