/*
 * Scripts reach edit-text display objects through TextFieldObject, which wraps one object by
 * handle and builds its EditTextState from the definition on first use. The TextField prototype
 * gets a getter and setter pair for each accessor and a set of methods, and these wrappers refit
 * auto-sized bounds and mark the player's context changed after each call. Bound variables move
 * both ways: writeVariable copies the field's text to its variable after script or user edits, and
 * syncBoundTextFields walks the display tree to pull changed variable values back into the fields.
 * boundText holds the last text exchanged, so an unchanged variable is not applied again.
 * createTextField, removeTextField and duplicate work at script depths, which are display depths
 * minus kScriptDepthOffset.
 */
#include "engine/script/player/TextFieldObject.h"

#include <cmath>
#include <functional>

#include "engine/core/Button.h"
#include "engine/core/TextLayout.h"
#include "engine/core/Timeline.h"
#include "engine/script/player/ClipObject.h"
#include "engine/script/player/PlayerScripts.h"
#include "engine/script/player/TextFormatClass.h"

namespace plavex::script {

namespace {

// Null for an object with no character or whose character is not an edit-text definition;
// installTextFields uses this to decide which display objects become text fields.
const swf::DefineEditText* definitionOf(const engine::DisplayObject& o) {
  if (!o.placement.character) return nullptr;
  return std::get_if<swf::DefineEditText>(&o.placement.character->body);
}

// Only a live TextFieldObject behind a stage-kind object counts. For any other `this`, such as a
// plain object or a removed field, this gives null, and the accessors and methods then do nothing.
TextFieldObject* fieldOf(const Value& v) {
  Object* o = v.object();
  if (!o || o->kind() != ObjectKind::Stage || !o->stage) return nullptr;
  auto* f = dynamic_cast<TextFieldObject*>(o->stage);
  return f && f->alive() ? f : nullptr;
}


// toUint32 wraps the number and then only the low 24 bits are kept: -1 becomes 0xFFFFFF and
// 0x1FF0000 becomes 0xFF0000.
std::uint32_t colorValue(Vm& vm, const Value& v) { return toUint32(vm.toNumber(v)) & 0xFFFFFF; }

// Null when the owner has no player; the layout then gets no movie.
const engine::MovieData* movieOf(TextFieldObject& f) { return f.owner().player() ? &f.owner().player()->movie() : nullptr; }

engine::TextLayout layoutOf(TextFieldObject& f, const engine::EditTextState& s) { return engine::layoutText(s, movieOf(f)); }

// A bound variable's path split into the object that holds it and its name.
struct VariableRef {
  Value holder;
  std::string name;
};

// Splits at the last ':' or '.', so "/a/b:count" gives target "/a/b" and name "count". A leading
// '/' starts from the root, and then each part between '.' or '/' is read as a member, with ".."
// reading _parent. Empty parts are skipped, so "a//b" walks like "a/b". A path with no ':' or '.'
// is all name, even "a/b". An empty name or a step that reaches no object gives nullopt.
std::optional<VariableRef> resolveVariable(Vm& vm, StageObject* base, const std::string& path) {
  if (!base || path.empty()) return std::nullopt;
  std::size_t split = path.find_last_of(":.");
  std::string target = split == std::string::npos ? std::string() : path.substr(0, split);
  std::string name = split == std::string::npos ? path : path.substr(split + 1);
  if (name.empty()) return std::nullopt;
  Value holder(vm.scriptObject(base));
  std::size_t i = 0;
  if (!target.empty() && target[0] == '/') {
    StageObject* root = vm.host() ? vm.host()->root() : nullptr;
    holder = Value(vm.scriptObject(root));
    i = 1;
  }
  while (i < target.size()) {
    std::size_t end = target.find_first_of("./", i);
    if (end == std::string::npos) end = target.size();
    std::string part = target.substr(i, end - i);
    i = end + 1;
    if (part.empty()) continue;
    if (part == "..") holder = vm.getMember(holder, "_parent");
    else holder = vm.getMember(holder, part);
    if (!holder.isObject()) return std::nullopt;
  }
  if (!holder.isObject()) return std::nullopt;
  return VariableRef{holder, name};
}

// The clip a field's variable lives on: its parent, or for a field inside a button the
// clip holding the button.
StageObject* variableBase(TextFieldObject& f) {
  // Climbs at most four more parents past a parent that is not a movie clip. If no clip is found
  // in that range, it returns the last object reached, which may not be a clip, or null where the
  // chain ends.
  StageObject* base = f.parent();
  for (int hops = 0; base && !base->isMovieClip() && hops < 4; ++hops) base = base->parent();
  return base;
}

// The variable gets HTML markup when the html setting is on, else plain text. boundText is set to
// the same text, so syncField then finds the variable unchanged and does not write it back into
// the field.
void writeVariable(TextFieldObject& f) {
  engine::EditTextState* s = f.state();
  if (!s || s->settings.variable.empty()) return;
  Vm& vm = f.owner().vm();
  auto ref = resolveVariable(vm, variableBase(f), s->settings.variable);
  if (!ref) return;
  std::string text = s->settings.html ? s->htmlText(vm.version()) : s->textUtf8();
  f.boundText = text;
  vm.setMember(ref->holder, ref->name, Value(text));
}

// Markup is parsed only when both the caller asks for HTML and the field's html setting is on;
// otherwise the value becomes plain text, tags included.
void setFieldText(TextFieldObject& f, const std::string& text, bool asHtml) {
  engine::EditTextState* s = f.state();
  if (!s) return;
  if (asHtml && s->settings.html) s->setHtmlText(text);
  else s->setText(text);
  f.owner().player()->context().changed();
}

// One script property: the getter and setter receive the live field and its state, which the
// wrappers in installTextFieldClass look up from `this`.
struct Accessor {
  const char* name;
  std::function<Value(Vm&, TextFieldObject&, engine::EditTextState&)> get;
  std::function<void(Vm&, TextFieldObject&, engine::EditTextState&, const Value&)> set;
};

// Reads and writes a bool member of EditTextSettings through a pointer to member; the setter
// converts the value with toBool.
template <typename Field>
Accessor boolSetting(const char* name, Field field) {
  return {name, [field](Vm&, TextFieldObject&, engine::EditTextState& s) { return Value(s.settings.*field); },
          [field](Vm& vm, TextFieldObject&, engine::EditTextState& s, const Value& v) { s.settings.*field = vm.toBool(v); }};
}

std::vector<Accessor> accessors() {
  using S = engine::EditTextSettings;
  // The setter for read-only properties ignores the value, but the setter wrapper still refits the
  // field and marks the context changed.
  auto readOnly = [](Vm&, TextFieldObject&, engine::EditTextState&, const Value&) {};
  // Creation order: the reference player enumerates the newest first.
  return {
      {"gridFitType", [](Vm&, TextFieldObject&, engine::EditTextState& s) { return Value(s.settings.gridFitType); },
       [](Vm& vm, TextFieldObject&, engine::EditTextState& s, const Value& v) {
         std::string t = vm.toString(v);
         // The match is case-sensitive, and any other value leaves the old setting in place.
         if (t == "none" || t == "pixel" || t == "subpixel") s.settings.gridFitType = t;
       }},
      {"antiAliasType", [](Vm&, TextFieldObject&, engine::EditTextState& s) { return Value(s.settings.antiAliasType); },
       [](Vm& vm, TextFieldObject&, engine::EditTextState& s, const Value& v) {
         std::string t = vm.toString(v);
         if (t == "normal" || t == "advanced") s.settings.antiAliasType = t;
       }},
      {"thickness", [](Vm&, TextFieldObject&, engine::EditTextState& s) { return Value(s.settings.thickness); },
       [](Vm& vm, TextFieldObject&, engine::EditTextState& s, const Value& v) {
         s.settings.thickness = vm.toNumber(v);  // kept as given
       }},
      {"sharpness", [](Vm&, TextFieldObject&, engine::EditTextState& s) { return Value(s.settings.sharpness); },
       [](Vm& vm, TextFieldObject&, engine::EditTextState& s, const Value& v) {
         s.settings.sharpness = vm.toNumber(v);
       }},
      {"filters", [](Vm& vm, TextFieldObject&, engine::EditTextState&) { return Value(vm.newArray()); }, readOnly},
      {"scroll", [](Vm&, TextFieldObject&, engine::EditTextState& s) { return Value(s.scroll); },
       [](Vm& vm, TextFieldObject& f, engine::EditTextState& s, const Value& v) {
         // Non-finite values are ignored. Others are wrapped to 32 bits, then clamped to
         // 1..maxScroll of the current layout: 0 gives 1, and 99 on a field whose maxscroll is 3
         // gives 3.
         double n = vm.toNumber(v);
         if (!std::isfinite(n)) return;
         const engine::TextLayout layout = layoutOf(f, s);
         s.scroll = std::clamp(static_cast<int>(toInt32(n)), 1, engine::maxScroll(layout, s.settings.bounds));
       }},
      {"maxscroll",
       [](Vm&, TextFieldObject& f, engine::EditTextState& s) {
         // The layout is rebuilt on every read, so the value follows the current text and bounds.
         return Value(engine::maxScroll(layoutOf(f, s), s.settings.bounds));
       },
       readOnly},
      {"borderColor", [](Vm&, TextFieldObject&, engine::EditTextState& s) { return Value(static_cast<double>(s.settings.borderColor)); },
       [](Vm& vm, TextFieldObject&, engine::EditTextState& s, const Value& v) { s.settings.borderColor = colorValue(vm, v); }},
      {"backgroundColor", [](Vm&, TextFieldObject&, engine::EditTextState& s) { return Value(static_cast<double>(s.settings.backgroundColor)); },
       [](Vm& vm, TextFieldObject&, engine::EditTextState& s, const Value& v) { s.settings.backgroundColor = colorValue(vm, v); }},
      {"textColor",
       [](Vm&, TextFieldObject&, engine::EditTextState& s) {
         // The colour of the format at position 0, read as an empty range; 0 when that format has
         // no colour.
         return Value(static_cast<double>(s.formatOf(0, 0).color.value_or(0)));
       },
       [](Vm& vm, TextFieldObject&, engine::EditTextState& s, const Value& v) {
         // A CharFormat with only its colour set is applied to the whole text and to the format
         // for new text.
         engine::CharFormat f;
         f.color = colorValue(vm, v);
         s.setFormat(0, s.length(), f);
         s.setNewTextFormat(f);
       }},
      {"tabIndex", [](Vm&, TextFieldObject& f, engine::EditTextState&) { return f.tabIndex ? Value(*f.tabIndex) : Value(); },
       [](Vm& vm, TextFieldObject& f, engine::EditTextState&, const Value& v) {
         // Undefined removes the index; other values wrap through toUint32, so -1 becomes
         // 4294967295.
         if (v.isUndefined()) f.tabIndex.reset();
         else f.tabIndex = static_cast<double>(toUint32(vm.toNumber(v)));
       }},
      {"autoSize", [](Vm&, TextFieldObject&, engine::EditTextState& s) { return Value(s.settings.autoSize); },
       [](Vm& vm, TextFieldObject&, engine::EditTextState& s, const Value& v) {
         // true gives "left" and false gives "none". Strings are lowercased, so "CENTER" gives
         // "center", and any unknown word gives "none".
         if (v.isBoolean()) {
           s.settings.autoSize = v.boolean() ? "left" : "none";
           return;
         }
 std::string t = vm.toString(v);
         for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
         s.settings.autoSize = t == "left" || t == "right" || t == "center" ? t : "none";
       }},
      {"text", [](Vm&, TextFieldObject&, engine::EditTextState& s) { return Value(s.textUtf8()); },
       [](Vm& vm, TextFieldObject& f, engine::EditTextState&, const Value& v) {
         // The value is always set as plain text, even in an HTML field, and is then copied to the
         // bound variable.
         setFieldText(f, vm.toString(v), false);
         writeVariable(f);
       }},
      {"type", [](Vm&, TextFieldObject&, engine::EditTextState& s) { return Value(s.settings.input ? "input" : "dynamic"); },
       [](Vm& vm, TextFieldObject&, engine::EditTextState& s, const Value& v) {
         // Matched without regard to case; any other word leaves the type as it was.
         std::string t = vm.toString(v);
         for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
         if (t == "input") s.settings.input = true;
         else if (t == "dynamic") s.settings.input = false;
       }},
      {"htmlText", [](Vm& vm, TextFieldObject&, engine::EditTextState& s) { return Value(s.htmlText(vm.version())); },
       [](Vm& vm, TextFieldObject& f, engine::EditTextState&, const Value& v) {
         // The value is parsed as markup only in a field whose html setting is on.
         setFieldText(f, vm.toString(v), true);
         writeVariable(f);
       }},
      {"variable",
       [](Vm&, TextFieldObject&, engine::EditTextState& s) {
         // An empty binding reads as null.
         return s.settings.variable.empty() ? Value::null() : Value(s.settings.variable);
       },
       [](Vm& vm, TextFieldObject& f, engine::EditTextState& s, const Value& v) {
         // null or undefined removes the binding. boundText is cleared, so the next sync treats
         // the binding as new and, if the variable is undefined, gives it the field's text.
         s.settings.variable = v.isNullish() ? std::string() : vm.toString(v);
         f.boundText.reset();
       }},
      {"hscroll", [](Vm&, TextFieldObject&, engine::EditTextState& s) { return Value(s.hscroll); },
       [](Vm& vm, TextFieldObject& f, engine::EditTextState& s, const Value& v) {
         // Unlike scroll, this setter does not skip non-finite values. The value is wrapped to 32
         // bits and clamped to 0..maxhscroll of the current layout.
         const int most = engine::maxHScroll(layoutOf(f, s), s.settings.bounds);
         s.hscroll = std::clamp(static_cast<int>(toInt32(vm.toNumber(v))), 0, most);
       }},
      {"maxhscroll",
       [](Vm&, TextFieldObject& f, engine::EditTextState& s) {
         return Value(engine::maxHScroll(layoutOf(f, s), s.settings.bounds));
       },
       readOnly},
      {"maxChars",
       [](Vm&, TextFieldObject&, engine::EditTextState& s) {
         // 0 reads back as null. The setter stores 0 for non-finite, zero or negative values and
         // clamps any other value to an int.
         return s.settings.maxChars > 0 ? Value(s.settings.maxChars) : Value::null();
       },
       [](Vm& vm, TextFieldObject&, engine::EditTextState& s, const Value& v) {
         double n = vm.toNumber(v);
         s.settings.maxChars = std::isfinite(n) && n > 0 ? clampToInt(n) : 0;
       }},
      boolSetting("embedFonts", &S::embedFonts),
      {"html", [](Vm&, TextFieldObject&, engine::EditTextState& s) { return Value(s.settings.html); },
       [](Vm& vm, TextFieldObject&, engine::EditTextState& s, const Value& v) { s.settings.html = vm.toBool(v); }},
      boolSetting("border", &S::border),
      boolSetting("background", &S::background),
      boolSetting("wordWrap", &S::wordWrap),
      boolSetting("password", &S::password),
      boolSetting("multiline", &S::multiline),
      boolSetting("selectable", &S::selectable),
      {"length", [](Vm&, TextFieldObject&, engine::EditTextState& s) { return Value(s.length()); }, readOnly},
      {"bottomScroll",
       [](Vm&, TextFieldObject& f, engine::EditTextState& s) {
         // Computed from the current layout, the bounds and the current scroll line.
         return Value(engine::bottomScroll(layoutOf(f, s), s.settings.bounds, s.scroll));
       },
       readOnly},
      // Whole pixels, cut from the twips the layout measures.
      {"textWidth", [](Vm&, TextFieldObject& f, engine::EditTextState& s) { return Value(layoutOf(f, s).textWidth / 20); }, readOnly},
      {"textHeight", [](Vm&, TextFieldObject& f, engine::EditTextState& s) { return Value(layoutOf(f, s).textHeight / 20); }, readOnly},
      {"restrict",
       [](Vm&, TextFieldObject&, engine::EditTextState& s) {
         // An unset pattern reads as null.
         return s.settings.restrict ? Value(*s.settings.restrict) : Value::null();
       },
       [](Vm& vm, TextFieldObject&, engine::EditTextState& s, const Value& v) {
         std::string pattern = v.isNullish() ? std::string() : vm.toString(v);
         if (pattern.empty()) s.settings.restrict.reset();  // an empty pattern lets everything through
         else s.settings.restrict = std::move(pattern);
       }},
      boolSetting("condenseWhite", &S::condenseWhite),
      boolSetting("mouseWheelEnabled", &S::mouseWheelEnabled),
      // The style sheet is kept as given (any object but a display object; other values clear it) in a hidden slot
      // of the field's script object, where the collector sees it.
      {"styleSheet",
       [](Vm& vm, TextFieldObject& f, engine::EditTextState&) {
         // The sheet lives in the first internal slot of the field's script object; with no slot
         // it reads undefined.
         Object* self = vm.scriptObject(&f);
         return self && !self->internalSlots.empty() ? self->internalSlots.front() : Value();
       },
       [](Vm& vm, TextFieldObject& f, engine::EditTextState&, const Value& v) {
         if (Object* self = vm.scriptObject(&f)) {
           // Display objects and values that are not objects store undefined. assign(1, ...)
           // leaves exactly one slot, replacing whatever was there.
           const bool kept = v.isObject() && v.object()->kind() != ObjectKind::Stage;
           self->internalSlots.assign(1, kept ? v : Value());
         }
       }},
  };
}

// A begin given alone selects one character: (3) gives [3,4), (3,7) gives [3,7), and no arguments
// give [0,length). A non-finite begin becomes 0, and a non-finite end keeps begin+1. Nothing is
// checked against the length here.
std::pair<int, int> rangeArgs(Vm& vm, const CallArgs& a, int length) {
  int begin = 0, end = length;
  if (a.size() >= 1 && !a[0].isUndefined()) {
    double b = vm.toNumber(a[0]);
    begin = std::isfinite(b) ? clampToInt(b) : 0;
    end = begin + 1;
  }
  if (a.size() >= 2 && !a[1].isUndefined()) {
    double e = vm.toNumber(a[1]);
    end = std::isfinite(e) ? clampToInt(e) : end;
  }
  return {begin, end};
}

// The constructor returns undefined and makes no display object; fields get this prototype through
// the object kind in installTextFields.
void installTextFieldClass(PlayerScripts& scripts) {
  Vm& vm = scripts.vm();
  Object* proto = vm.newObject();
  Object* ctor = vm.newFunction([](Vm&, const CallArgs&) { return Value(); }, proto);
  vm.global()->setOwn("TextField", ctor, prop::kDontEnum);
  // Always the same three device font names, whatever fonts the movie holds.
  ctor->setOwn("getFontList", vm.newFunction([](Vm& vm, const CallArgs&) -> Value {
    return Value(vm.newArray({Value("_sans"), Value("_serif"), Value("_typewriter")}));
  }), prop::kDontEnum);
  for (const Accessor& acc : accessors()) {
    auto get = acc.get;
    auto set = acc.set;
    // Reads undefined when `this` is not a live field or the field has no state.
    Object* getter = vm.newFunction([get](Vm& vm, const CallArgs& a) -> Value {
      TextFieldObject* f = fieldOf(a.thisValue);
      engine::EditTextState* s = f ? f->state() : nullptr;
      return s ? get(vm, *f, *s) : Value();
    });
    Object* setter = vm.newFunction([set](Vm& vm, const CallArgs& a) -> Value {
      TextFieldObject* f = fieldOf(a.thisValue);
      engine::EditTextState* s = f ? f->state() : nullptr;
      if (!s) return Value();
      set(vm, *f, *s, a[0]);
      // Every set, even one the accessor ignores, refits the field to its text and marks the
      // context changed.
      f->fitToText();
      if (f->owner().player()) f->owner().player()->context().changed();
      return Value();
    });
    proto->defineAccessor(acc.name, getter, setter);
  }

  using Method = std::function<Value(Vm&, TextFieldObject&, engine::EditTextState&, const CallArgs&)>;
  // The field is checked for being alive before refitting because a method such as removeTextField
  // may have taken it off the stage.
  auto method = [&](const char* name, Method fn) {
    vm.defineMethod(proto, name, [fn](Vm& vm, const CallArgs& a) -> Value {
      TextFieldObject* f = fieldOf(a.thisValue);
      engine::EditTextState* s = f ? f->state() : nullptr;
      if (!s) return Value();
      Value r = fn(vm, *f, *s, a);
      if (f->alive()) f->fitToText();
      if (f->owner().player()) f->owner().player()->context().changed();
      return r;
    });
  };
  // Does nothing without an argument; the selection ends may be stored in either order.
  method("replaceSel", [](Vm& vm, TextFieldObject& f, engine::EditTextState& s, const CallArgs& a) -> Value {
    if (a.size() < 1) return Value();
    // A field that never had the focus keeps its caret at the start.
    int b = s.selectionBegin, e = s.selectionEnd;
    if (b < 0) b = e = 0;
    s.replaceText(std::min(b, e), std::max(b, e), vm.toString(a[0]));
    // The caret moves to the end of the inserted text, counted in UTF-16 units: inserting "ab" at
    // 2 leaves the selection at 4..4.
    s.selectionBegin = s.selectionEnd = std::min(b, e) + static_cast<int>(toUtf16(vm.toString(a[0])).size());
    writeVariable(f);
    return Value();
  });
  // With no arguments the format covers the whole text. A begin that is negative or past the last
  // character, or an end not after the begin, gives the format at the begin as an empty range: (5)
  // on a 3-character field reads formatOf(5,5). On an empty field, (0) still reads [0,1).
  method("getTextFormat", [](Vm& vm, TextFieldObject&, engine::EditTextState& s, const CallArgs& a) -> Value {
    auto [b, e] = rangeArgs(vm, a, s.length());
    if (a.size() == 0) return makeTextFormat(vm, s.formatOf(0, s.length()));
    if (b < 0 || b >= std::max(1, s.length()) || e <= b) return makeTextFormat(vm, s.formatOf(b, b));
    return makeTextFormat(vm, s.formatOf(b, e));
  });
  // One argument formats the whole text, two format the single character at a[0], and three format
  // a[0]..a[1]. The range goes to setFormat unchecked, and a value that readTextFormat rejects
  // changes nothing.
  method("setTextFormat", [](Vm& vm, TextFieldObject&, engine::EditTextState& s, const CallArgs& a) -> Value {
    if (a.size() == 0) return Value();
    // The format is the last argument; indices come before it.
    const Value& fmt = a[a.size() - 1];
    auto format = readTextFormat(vm, fmt);
    if (!format) return Value();
    int b = 0, e = s.length();
    if (a.size() >= 2) {
      b = clampToInt(vm.toNumber(a[0]));
      e = a.size() >= 3 ? clampToInt(vm.toNumber(a[1])) : b + 1;
    }
    s.setFormat(b, e, *format);
    return Value();
  });
  method("getNewTextFormat", [](Vm& vm, TextFieldObject&, engine::EditTextState& s, const CallArgs&) -> Value {
    return makeTextFormat(vm, s.newTextFormat());
  });
  method("setNewTextFormat", [](Vm& vm, TextFieldObject&, engine::EditTextState& s, const CallArgs& a) -> Value {
    if (auto format = readTextFormat(vm, a[0])) s.setNewTextFormat(*format);
    return Value();
  });
  method("removeTextField", [](Vm&, TextFieldObject& f, engine::EditTextState&, const CallArgs&) -> Value {
    f.removeSelf();
    return Value();
  });
  // The inverse of the offset that createTextField adds, so a field made at depth 5 reports 5.
  method("getDepth", [](Vm&, TextFieldObject& f, engine::EditTextState&, const CallArgs&) -> Value {
    return Value(f.object()->depth - engine::kScriptDepthOffset);
  });
  // Needs three arguments. Negative, non-finite or reversed ranges are ignored, and the bound
  // variable is updated after each replacement.
  method("replaceText", [](Vm& vm, TextFieldObject& f, engine::EditTextState& s, const CallArgs& a) -> Value {
    if (a.size() < 3) return Value();
    double b = vm.toNumber(a[0]), e = vm.toNumber(a[1]);
    if (!std::isfinite(b) || !std::isfinite(e) || b < 0 || e < b) return Value();
    s.replaceText(clampToInt(b), clampToInt(e), vm.toString(a[2]));
    writeVariable(f);
    return Value();
  });
  vm.defineMethod(proto, "toString", [](Vm& vm, const CallArgs& a) -> Value {
    Object* o = a.thisValue.object();
    // Installed without the field wrapper, so it answers for any `this`: a live display object
    // gives its target path, a removed one gives an empty string, and anything else gives "[object
    // Object]".
    if (o && o->kind() == ObjectKind::Stage) return o->stage && !o->stage->removed() ? Value(vm.targetPath(o->stage)) : Value("");
    return Value("[object Object]");
  });
  // The listener methods the player's text fields broadcast to.
  Value broadcaster = vm.getMember(Value(vm.global()), "AsBroadcaster");
  // Only when AsBroadcaster is already installed: it puts the listener members on the prototype,
  // which all fields share, and the loop hides them from enumeration.
  Value initialize = vm.getMember(broadcaster, "initialize");
  if (initialize.object()) {
    Value args[] = {Value(proto)};
    vm.callValue(initialize, broadcaster, args);
    for (const char* name : {"_listeners", "addListener", "removeListener", "broadcastMessage"})
      proto->setFlags(name, prop::kDontEnum, 0);
  }
}

void installCreateTextField(PlayerScripts& scripts) {
  Vm& vm = scripts.vm();
  PlayerScripts* owner = &scripts;
  // Arguments are name, depth, x, y, width and height. Fewer than six arguments, a dead clip or no
  // player give undefined. Non-finite numbers become 0, and negative sizes count by their absolute
  // value.
  vm.defineMethod(vm.protoOf("MovieClip"), "createTextField", [owner](Vm& vm, const CallArgs& a) -> Value {
    Object* self = a.thisValue.object();
    auto* clip = self && self->kind() == ObjectKind::Stage ? dynamic_cast<ClipObject*>(self->stage) : nullptr;
    if (!clip || !clip->alive() || a.size() < 6 || !owner->player()) return Value();
    engine::Timeline* t = clip->timeline();
    if (!t) return Value();
    double n[5];
    for (int i = 0; i < 5; ++i) {
      n[i] = vm.toNumber(a[static_cast<std::size_t>(i + 1)]);
      if (!std::isfinite(n[i])) n[i] = 0;
    }
    int depth = clampToInt(n[0]);
    // The same depth range duplicate accepts; anything outside it places nothing.
    if (depth < -engine::kScriptDepthOffset || depth > kMaxScriptDepth) return Value();
    engine::EditTextState state = engine::EditTextState::created(std::abs(n[3]), std::abs(n[4]));
    auto character = std::make_shared<engine::Character>();
    swf::DefineEditText def;
    // The size belongs to the instance: a copy of the field starts with none.
    def.readOnly = true;
    def.fontClass = "Times New Roman";
    // 240 twips is 12 pixels.
    def.fontHeight = 240;
    character->body = def;
    engine::DisplayObject* made = t->placeScripted(depth + engine::kScriptDepthOffset, character, vm.toString(a[0]),
                                                   owner->player()->context());
    if (!made) return Value();
    // Pixels become twips, truncated: 10.57 gives 211.
    made->placement.matrix.translateX = static_cast<std::int32_t>(std::trunc(n[1] * 20));
    made->placement.matrix.translateY = static_cast<std::int32_t>(std::trunc(n[2] * 20));
    // state() builds a state from the definition only when none is set, so setting this state
    // keeps the size given here for this instance.
    made->editText = std::make_shared<engine::EditTextState>(std::move(state));
    Object* field = vm.scriptObject(owner->objectFor(*made));
    // SWF 8 returns the new field; older movies get nothing back.
    return vm.version() >= 8 && field ? Value(field) : Value();
  });
}

// The binding is the state's variable once a state exists, else the definition's variableName.
// Without a binding the object is skipped before field->state() can build a state.
void syncField(PlayerScripts& scripts, engine::DisplayObject& object) {
  const swf::DefineEditText* def = definitionOf(object);
  if (!def) return;
  if (object.editText ? object.editText->settings.variable.empty() : def->variableName.empty()) return;
  auto* field = dynamic_cast<TextFieldObject*>(scripts.objectFor(object));
  engine::EditTextState* s = field ? field->state() : nullptr;
  if (!s) return;
  Vm& vm = scripts.vm();
  auto ref = resolveVariable(vm, variableBase(*field), s->settings.variable);
  if (!ref) return;
  Value v = vm.getMember(ref->holder, ref->name);
  // A variable that reads undefined changes nothing in the field.
  if (v.isUndefined()) {
    // A new binding hands the field's text to the variable.
    if (!field->boundText) writeVariable(*field);
    return;
  }
  std::string text = vm.toString(v);
  // An unchanged variable is not applied again, so a user's edit stays until a script gives the
  // variable a different value. For example, boundText "a" and a variable reading "a" give no
  // change, while "b" replaces the text and becomes boundText.
  if (field->boundText && *field->boundText == text) return;
  field->boundText = text;
  if (s->settings.html) s->setHtmlText(text);
  else s->setText(text);
  field->fitToText();
  scripts.player()->context().changed();
}

void syncList(PlayerScripts& scripts, engine::DisplayList& list, int depth) {
  // Stops after kMaxNesting * 2 levels of nested sprites and buttons.
  if (depth > engine::kMaxNesting * 2) return;
  for (auto& [d, object] : list.objects()) {
    syncField(scripts, object);
    if (object.sprite) syncList(scripts, object.sprite->displayList(), depth + 1);
    if (object.button) syncList(scripts, object.button->children, depth + 1);
  }
}

}  // namespace

TextFieldObject::TextFieldObject(PlayerScripts& owner, engine::ObjectHandle handle)
    : owner_(owner), handle_(handle), geometry_(owner, handle) {}

// Null once the display object is gone or when it has no edit-text definition. The state is kept
// on the display object, so it lasts as long as the object and not the wrapper.
engine::EditTextState* TextFieldObject::state() {
  engine::DisplayObject* o = object();
  if (!o) return nullptr;
  if (!o->editText) {
    const swf::DefineEditText* def = definitionOf(*o);
    if (!def) return nullptr;
    const engine::MovieData* movie = owner_.player() ? &owner_.player()->movie() : nullptr;
    o->editText = std::make_shared<engine::EditTextState>(engine::EditTextState::fromDefinition(*def, movie));
  }
  return o->editText.get();
}

// Width and height are the extent of the four corners of the bounds put through the matrix, each
// rounded to twips. For example, bounds 2000 twips wide with scaleX 2 and no skew give corners at
// 0 and 4000, so _width reads 200.
Value TextFieldObject::property(StageProperty p) {
  engine::DisplayObject* o = object();
  if (!o) return Value();
  if (p == StageProperty::Width || p == StageProperty::Height) {
    engine::EditTextState* s = state();
    if (!s) return Value();
    // The extent of the transformed bounds on the parent, as for any display object.
    const swf::Rect& b = s->settings.bounds;
    const auto& m = o->placement.matrix;
    const double a = m.scaleX / 65536.0, bb = m.rotateSkew0 / 65536.0, c = m.rotateSkew1 / 65536.0, d = m.scaleY / 65536.0;
    double lo = INFINITY, hi = -INFINITY;
    for (double x : {double(b.xMin), double(b.xMax)})
      for (double y : {double(b.yMin), double(b.yMax)}) {
        // Each corner lands on whole twips.
        const double v = std::round(p == StageProperty::Width ? a * x + c * y : bb * x + d * y);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
    return (hi - lo) / 20.0;
  }
  // The placement's translation plus the shift from auto-sizing, so _x follows the box's anchored
  // edge.
  if (p == StageProperty::X || p == StageProperty::Y) {
    const auto [dx, dy] = sizingShift();
    const auto& m = o->placement.matrix;
    return Value((p == StageProperty::X ? m.translateX + dx : m.translateY + dy) / 20.0);
  }
  return geometry_.property(p);
}

// How far auto-sizing moved the box's left edge from the definition's, carried through the matrix.
// A move of 100 twips with scaleX 1 and no skew gives (100, 0).
std::pair<double, double> TextFieldObject::sizingShift() {
  engine::DisplayObject* o = object();
  engine::EditTextState* s = state();
  const swf::DefineEditText* def = o ? definitionOf(*o) : nullptr;
  if (!s || !def) return {0, 0};
  const double moved = double(s->settings.bounds.xMin) - def->bounds.xMin;
  const auto& m = o->placement.matrix;
  return {std::round(moved * m.scaleX / 65536.0), std::round(moved * m.rotateSkew0 / 65536.0)};
}

void TextFieldObject::setProperty(StageProperty p, const Value& v) {
  engine::DisplayObject* o = object();
  if (!o) return;
  if (p == StageProperty::Width || p == StageProperty::Height) {
    // A field's size changes its bounds, not its scale: the value becomes the bounds' own
    // extent, so a field scaled up shows wider than the value set.
    engine::EditTextState* s = state();
    double n = owner_.vm().toNumber(v);
    if (!s || !std::isfinite(n)) return;
    swf::Rect& b = s->settings.bounds;
    // Negative values count as 0, and the twips are truncated and capped at 1e9: 12.5 gives 250
    // twips from the edge that stays.
    auto twips = static_cast<std::int32_t>(std::clamp(std::trunc(std::max(0.0, n) * 20), 0.0, 1e9));
    if (p == StageProperty::Width) b.xMax = b.xMin + twips;
    else b.yMax = b.yMin + twips;
    // An auto-sizing field goes back to the size of its text, from the new anchored edge.
    fitToText();
    if (owner_.player()) owner_.player()->context().changed();
    return;
  }
  if (p == StageProperty::X || p == StageProperty::Y) {
    const double n = owner_.vm().toNumber(v);
    if (std::isfinite(n)) {
      const auto [dx, dy] = sizingShift();
      // The shift is taken off, so _x read back afterwards returns the value set.
      geometry_.setProperty(p, Value(n - (p == StageProperty::X ? dx : dy) / 20.0));
      return;
    }
  }
  geometry_.setProperty(p, v);
}

// Returns early when autoSize is "none". Only the horizontal edges are moved by shiftX, clamped to
// ±1e9 twips, and the placement matrix is left as it was.
void TextFieldObject::fitToText() {
  engine::DisplayObject* o = object();
  engine::EditTextState* s = state();
  if (!o || !s || s->settings.autoSize == "none") return;
  engine::AutoSizeResult r = engine::autoSizedBounds(*s, engine::layoutText(*s, movieOf(*this)));
  // The edge the mode anchors stays where it was: the box moves inside the field, which
  // _x and _y report (the placement itself stays, so a copy of the field starts from it).
  auto moved = [](std::int32_t at, std::int64_t by) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(at + by, -1'000'000'000, 1'000'000'000)); };
  r.bounds.xMin = moved(r.bounds.xMin, r.shiftX);
  r.bounds.xMax = moved(r.bounds.xMax, r.shiftX);
  if (r.bounds == s->settings.bounds) return;
  s->settings.bounds = r.bounds;
}

