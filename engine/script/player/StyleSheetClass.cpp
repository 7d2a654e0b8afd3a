// TextField.StyleSheet: named styles a movie sets or parses from CSS text, each kept as
// written (`_css`) and as the text format `transform` makes of it (`_styles`).
#include <cmath>

#include "engine/script/CssParser.h"
#include "engine/script/player/PlayerScripts.h"
#include "engine/script/player/ScriptClasses.h"

namespace plavex::script {

namespace {

// The own member `name` of the style sheet, made on first use.
Object* table(Vm& vm, const Value& self, const char* name) {
  // A member that is missing or holds no object is replaced by a fresh empty object, so callers
  // always get a table they can write into.
  Object* o = vm.getMember(self, name).object();
  if (o) return o;
  o = vm.newObject();
  vm.setMember(self, name, Value(o));
  return o;
}

// Copies every name enumerate reports, reading each through getMember so inherited values become
// own members of the copy; a style that is not an object becomes null. The names are added in
// reverse of the order enumerate returns them.
Value shallowCopy(Vm& vm, const Value& style) {
  Object* from = style.object();
  if (!from) return Value::null();
  Object* copy = vm.newObject();
  std::vector<std::string> names = vm.enumerate(from);
  for (auto it = names.rbegin(); it != names.rend(); ++it) copy->setOwn(*it, vm.getMember(style, *it));
  return copy;
}

// Stores a style as written and as transformed.
void storeStyle(Vm& vm, const Value& self, const std::string& name, const Value& style) {
  // The style is stored as written before transform runs. If `transform` is no object, the
  // transformed entry is undefined.
  Object* css = table(vm, self, "_css");
  Object* styles = table(vm, self, "_styles");
  css->setOwn(name, style);
  Value transform = vm.getMember(self, "transform");
  Value args[] = {style};
  // `transform` is looked up on the sheet each time, so a script's own transform on the sheet or
  // its prototype replaces the native one.
  Value transformed = transform.isObject() ? vm.callValue(transform, self, args) : Value();
  styles->setOwn(name, transformed);
}

// "#FF0000" -> 0xFF0000; anything else is no colour.
std::optional<double> cssColor(const std::string& text) {
  // Needs "#" and at least one hex digit. strtol reads the longest hex prefix, so "#12zz" gives
  // 0x12, and the result is masked to 24 bits, so "#1FF0000" gives 0xFF0000.
  if (text.size() < 2 || text[0] != '#') return std::nullopt;
  char* end = nullptr;
  long v = std::strtol(text.c_str() + 1, &end, 16);
  if (end == text.c_str() + 1) return std::nullopt;
  return static_cast<double>(v & 0xFFFFFF);
}

// The text format of a CSS style, with the properties text fields know.
Value transformStyle(Vm& vm, const Value& style) {
  if (!style.isObject()) return Value::null();
  // Whatever the global TextFormat is at call time is constructed with no arguments; if that gives
  // no object, the style yields null.
  Value format = vm.construct(vm.getMember(Value(vm.global()), "TextFormat"), {});
  if (!format.isObject()) return Value::null();
  // Only members that read as defined are applied, each turned to a string first, so a number
  // given to setStyle is read through its text.
  auto text = [&](const char* name) -> std::optional<std::string> {
    Value v = vm.getMember(style, name);
    if (v.isUndefined()) return std::nullopt;
    return vm.toString(v);
  };
  // atof reads a leading number and ignores a unit after it: "12px" gives 12 and "abc" gives 0.
  auto number = [&](const std::string& s) { return std::atof(s.c_str()); };
  if (auto v = text("color")) {
    if (auto c = cssColor(*v)) vm.setMember(format, "color", *c);
  }
  if (auto v = text("display")) vm.setMember(format, "display", *v);
  if (auto v = text("fontFamily")) vm.setMember(format, "font", *v);
  if (auto v = text("fontSize")) vm.setMember(format, "size", number(*v));
  // Only the exact lowercase words count: "Italic" sets italic to false.
  if (auto v = text("fontStyle")) vm.setMember(format, "italic", *v == "italic");
  if (auto v = text("fontWeight")) vm.setMember(format, "bold", *v == "bold");
  // Kerning is on for the word "true" or any text that starts with a nonzero number.
  if (auto v = text("kerning")) vm.setMember(format, "kerning", *v == "true" || number(*v) != 0);
  if (auto v = text("leading")) vm.setMember(format, "leading", number(*v));
  if (auto v = text("letterSpacing")) vm.setMember(format, "letterSpacing", number(*v));
  if (auto v = text("marginLeft")) vm.setMember(format, "leftMargin", number(*v));
  if (auto v = text("marginRight")) vm.setMember(format, "rightMargin", number(*v));
  if (auto v = text("textAlign")) vm.setMember(format, "align", *v);
  if (auto v = text("textDecoration")) vm.setMember(format, "underline", *v == "underline");
  if (auto v = text("textIndent")) vm.setMember(format, "indent", number(*v));
  return format;
}

}  // namespace

// Does nothing when the global TextField is absent, so the TextField class must be installed
// first.
void installStyleSheet(PlayerScripts& scripts) {
  Vm& vm = scripts.vm();
  Object* textField = vm.getMember(Value(vm.global()), "TextField").object();
  if (!textField) return;
  Object* proto = defineClass(vm, textField, "StyleSheet", {}, prop::kDontEnum | prop::kVersion7);
  const std::uint16_t flags = prop::kDontEnum | prop::kDontDelete | prop::kReadOnly;
  auto method = [&](const char* name, NativeFunction fn) { proto->setOwn(name, vm.newFunction(std::move(fn)), flags); };
  method("clear", [](Vm& vm, const CallArgs& a) -> Value {
    vm.setMember(a.thisValue, "_css", Value(vm.newObject()));
    vm.setMember(a.thisValue, "_styles", Value(vm.newObject()));
    return Value();
  });
  method("getStyle", [](Vm& vm, const CallArgs& a) -> Value {
    Object* css = vm.getMember(a.thisValue, "_css").object();
    if (!css) return Value::null();
    // Returns a copy, so changing the result leaves the sheet as it was; an unknown name gives
    // null through shallowCopy.
    return shallowCopy(vm, vm.getMember(Value(css), vm.toString(a[0])));
  });
  method("getStyleNames", [](Vm& vm, const CallArgs& a) -> Value {
    Object* css = vm.getMember(a.thisValue, "_css").object();
    std::vector<Value> names;
    if (css)
      for (const std::string& n : vm.enumerate(css)) names.emplace_back(n);
    return vm.newArray(std::move(names));
  });
  method("load", [](Vm&, const CallArgs&) -> Value { return false; });
  NativeFunction parse = [](Vm& vm, const CallArgs& a) -> Value {
    // Unparseable text stores nothing and returns false. Rules are stored in order, so a later
    // rule with the same selector replaces an earlier one.
    std::optional<std::vector<CssRule>> rules = parseCss(vm.toString(a[0]));
    if (!rules) return false;
    for (const CssRule& rule : *rules) {
      Object* style = vm.newObject();
      for (const auto& [name, value] : rule.properties) style->setOwn(name, Value(value));
      storeStyle(vm, a.thisValue, rule.selector, Value(style));
      // A script error in transform stops the loop, but parse still returns true and keeps the
      // rules stored before it.
      if (vm.aborted()) break;
    }
    return true;
  };
  method("parseCSS", parse);
  // An older name of parseCSS the player still answers to.
  proto->setOwn("parse", vm.newFunction(parse), prop::kDontEnum);
  method("setStyle", [](Vm& vm, const CallArgs& a) -> Value {
    // A style that is no object stores null as written and as transformed, but its name stays
    // listed by getStyleNames.
    Value style = a[1].isObject() ? shallowCopy(vm, a[1]) : Value::null();
    storeStyle(vm, a.thisValue, vm.toString(a[0]), style);
    return Value();
  });
  method("transform", [](Vm& vm, const CallArgs& a) -> Value { return transformStyle(vm, a[0]); });
}

}  // namespace plavex::script
