/*
 * Implements the script TextFormat class, whose instances keep one value per field in internal
 * slots indexed by Field and expose them through getter and setter pairs on the prototype. Values
 * from the constructor or a setter pass through coerce, which converts them by the field's Kind.
 * makeTextFormat and readTextFormat convert between those slots and an engine CharFormat, carrying
 * only fields that hold a value. getTextExtent and measureText lay the text out in a temporary
 * edit-text state to report its size.
 */
#include "engine/script/player/TextFormatClass.h"

#include <cfenv>
#include <cmath>

#include "engine/core/TextLayout.h"

namespace plavex::script {

namespace {

// Slot indices; kFieldCount is also the slot count that isTextFormat tests, so adding a field
// changes which objects count as instances.
enum Field : std::size_t {
  kFont, kSize, kColor, kBold, kItalic, kUnderline, kUrl, kTarget, kAlign, kLeftMargin, kRightMargin, kIndent,
  kLeading, kBlockIndent, kBullet, kKerning, kLetterSpacing, kTabStops, kFieldCount
};
// Selects the conversion coerce applies to a field.
enum class Kind { String, Integer, Color, Boolean, Align, Margin, Signed, Spacing, Stops };

struct FieldInfo {
  const char* name;
  Field field;
  Kind kind;
};
// Creation order: the reference player enumerates the newest first.
constexpr FieldInfo kFields[] = {
    {"align", kAlign, Kind::Align},           {"blockIndent", kBlockIndent, Kind::Signed},
    {"bold", kBold, Kind::Boolean},           {"bullet", kBullet, Kind::Boolean},
    {"color", kColor, Kind::Color},           {"font", kFont, Kind::String},
    {"indent", kIndent, Kind::Signed},        {"italic", kItalic, Kind::Boolean},
    {"kerning", kKerning, Kind::Boolean},     {"leading", kLeading, Kind::Signed},
    {"leftMargin", kLeftMargin, Kind::Margin}, {"letterSpacing", kLetterSpacing, Kind::Spacing},
    {"rightMargin", kRightMargin, Kind::Margin}, {"size", kSize, Kind::Integer},
    {"tabStops", kTabStops, Kind::Stops},     {"target", kTarget, Kind::String},
    {"underline", kUnderline, Kind::Boolean}, {"url", kUrl, Kind::String},
};

// Any plain object with exactly kFieldCount internal slots passes, whatever its prototype;
// otherwise getters and setters return undefined and do nothing.
bool isTextFormat(Object* o) { return o && o->kind() == ObjectKind::Plain && o->internalSlots.size() == kFieldCount; }

// Lowercases byte by byte before comparing, so "CENTER" is stored as "center"; any other word
// gives nullopt.
std::optional<std::string> validAlign(const std::string& s) {
  std::string l;
  for (char c : s) l.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  if (l == "left" || l == "right" || l == "center" || l == "justify") return l;
  return std::nullopt;
}

// A value coerced for a field. `fromSetter`: the setters round (SWF 8) and clamp.
Value coerce(Vm& vm, Kind kind, const Value& v, const Value& old, bool fromSetter) {
  // Null or undefined stores null, except that the align setter keeps the old value.
  if (v.isNullish()) return kind == Kind::Align && fromSetter ? old : Value::null();
  // Non-finite numbers pass through unchanged; setters from version 8 round to nearest (ties to
  // even in the default rounding mode, so 2.5 gives 2), and everything else truncates toward zero
  // (-2.7 gives -2).
  auto integer = [&](double n) {
    if (!std::isfinite(n)) return n;
    if (fromSetter && vm.version() >= 8) return std::nearbyint(n);
    return std::trunc(n);
  };
  switch (kind) {
    case Kind::String: return Value(vm.toString(v));
    case Kind::Boolean: return Value(vm.toBool(v));
    case Kind::Integer: return Value(integer(vm.toNumber(v)));
    // Truncated and passed through toUint32, then stored as a number; readTextFormat keeps only
    // the low 24 bits.
    case Kind::Color: return Value(static_cast<double>(toUint32(std::trunc(vm.toNumber(v)))));
    case Kind::Align: {
      auto a = validAlign(vm.toString(v));
      if (a) return Value(*a);
      return fromSetter ? old : Value::null();
    }
    // Setters clamp negative margins to 0 in every version; the constructor keeps them.
    case Kind::Margin: {
      double n = integer(vm.toNumber(v));
      return Value(fromSetter && n < 0 ? 0.0 : n);
    }
    // Only setters before version 8 clamp negatives: an indent of -5 set in version 7 becomes 0,
    // in version 8 it stays -5.
    case Kind::Signed: {
      double n = integer(vm.toNumber(v));
      return Value(fromSetter && vm.version() < 8 && n < 0 ? 0.0 : n);
    }
    // Fractions are kept, with no rounding.
    case Kind::Spacing: return Value(vm.toNumber(v));
    // A non-array gives null even from a setter; each element is truncated into a new array, so
    // later changes to the script's array don't reach the format.
    case Kind::Stops: {
      Object* a = v.object();
      if (!a || a->kind() != ObjectKind::Array) return Value::null();
      std::vector<Value> stops;
      for (const Value& e : a->elementValues()) stops.emplace_back(std::trunc(vm.toNumber(e)));
      return Value(vm.newArray(std::move(stops)));
    }
  }
  return Value::null();
}

// Copies only a value of the matching type, so a null or mistyped slot leaves the CharFormat
// member unset.
template <typename T>
void readInto(std::optional<T>& out, const Value& v);
template <>
void readInto(std::optional<std::string>& out, const Value& v) {
  if (v.isString()) out = v.string();
}
template <>
void readInto(std::optional<double>& out, const Value& v) {
  // NaN and infinities also count as unset.
  if (v.isNumber() && std::isfinite(v.number())) out = v.number();
}
template <>
void readInto(std::optional<bool>& out, const Value& v) {
  if (v.isBoolean()) out = v.boolean();
}

}  // namespace

void installTextFormat(Vm& vm) {
  Object* proto = vm.newObject();
  Object* ctor = vm.newFunction(
      [](Vm& vm, const CallArgs& a) -> Value {
        Object* self = a.thisValue.object();
        if (!self) return Value();
        // Every construction resets all slots to null, which gives the object the slot count
        // isTextFormat checks.
        self->internalSlots.assign(kFieldCount, Value::null());
        // The constructor's arguments in order; the others start null.
        static const FieldInfo order[] = {
            {"font", kFont, Kind::String},        {"size", kSize, Kind::Integer},
            {"color", kColor, Kind::Color},       {"bold", kBold, Kind::Boolean},
            {"italic", kItalic, Kind::Boolean},   {"underline", kUnderline, Kind::Boolean},
            {"url", kUrl, Kind::String},          {"target", kTarget, Kind::String},
            {"align", kAlign, Kind::Align},       {"leftMargin", kLeftMargin, Kind::Margin},
            {"rightMargin", kRightMargin, Kind::Margin}, {"indent", kIndent, Kind::Signed},
            {"leading", kLeading, Kind::Signed},
        };
        // Arguments past the thirteenth are ignored and missing ones stay null; coercion here
        // truncates without clamping, and an invalid align becomes null.
        for (std::size_t i = 0; i < std::size(order) && i < a.size(); ++i)
          self->internalSlots[order[i].field] = coerce(vm, order[i].kind, a[i], Value::null(), false);
        return Value();
      },
      proto);
  vm.global()->setOwn("TextFormat", ctor, prop::kDontEnum);
  for (const FieldInfo& info : kFields) {
    // Copied out of the loop variable so each lambda captures its own field and kind.
    Field field = info.field;
    Kind kind = info.kind;
    Object* getter = vm.newFunction([field](Vm&, const CallArgs& a) -> Value {
      Object* o = a.thisValue.object();
      return isTextFormat(o) ? o->internalSlots[field] : Value();
    });
    Object* setter = vm.newFunction([field, kind](Vm& vm, const CallArgs& a) -> Value {
      Object* o = a.thisValue.object();
      if (!isTextFormat(o)) return Value();
      // The current slot is passed as the old value, so an invalid or null align leaves the field
      // unchanged.
      o->internalSlots[field] = coerce(vm, kind, a[0], o->internalSlots[field], true);
      return Value();
    });
    proto->defineAccessor(info.name, getter, setter);
  }
  vm.defineMethod(proto, "getTextExtent", [](Vm& vm, const CallArgs& a) -> Value {
    Object* self = a.thisValue.object();
    if (!self || a.size() < 1) return Value();
    engine::CharFormat f;
    // A non-TextFormat this measures with an empty CharFormat; only a missing size falls back to
    // 12, not a size of 0.
    if (auto read = readTextFormat(vm, a.thisValue)) f = *read;
    if (!f.size) f.size = 12;
    std::optional<double> wrap;
    // A positive finite second argument, capped at 1e6, turns on wrapping; 0, negatives and NaN
    // measure on a single line.
    if (a.size() >= 2 && !a[1].isUndefined()) {
      const double w = vm.toNumber(a[1]);
      if (std::isfinite(w) && w > 0) wrap = std::min(w, 1e6);
    }
    TextExtent e = measureText(f, vm.toString(a[0]), wrap);
    // With wrapping the field width is the floored wrap width, otherwise the text width plus 4: a
    // width of 57.3 gives textFieldWidth round(61.3) = 61.
    const double fieldWidth = wrap ? std::floor(*wrap) : e.width + 4;
    // A bare object: no prototype.
    Object* out = vm.make(ObjectKind::Plain, nullptr);
    out->setOwn("ascent", std::round(e.ascent));
    out->setOwn("descent", std::round(e.descent));
    out->setOwn("width", std::round(e.width));
    out->setOwn("height", std::round(e.height));
    out->setOwn("textFieldHeight", std::round(e.height) + 4);
    out->setOwn("textFieldWidth", std::round(fieldWidth));
    return Value(out);
  });
}

// Slots for CharFormat members that hold no value stay null, so readTextFormat reads them back as
// unset.
Value makeTextFormat(Vm& vm, const engine::CharFormat& f) {
  Value ctor = vm.getMember(Value(vm.global()), "TextFormat");
  Value proto = vm.getMember(ctor, "prototype");
  Object* o = vm.newObject();
  if (proto.object()) o->setProto(proto.object());
  o->internalSlots.assign(kFieldCount, Value::null());
  auto put = [&](Field field, const auto& v) {
    if (v) o->internalSlots[field] = Value(*v);
  };
  put(kFont, f.font);
  put(kSize, f.size);
  if (f.color) o->internalSlots[kColor] = Value(static_cast<double>(*f.color));
  put(kBold, f.bold);
  put(kItalic, f.italic);
  put(kUnderline, f.underline);
  put(kUrl, f.url);
  put(kTarget, f.target);
  put(kAlign, f.align);
  put(kLeftMargin, f.leftMargin);
  put(kRightMargin, f.rightMargin);
  put(kIndent, f.indent);
  put(kLeading, f.leading);
  put(kBlockIndent, f.blockIndent);
  put(kBullet, f.bullet);
  put(kKerning, f.kerning);
  put(kLetterSpacing, f.letterSpacing);
  if (f.tabStops) {
    std::vector<Value> stops(f.tabStops->begin(), f.tabStops->end());
    o->internalSlots[kTabStops] = Value(vm.newArray(std::move(stops)));
  }
  return Value(o);
}

// Returns nullopt for anything isTextFormat rejects.
std::optional<engine::CharFormat> readTextFormat(Vm&, const Value& v) {
  Object* o = v.object();
  if (!isTextFormat(o)) return std::nullopt;
  engine::CharFormat f;
  const auto& e = o->internalSlots;
  readInto(f.font, e[kFont]);
  readInto(f.size, e[kSize]);
  // Only the low 24 bits are kept, so the high byte of a stored color is dropped.
  if (e[kColor].isNumber()) f.color = static_cast<std::uint32_t>(toUint32(e[kColor].number()) & 0xFFFFFF);
  readInto(f.bold, e[kBold]);
  readInto(f.italic, e[kItalic]);
  readInto(f.underline, e[kUnderline]);
  readInto(f.url, e[kUrl]);
  readInto(f.target, e[kTarget]);
  readInto(f.align, e[kAlign]);
  readInto(f.leftMargin, e[kLeftMargin]);
  readInto(f.rightMargin, e[kRightMargin]);
  readInto(f.indent, e[kIndent]);
  readInto(f.leading, e[kLeading]);
  readInto(f.blockIndent, e[kBlockIndent]);
  readInto(f.bullet, e[kBullet]);
  readInto(f.kerning, e[kKerning]);
  readInto(f.letterSpacing, e[kLetterSpacing]);
  // Non-number elements are skipped; an array with none left still sets tabStops, to an empty
  // list.
  if (Object* stops = e[kTabStops].object(); stops && stops->kind() == ObjectKind::Array) {
    std::vector<double> s;
    for (const Value& x : stops->elementValues())
      if (x.isNumber()) s.push_back(x.number());
    f.tabStops = s;
  }
  return f;
}

TextExtent measureText(const engine::CharFormat& format, const std::string& text, std::optional<double> wrapWidth) {
  // Laid out as a field of the device font would show it: one line, or wrapped at the width.
  engine::EditTextState field = engine::EditTextState::created(wrapWidth.value_or(100), 100);
  field.settings.wordWrap = field.settings.multiline = wrapWidth.has_value();
  field.setNewTextFormat(format);
  field.setText(text);
  const engine::TextLayout layout = engine::layoutText(field, nullptr);
  // Ascent and descent come from an empty line in the format, so they don't depend on the text;
  // like the text width, they are divided by 20.
  const engine::LineExtent line = engine::measureLine(format, u"", nullptr, false);
  TextExtent e;
  e.ascent = line.ascent / 20.0;
  e.descent = line.descent / 20.0;
  // Empty text still counts as one line; the height is lines times the rounded ascent plus the
  // rounded descent: 3 lines with ascent 10.6 and descent 2.4 give 3 × (11 + 2) = 39.
  const std::size_t lines = std::max<std::size_t>(1, layout.lines.size());
  e.height = static_cast<double>(lines) * (std::round(e.ascent) + std::round(e.descent));
  e.width = layout.textWidth / 20.0;
  return e;
}

}  // namespace plavex::script