void TextFieldObject::removeSelf() {
  engine::DisplayObject* o = object();
  engine::Timeline* parent = geometry_.parentTimeline();
  if (!o || !parent || !owner_.player()) return;
  // A display depth below the offset gives a negative script depth, which marks a timeline
  // instance.
  const int depth = o->depth - engine::kScriptDepthOffset;
  if (depth < 0 || depth >= 2130706416) return;  // timeline instances stay
  parent->removeAt(o->depth, owner_.player()->context());
}

void TextFieldObject::duplicate(std::string_view newName, int depth) {
  engine::DisplayObject* o = object();
  engine::Timeline* parent = geometry_.parentTimeline();
  engine::EditTextState* s = state();
  const swf::DefineEditText* def = o ? definitionOf(*o) : nullptr;
  if (!o || !parent || !s || !def || !owner_.player()) return;
  // The same depth range createTextField accepts.
  if (depth < -engine::kScriptDepthOffset || depth > kMaxScriptDepth) return;
  // The copy keeps the placement's transform and colour but shows, without filters, a
  // field as its definition makes it: what scripts set on the original stays there,
  // except whether it takes input.
  engine::Placement like = o->placement;
  // The copy is visible and has no filters, whatever the original's placement says.
  like.visible = true;
  like.filters.clear();
  const bool input = s->settings.input;
  const bool transformed = o->transformedByScript;
  engine::DisplayObject* made = parent->placeScripted(depth + engine::kScriptDepthOffset, like.character,
                                                      std::string(newName), owner_.player()->context(), &like);
  if (!made) return;
  made->transformedByScript = transformed;
  // The copy's state is rebuilt from the definition, so the original's text, formats and bounds
  // set by script stay behind; only the input setting is carried over.
  auto copy = engine::EditTextState::fromDefinition(*def, &owner_.player()->movie());
  copy.settings.input = input;
  made->editText = std::make_shared<engine::EditTextState>(std::move(copy));
}

// TextFormat is installed first, then the class, then createTextField on the MovieClip prototype.
// The object kind turns any display object with an edit-text definition into a TextFieldObject.
void installTextFields(PlayerScripts& scripts) {
  installTextFormat(scripts.vm());
  installTextFieldClass(scripts);
  installCreateTextField(scripts);
  scripts.addObjectKind([](PlayerScripts& owner, const engine::ObjectHandle& handle) -> std::unique_ptr<StageObject> {
    engine::DisplayObject* o = handle ? *handle : nullptr;
    if (!o || !definitionOf(*o)) return nullptr;
    auto field = std::make_unique<TextFieldObject>(owner, handle);
    // The machine has no built-in text field prototype: the global class's is the one.
    Object* self = owner.vm().scriptObject(field.get());
    Value proto = owner.vm().getMember(owner.vm().getMember(Value(owner.vm().global()), "TextField"), "prototype");
    if (self && proto.object()) self->setProto(proto.object());
    return field;
  });
}

// Copies a user's edit to the bound variable, the same way script edits are copied.
void textFieldEdited(TextFieldObject& field) {
  writeVariable(field);
  if (field.owner().player()) field.owner().player()->context().changed();
}

// Walks the whole display tree from the root; it does nothing without a player.
void syncBoundTextFields(PlayerScripts& scripts) {
  if (!scripts.player()) return;
  // The root's list is the player's; the timelines are the core's mutable objects.
  auto& root = const_cast<engine::Timeline&>(scripts.player()->root());
  syncList(scripts, root.displayList(), 0);
}

}  // namespace plavex::script
