/*
 * Gives scripts the Key, Mouse, Selection, Stage and System globals and feeds them the player's
 * keyboard, pointer and wheel input, along with the focus and text-editing state they read. Every
 * installed native function captures a raw pointer to this object and reads or writes its members:
 * the down_/toggled_ key arrays, the last key codes, the weak focus_ handle, keyboardFocus_,
 * keyTaken_, selectionAnchor_ and the clipboard. A key goes through keyDown, which calls the
 * focused object, the Key listeners, the clips' queued handlers and then the key-press conditions.
 * textInput comes afterwards and honours keyTaken_. Focus changes go through setFocus, which runs
 * the kill/set-focus handlers and Selection listeners. Each entry point ends by running the action
 * queue.
 */
#include "engine/script/player/ScriptInput.h"

#include "engine/script/Builtins.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Timeline.h"
#include "engine/script/Builtins.h"
#include "engine/script/player/ClipObject.h"
#include "engine/script/player/PlayerScripts.h"
#include "engine/core/TextLayout.h"
#include "engine/script/player/TextFieldObject.h"

namespace plavex::script {

namespace {

// The stage object behind a script value; null for non-objects and for objects that are not stage
// objects.
StageObject* stageOf(const Value& v) {
  Object* o = v.object();
  return o && o->kind() == ObjectKind::Stage ? o->stage : nullptr;
}

// Only non-root clips yield a handle, so setFocus refuses the root and fieldPoint's walk up the
// parents stops below the root.
const engine::ObjectHandle* handleOf(StageObject* s) {
  if (auto* c = dynamic_cast<ClipObject*>(s)) return c->isRoot() ? nullptr : &c->handle();
  return nullptr;
}

std::string lower(std::string s) {
  // The unsigned char cast keeps tolower defined for bytes above 127; only ASCII letters change.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Keys that type nothing as buttons' key-press conditions and keyPress clip events number
// them (the typed character stands for the others); 0 for none.
int specialButtonKey(int code) {
  static const std::pair<int, int> special[] = {{37, 1},  {39, 2},  {36, 3},  {35, 4},  {45, 5},
                                                {46, 6},  {8, 8},   {13, 13}, {38, 14}, {40, 15},
                                                {33, 16}, {34, 17}, {9, 18},  {27, 19}};
  // A linear scan over the pairs: a listed code gives its number (13 gives 13), and any other code
  // gives 0, which keyDown's keyPress turns down at once so the typed character arrives through
  // textInput instead.
  for (const auto& [key, number] : special)
    if (key == code) return number;
  return 0;
}

// Tab's view of the stage: what can take focus, in display order, with the tabIndex a script gave.
struct TabStop {
  StageObject* object;
  // Empty when no tabIndex was set; NaN for -1, which still counts as "set" in tabOrder but is
  // then dropped.
  std::optional<double> index;
};

// Separates "not set" (nullopt) from false, so callers choose a per-kind default with value_or.
std::optional<bool> boolMember(Vm& vm, const Value& self, const char* name) {
  Value v = vm.getMember(self, name);
  if (v.isUndefined()) return std::nullopt;
  return vm.toBool(v);
}

void collectTabStops(PlayerScripts& scripts, engine::DisplayList& list, std::vector<TabStop>& out, int depth) {
  // Depth guard against runaway nesting; an invisible object is skipped along with all of its
  // children.
  if (depth > engine::kMaxNesting * 2) return;
  Vm& vm = scripts.vm();
  for (auto& [d, object] : list.objects()) {
    if (!object.placement.visible) continue;
    StageObject* s = scripts.objectFor(object);
    if (!s) continue;
    Value self(vm.scriptObject(s));
    std::optional<bool> enabled = boolMember(vm, self, "tabEnabled");
    bool stop = false;
    if (auto* f = dynamic_cast<TextFieldObject*>(s)) {
      auto* st = f->state();
      // By default a text field is a tab stop only when it is an input field, a button always is,
      // and a sprite is one only when it acts as a button; tabEnabled overrides each default.
      stop = enabled.value_or(st && st->settings.input);
    } else if (object.button) {
      stop = enabled.value_or(true);
    } else if (object.sprite) {
      stop = enabled.value_or(scripts.actsAsButton(object));
    }
    if (stop) {
      Value index = vm.getMember(self, "tabIndex");
      // Indices compare as signed whole numbers; -1 (the largest a text field keeps) takes no part.
      std::optional<double> n;
      if (!index.isUndefined()) n = static_cast<double>(toInt32(vm.toNumber(index)));
      // This keeps the object in the "custom order" decision, so a lone tabIndex of -1 still
      // switches tabOrder to custom mode, and then removes the object.
      if (n == -1.0) n = std::numeric_limits<double>::quiet_NaN();
      out.push_back({s, n});
    }
    // A sprite's children are collected after the sprite itself, even when the sprite is a stop,
    // unless tabChildren is false.
    if (object.sprite && boolMember(vm, self, "tabChildren").value_or(true))
      collectTabStops(scripts, object.sprite->displayList(), out, depth + 1);
  }
}

}  // namespace

// Calls `message` with `args` on each entry of the broadcaster's _listeners array. A missing list,
// or a value that is not an array, does nothing. Entries without that function are skipped.
void broadcastTo(Vm& vm, const Value& broadcaster, std::string_view message, std::span<const Value> args) {
  Object* list = vm.getMember(broadcaster, "_listeners").object();
  if (!list || list->kind() != ObjectKind::Array) return;
  std::vector<Value> copy = list->elementValues();  // listeners may add or remove others
  for (const Value& listener : copy) {
    // A clip that left the stage hears nothing.
    if (Object* o = listener.object(); o && o->kind() == ObjectKind::Stage && (!o->stage || o->stage->removed())) continue;
    Value fn = vm.getMember(listener, message);
    if (Object* f = fn.object(); f && f->isFunction()) vm.call(fn, listener, args);
    // Once the machine aborts, for example on a script limit, the remaining listeners are not
    // called.
    if (vm.aborted()) return;
  }
}

// Built as a shared object that PlayerScripts holds; the functions installed here point back at
// it.
std::shared_ptr<ScriptInput> ScriptInput::install(PlayerScripts& scripts) {
  auto input = std::make_shared<ScriptInput>(scripts);
  input->install();
  return input;
}

void ScriptInput::install() {
  Vm& vm = scripts_.vm();
  Object* g = vm.global();
  ScriptInput* self = this;  // the machine's functions die with the scripts that own this

  // ---- Key ----
  Object* key = vm.newObject();
  g->setOwn("Key", key, prop::kDontEnum);
  initializeBroadcaster(vm, key);
  const std::pair<const char*, int> codes[] = {
      {"ALT", 18},   {"BACKSPACE", 8}, {"CAPSLOCK", 20}, {"CONTROL", 17}, {"DELETEKEY", 46}, {"DOWN", 40},
      {"END", 35},   {"ENTER", 13},    {"ESCAPE", 27},   {"HOME", 36},    {"INSERT", 45},    {"LEFT", 37},
      {"PGDN", 34},  {"PGUP", 33},     {"RIGHT", 39},    {"SHIFT", 16},   {"SPACE", 32},     {"TAB", 9},
      {"UP", 38},
  };
  // The code constants are hidden, undeletable and read-only, so a script cannot reassign
  // Key.LEFT.
  for (const auto& [name, code] : codes) key->setOwn(name, code, prop::kDontEnum | prop::kDontDelete | prop::kReadOnly);
  // Non-finite input becomes -1, so Key.isDown(undefined) is false. clampToInt keeps huge values
  // in int range, and the 0..255 checks then reject them.
  auto codeArg = [](Vm& vm, const CallArgs& a) -> int {
    double n = vm.toNumber(a[0]);
    return std::isfinite(n) ? clampToInt(n) : -1;
  };
  vm.defineMethod(key, "isDown", [self, codeArg](Vm& vm, const CallArgs& a) -> Value {
    int c = codeArg(vm, a);
    return c >= 0 && c < 256 && self->down_[static_cast<std::size_t>(c)];
  });
  vm.defineMethod(key, "isToggled", [self, codeArg](Vm& vm, const CallArgs& a) -> Value {
    int c = codeArg(vm, a);
    return c >= 0 && c < 256 && self->toggled_[static_cast<std::size_t>(c)];
  });
  // Both values come from the latest keyDown or keyUp, so after a release they report the released
  // key.
  vm.defineMethod(key, "getCode", [self](Vm&, const CallArgs&) -> Value { return self->lastCode_; });
  vm.defineMethod(key, "getAscii", [self](Vm&, const CallArgs&) -> Value { return self->lastAscii_; });
  vm.defineMethod(key, "isAccessible", [](Vm&, const CallArgs&) -> Value { return false; });

  // ---- Mouse ----
  Object* mouse = vm.newObject();
  g->setOwn("Mouse", mouse, prop::kDontEnum);
  initializeBroadcaster(vm, mouse);
  // Only the flag changes here. The return is 1 when the pointer was visible before the call and 0
  // when it was already hidden; show answers the same way.
  vm.defineMethod(mouse, "hide", [self](Vm&, const CallArgs&) -> Value {
    bool was = self->mouseVisible_;
    self->mouseVisible_ = false;
    return was ? 1 : 0;
  });
  vm.defineMethod(mouse, "show", [self](Vm&, const CallArgs&) -> Value {
    bool was = self->mouseVisible_;
    self->mouseVisible_ = true;
    return was ? 1 : 0;
  });

  // ---- Selection ----
  Object* selection = vm.newObject();
  g->setOwn("Selection", selection, prop::kDontEnum);
  initializeBroadcaster(vm, selection);
  vm.defineMethod(selection, "getFocus", [self](Vm& vm, const CallArgs&) -> Value {
    StageObject* f = self->focus();
    // A target path string, or null when nothing holds the focus or the focused object is gone.
    return f ? Value(vm.targetPath(f)) : Value::null();
  });
  vm.defineMethod(selection, "setFocus", [self](Vm& vm, const CallArgs& a) -> Value {
    StageObject* target = nullptr;
    // Path example: "/clip/field" splits into "", "clip" and "field"; the empty part is skipped,
    // giving root.clip.field. The walk stops as soon as a step yields a non-object.
    if (a[0].isString()) {
      // A target path from the root: "_level0.field", "/clip/field", "field".
      Value at(vm.scriptObject(vm.host() ? vm.host()->root() : nullptr));
      std::string path = a[0].string();
      std::size_t i = 0;
      while (i < path.size() && at.isObject()) {
        std::size_t end = path.find_first_of("./", i);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(i, end - i);
        // Skips the separator; the last part ends at size(), which ends the loop.
        i = end + 1;
        if (part.empty() || namesEqual(part, "_level0", false) || namesEqual(part, "_root", false)) continue;
        at = vm.getMember(at, part);
      }
      target = stageOf(at);
    } else {
      target = stageOf(a[0]);
    }
    // A non-null argument that names nothing fails with false; null or undefined falls through and
    // clears the focus.
    if (!a[0].isNullish() && !target) return false;
    // A movie clip takes the focus when it asks for it or acts as a button.
    if (auto* clip = dynamic_cast<ClipObject*>(target)) {
      engine::DisplayObject* o = clip->object();
      // Only sprite clips are checked: they need a true focusEnabled or button-like behaviour,
      // while buttons and text fields pass.
      if (o && o->sprite && !vm.toBool(vm.getMember(Value(vm.scriptObject(target)), "focusEnabled")) &&
          !self->scripts_.actsAsButton(*o))
        return false;
    }
    self->setFocus(target);
    // Marks the focus as keyboard-driven, so keyTarget delivers onKeyDown/onKeyUp to it until the
    // pointer next moves.
    self->keyboardFocus_ = true;
    return true;
  });
  // 0 gives the lower end and 1 the higher end. 2 gives selectionEnd as stored, which is below the
  // begin index when a drag ran leftwards. All of them give -1 without a focused field or after
  // the field lost focus.
  auto index = [self](int which) {
    return [self, which](Vm&, const CallArgs&) -> Value {
      TextFieldObject* f = self->focusedField();
      engine::EditTextState* s = f ? f->state() : nullptr;
      if (!s || s->selectionBegin < 0) return -1;
      int b = std::min(s->selectionBegin, s->selectionEnd), e = std::max(s->selectionBegin, s->selectionEnd);
      return which == 0 ? b : which == 1 ? e : s->selectionEnd;
    };
  };
  vm.defineMethod(selection, "getBeginIndex", index(0));
  vm.defineMethod(selection, "getEndIndex", index(1));
  vm.defineMethod(selection, "getCaretIndex", index(2));
  vm.defineMethod(selection, "setSelection", [self](Vm& vm, const CallArgs& a) -> Value {
    TextFieldObject* f = self->focusedField();
    engine::EditTextState* s = f ? f->state() : nullptr;
    if (!s || a.size() == 0) return Value();
    // Both ends are clamped to 0..length. Example: length 10, old end 2, setSelection(4) gives e =
    // clamp(2, 4, 10) = 4, so the caret sits at 4.
    int b = std::clamp(clampToInt(vm.toNumber(a[0])), 0, s->length());
    // Without an end the selection keeps its own.
    int e = a.size() >= 2 ? std::clamp(clampToInt(vm.toNumber(a[1])), 0, s->length())
                          : std::clamp(s->selectionEnd, b, s->length());
    // The caret goes to the second index, the selection spans both.
    s->selectionBegin = b;
    s->selectionEnd = e;
    return Value();
  });

  // ---- Stage ----
  Object* stage = vm.newObject();
  g->setOwn("Stage", stage, prop::kDontEnum);
  initializeBroadcaster(vm, stage);
  // Every Stage property gets a native getter and setter; those paired with `none` ignore
  // assignments.
  auto accessor = [&](const char* name, NativeFunction get, NativeFunction set) {
    stage->defineAccessor(name, vm.newFunction(std::move(get)), vm.newFunction(std::move(set)));
  };
  auto none = [](Vm&, const CallArgs&) -> Value { return Value(); };
  // Null before a player is attached, so width and height then read 0.
  auto header = [self]() -> const swf::SwfHeader* {
    return self->scripts_.player() ? &self->scripts_.player()->movie().header() : nullptr;
  };
  accessor("width", [header](Vm&, const CallArgs&) -> Value {
    auto* h = header();
    // The movie's declared stage size from its header, not the size of any window.
    return h ? Value(static_cast<double>(h->stageWidthPixels())) : Value(0);
  }, none);
  accessor("height", [header](Vm&, const CallArgs&) -> Value {
    auto* h = header();
    return h ? Value(static_cast<double>(h->stageHeightPixels())) : Value(0);
  }, none);
  accessor("scaleMode", [self](Vm&, const CallArgs&) -> Value { return self->scaleMode_; },
           [self](Vm& vm, const CallArgs& a) -> Value {
             std::string m = lower(vm.toString(a[0]));
             // Case-insensitive, with every unknown value falling back to "showAll"; "NOSCALE"
             // stores "noScale".
             if (m == "exactfit") self->scaleMode_ = "exactFit";
             else if (m == "noborder") self->scaleMode_ = "noBorder";
             else if (m == "noscale") self->scaleMode_ = "noScale";
             else self->scaleMode_ = "showAll";
             return Value();
           });
  accessor("align", [self](Vm&, const CallArgs&) -> Value { return self->align_; },
           [self](Vm& vm, const CallArgs& a) -> Value {
             // The letters the player knows, in its order.
             std::string v = lower(vm.toString(a[0])), out;
             // Example: "bR" lowers to "br", and scanning l,t,r,b yields "RB". Repeated or unknown
             // letters vanish, so "xyz" stores "".
             for (char c : std::string("ltrb"))
               if (v.find(c) != std::string::npos) out.push_back(static_cast<char>(std::toupper(c)));
             self->align_ = out;
             return Value();
           });
  accessor("showMenu", [self](Vm&, const CallArgs&) -> Value { return self->showMenu_; },
           [self](Vm& vm, const CallArgs& a) -> Value {
             self->showMenu_ = vm.toBool(a[0]);
             return Value();
           });
  accessor("displayState", [self](Vm&, const CallArgs&) -> Value { return self->displayState_; },
           [self](Vm& vm, const CallArgs& a) -> Value {
             std::string m = lower(vm.toString(a[0]));
             // Values other than fullscreen and normal keep the current state. Only a real change
             // notifies Stage listeners, through onFullScreen with true or false.
             std::string next = m == "fullscreen" ? "fullScreen" : m == "normal" ? "normal" : self->displayState_;
             if (next == self->displayState_) return Value();
             self->displayState_ = next;
             Value args[] = {Value(next == "fullScreen")};
             // Broadcast directly, without running the action queue afterwards as broadcast()
             // does.
             broadcastTo(vm, vm.getMember(Value(vm.global()), "Stage"), "onFullScreen", args);
             return Value();
           });

  // ---- System ----
  Object* system = vm.newObject();
  g->setOwn("System", system, prop::kDontEnum);
  system->setOwn("useCodepage", false);
  system->setOwn("exactSettings", true);
  Object* capabilities = vm.newObject();
  system->setOwn("capabilities", capabilities);
  // Fixed values that are reported as they stand, not measured from the machine.
  const std::pair<const char*, Value> caps[] = {
      {"avHardwareDisable", false},      {"hasAccessibility", true},   {"hasAudio", true},
      {"hasAudioEncoder", true},         {"hasEmbeddedVideo", true},   {"hasIME", false},
      {"hasMP3", true},                  {"hasPrinting", true},        {"hasScreenBroadcast", false},
      {"hasScreenPlayback", false},      {"hasStreamingAudio", true},  {"hasStreamingVideo", true},
      {"hasVideoEncoder", true},         {"isDebugger", false},        {"language", "en"},
      {"localFileReadDisable", false},   {"manufacturer", "Adobe Linux"}, {"os", "Linux"},
      {"pixelAspectRatio", 1},           {"playerType", "StandAlone"}, {"screenColor", "color"},
      {"screenDPI", 72},                 {"screenResolutionX", 1536},  {"screenResolutionY", 864},
      {"version", "LNX 32,0,0,0"},
  };
  for (const auto& [name, value] : caps) capabilities->setOwn(name, value);
  capabilities->setOwn("serverString",
                       "A=t&SA=t&SV=t&EV=t&MP3=t&AE=t&VE=t&ACC=t&PR=t&SP=f&SB=f&DEB=f&V=LNX%2032%2C0%2C0%2C0&M=Adobe%20Linux"
                       "&R=1536x864&DP=72&COL=color&AR=1.0&OS=Linux&L=en&PT=StandAlone&AVD=f&LFD=f&WD=f");
  Object* security = vm.newObject();
  system->setOwn("security", security);
  // These accept any arguments and do nothing.
  for (const char* name : {"allowDomain", "allowInsecureDomain", "loadPolicyFile"}) vm.defineMethod(security, name, none);
  vm.defineMethod(system, "setClipboard", [self](Vm& vm, const CallArgs& a) -> Value {
    // The stored string is what the "Paste" text command types.
    self->clipboard_ = vm.toString(a[0]);
    return Value();
  });
  vm.defineMethod(system, "showSettings", none);
  Object* ime = vm.newObject();
  system->setOwn("IME", ime);
  initializeBroadcaster(vm, ime);
  vm.defineMethod(ime, "getEnabled", [](Vm&, const CallArgs&) -> Value { return false; });
  vm.defineMethod(ime, "setEnabled", [](Vm&, const CallArgs&) -> Value { return false; });
}

// The global is looked up by name on every call, so a script that replaces it changes who hears.
// Actions the listeners queued run before this returns.
void ScriptInput::broadcast(const char* object, const char* message, std::span<const Value> args) {
  Vm& vm = scripts_.vm();
  broadcastTo(vm, vm.getMember(Value(vm.global()), object), message, args);
  scripts_.runQueue();
}

StageObject* ScriptInput::focus() {
  // The weak handle is resolved on each call; once the display object has gone the focus reads as
  // null and no kill-focus handler runs.
  engine::DisplayObject* o = engine::resolve(focus_);
  return o ? scripts_.objectFor(*o) : nullptr;
}

TextFieldObject* ScriptInput::focusedField() { return dynamic_cast<TextFieldObject*>(focus()); }

void ScriptInput::windowFocusLost() {
  // Drops any keyboard hover first, then clears the focus through setFocus so the handlers still
  // run.
  if (engine::Player* player = scripts_.player(); player && player->hoveredByKeyboard()) player->hoverByKeyboard(nullptr);
  setFocus(nullptr);
}

// Moves the focus and tells everyone in a fixed order. The old object's onKillFocus gets the new
// one, the new object's onSetFocus gets the old one, and then Selection listeners get both.
// Passing the current focus does nothing.
void ScriptInput::setFocus(StageObject* target) {
  StageObject* old = focus();
  if (old == target) return;
  Vm& vm = scripts_.vm();
  engine::WeakObjectHandle next;
  if (auto* f = dynamic_cast<TextFieldObject*>(target)) {
    if (!f->object()) return;
    next = f->object()->handle;
  } else if (const engine::ObjectHandle* h = handleOf(target)) {
    next = *h;
  } else if (target) {
    // Any other non-null target, such as the root or a stage object that is neither clip nor
    // field, leaves the focus unchanged and fires nothing.
    return;  // the root cannot take focus
  }
  if (auto* f = dynamic_cast<TextFieldObject*>(old))
    if (auto* s = f->state()) s->selectionBegin = s->selectionEnd = -1;
  focus_ = next;
  // Every focus change removes the highlight; tab() puts it back afterwards when appropriate.
  if (engine::Player* player = scripts_.player()) player->setFocusHighlight(nullptr);
  Value oldValue = old ? Value(vm.scriptObject(old)) : Value::null();
  Value newValue = target ? Value(vm.scriptObject(target)) : Value::null();
  auto callOn = [&](const Value& on, const char* method, const Value& arg) {
    if (!on.isObject()) return;
    Value fn = vm.getMember(on, method);
    Value args[] = {arg};
    if (Object* f = fn.object(); f && f->isFunction()) vm.call(fn, on, args);
  };
  callOn(oldValue, "onKillFocus", newValue);
  callOn(newValue, "onSetFocus", oldValue);
  Value args[] = {oldValue, newValue};
  broadcast("Selection", "onSetFocus", args);
  // The field's text is selected once the handlers have heard of the change.
  if (auto* f = dynamic_cast<TextFieldObject*>(target); f && focus() == target)
    if (auto* s = f->state()) s->selectionBegin = 0, s->selectionEnd = s->length();
}

// Keys reach only a clip or button focused by script or Tab; text fields take keys through
// textInput and textControl instead.
StageObject* ScriptInput::keyTarget() {
  StageObject* f = focus();
  if (!keyboardFocus_ || !f || dynamic_cast<TextFieldObject*>(f)) return nullptr;
  return f;
}

void ScriptInput::callMethod(StageObject* target, const char* method) {
  Vm& vm = scripts_.vm();
  Value self(vm.scriptObject(target));
  Value fn = vm.getMember(self, method);
  // Called without arguments; a missing or non-function member is ignored.
  if (Object* f = fn.object(); f && f->isFunction()) vm.call(fn, self, {});
}

bool ScriptInput::showsFocusRect(StageObject* target) {
  Vm& vm = scripts_.vm();
  // The object's own _focusrect wins; null or undefined defers to the root's value.
  Value own = target->property(StageProperty::FocusRect);
  if (own.isNull() || own.isUndefined()) own = scripts_.root()->property(StageProperty::FocusRect);
  return vm.toBool(own);
}

void ScriptInput::keyDown(int code, int ascii) {
  if (code > 0 && code < 256) {
    // Toggles only on the up-to-down transition, so auto-repeated keyDowns do not flip Caps-style
    // state. Codes outside 1..255 are still recorded as the last code.
    if (!down_[static_cast<std::size_t>(code)]) toggled_[static_cast<std::size_t>(code)] = !toggled_[static_cast<std::size_t>(code)];
    down_[static_cast<std::size_t>(code)] = true;
  }
  lastCode_ = code;
  lastAscii_ = ascii;
  // Reset per key so that textInput for this key knows whether a key-press handler took it.
  keyTaken_ = false;
  // The focused object hears the key first, then the Key listeners, then the clips' handlers.
  if (StageObject* target = keyTarget()) callMethod(target, "onKeyDown");
  broadcast("Key", "onKeyDown", {});
  scripts_.queueKeyEvent(true);
  // The clips' keyDown handlers run before the key-press conditions are checked.
  scripts_.runQueue();
  // A key-press handler takes the key from Tab, the focused button and the text field.
  // Keys that type a character reach the handlers with the character (textInput).
  keyTaken_ = keyPress(specialButtonKey(code));
  if (keyTaken_) return;
  engine::Player* player = scripts_.player();
  if (code == 9) {
    // Index 16 is SHIFT in the Key table, so Shift+Tab goes backwards.
    tab(down_[16]);
  } else if (code == 13 || code == 32) {
    StageObject* target = keyTarget();
    auto* clip = dynamic_cast<ClipObject*>(target);
    engine::DisplayObject* o = clip ? clip->object() : nullptr;
    // Enter or Space presses the keyboard-focused clip or button, but only while its focus
    // rectangle shows and it is a button or acts like one.
    if (o && player && showsFocusRect(target) && (o->button || scripts_.actsAsButton(*o))) player->pressByKeyboard(*o);
  }
}

// Runs both the clips' keyPress handlers and the buttons' key conditions; either one taking the
// key counts. Non-positive keys are never offered.
bool ScriptInput::keyPress(int buttonKey) {
  if (buttonKey <= 0) return false;
  bool taken = scripts_.queueKeyPress(buttonKey);
  scripts_.runQueue();
  engine::Player* player = scripts_.player();
  if (player && player->buttonKeyPress(buttonKey)) taken = true;
  return taken;
}

void ScriptInput::keyUp(int code, int ascii) {
  // Releases never toggle and never check key-press conditions.
  if (code > 0 && code < 256) down_[static_cast<std::size_t>(code)] = false;
  lastCode_ = code;
  lastAscii_ = ascii;
  if (StageObject* target = keyTarget()) callMethod(target, "onKeyUp");
  broadcast("Key", "onKeyUp", {});
  scripts_.queueKeyEvent(false);
  scripts_.runQueue();
}

// The coordinates are unused here. Releasing code 1 ends any drag-selection, and only code 1
// reaches the Mouse listeners.
void ScriptInput::mouseButton(int code, bool down, double, double) {
  if (code > 0 && code < 256) {
    if (down && !down_[static_cast<std::size_t>(code)]) toggled_[static_cast<std::size_t>(code)] = !toggled_[static_cast<std::size_t>(code)];
    down_[static_cast<std::size_t>(code)] = down;
  }
  if (code == 1 && !down) selectionAnchor_.reset();
  // A click puts the focus rectangle away.
  if (down)
    if (engine::Player* player = scripts_.player()) player->setFocusHighlight(nullptr);
  if (code == 1) broadcast("Mouse", down ? "onMouseDown" : "onMouseUp", {});
}

void ScriptInput::mouseWheel(int delta) {
  // The field under the pointer scrolls a line per step, the wheel turned away scrolling up.
  if (engine::Player* player = scripts_.player()) {
    const auto& stage = player->movie().header().stage;
    TextFieldObject* field = fieldAt(player->mouseX() - stage.xMin, player->mouseY() - stage.yMin, false);
    engine::EditTextState* s = field ? field->state() : nullptr;
    if (s && s->settings.mouseWheelEnabled && delta != 0) {
      const engine::TextLayout layout = engine::layoutText(*s, &player->movie());
      const int most = engine::maxScroll(layout, s->settings.bounds);
      // Example: scroll 3, most 10; delta 2 gives 1, and delta -4 gives 7. max(1, most) keeps the
      // clamp range valid when the text fits and most is below 1.
      const int wanted = std::clamp(s->scroll - delta, 1, std::max(1, most));
      if (wanted != s->scroll) {
        s->scroll = wanted;
        // Marks the stage as changed so the scrolled field is drawn again.
        player->context().changed();
      }
    }
  }
  Value args[] = {Value(delta)};
  // Listeners hear every wheel step, whether or not a field scrolled.
  broadcast("Mouse", "onMouseWheel", args);
}

void ScriptInput::fieldEdited(TextFieldObject& field) {
  textFieldEdited(field);
  Vm& vm = scripts_.vm();
  Value self(vm.scriptObject(&field));
  Value fn = vm.getMember(self, "onChanged");
  // The field's own onChanged and then its listeners receive the field itself as the argument.
  Value args[] = {self};
  if (Object* f = fn.object(); f && f->isFunction()) vm.call(fn, self, args);
  broadcastTo(vm, self, "onChanged", args);
  scripts_.runQueue();
}

void ScriptInput::textInput(char32_t cp) {
  // The character belongs to a key a handler already took in keyDown.
  if (keyTaken_) return;
  // Characters of the first 128 go to key-press handlers, which take them from the field.
  if (cp >= 0x20 && cp < 0x80 && keyPress(static_cast<int>(cp))) return;
  TextFieldObject* f = focusedField();
  engine::EditTextState* s = f ? f->state() : nullptr;
  // Only input fields accept typing; control characters and DEL are dropped.
  if (!s || !s->settings.input || cp < 0x20 || cp == 0x7F) return;
  std::u32string one(1, cp);
  std::string utf8;
  // Encodes the code point as UTF-8 (1 to 4 bytes by range) for typeText.
  for (char32_t c : one) {
    if (c < 0x80) utf8.push_back(static_cast<char>(c));
    else if (c < 0x800) utf8 += {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
    else if (c < 0x10000)
      utf8 += {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
    else
      utf8 += {static_cast<char>(0xF0 | (c >> 18)), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
               static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
  }
  int before = s->length();
  std::u16string old = s->text();
  s->typeText(utf8);
  // typeText may reject the character (restrict, maxChars), and then no change event fires.
  if (s->text() != old || s->length() != before) fieldEdited(*f);
}

void ScriptInput::textControl(std::string_view command) {
  TextFieldObject* f = focusedField();
  engine::EditTextState* s = f ? f->state() : nullptr;
  if (!s) return;
  // Normalises the selection to b <= e, with a cleared selection (-1) counting as 0.
  int b = std::max(0, std::min(s->selectionBegin, s->selectionEnd));
  int e = std::max(b, std::max(s->selectionBegin, s->selectionEnd));
  // Select-all works in read-only fields too; every other command needs an input field.
  if (command == "SelectAll") {
    s->selectionBegin = 0;
    s->selectionEnd = s->length();
    return;
  }
  if (!s->settings.input) return;
  if (command == "Backspace" || command == "Delete") {
    if (b == e) {
      // With nothing selected one character goes. Example: caret 3 with Backspace deletes 2..3 and
      // leaves the caret at 2. Backspace at 0 or Delete at the end does nothing.
      if (command == "Backspace" && b > 0) --b;
      else if (command == "Delete" && e < s->length()) ++e;
      else return;
    }
    s->replaceText(b, e, "");
    s->selectionBegin = s->selectionEnd = b;
    fieldEdited(*f);
  } else if (command == "Paste") {
    // Pasted text is typed: restrict and maxChars apply.
    std::u16string old = s->text();
    s->typeText(clipboard_);
    // The change event fires only when the text differs.
    if (s->text() != old) fieldEdited(*f);
  } else if (command == "Enter") {
    // Single-line fields ignore Enter. A multiline field always fires the change event, even if
    // typeText kept nothing.
    if (!s->settings.multiline) return;
    s->typeText("\r");
    fieldEdited(*f);
  } else if (command == "MoveLeft" || command == "MoveRight") {
    // With a selection the caret collapses to its start (left) or end (right); otherwise it moves
    // one place. Example: b=2, e=5 and MoveLeft gives 2, while b=e=2 gives 1.
    int caret = command == "MoveLeft" ? std::max(0, b - (b == e ? 1 : 0)) : std::min(s->length(), e + (b == e ? 1 : 0));
    s->selectionBegin = s->selectionEnd = caret;
  }
}

std::vector<StageObject*> ScriptInput::tabOrder() {
  std::vector<TabStop> stops;
  if (scripts_.player()) collectTabStops(scripts_, scripts_.player()->root().displayList(), stops, 0);
  // Any stop with a tabIndex, even a -1 turned NaN, switches to custom order. Example: A (none), B
  // (3), C (1), D (3) gives C, B, D, and A is left out.
  const bool custom = std::any_of(stops.begin(), stops.end(), [](const TabStop& s) { return s.index.has_value(); });
  if (custom) {
    // Only the objects with a tabIndex take part, lowest first; equal ones keep display order.
    std::erase_if(stops, [](const TabStop& s) { return !s.index || std::isnan(*s.index); });
    std::stable_sort(stops.begin(), stops.end(), [](const TabStop& a, const TabStop& b) { return *a.index < *b.index; });
  }
  std::vector<StageObject*> order;
  order.reserve(stops.size());
  for (const auto& s : stops) order.push_back(s.object);
  return order;
}

void ScriptInput::tab(bool backwards) {
  std::vector<StageObject*> order = tabOrder();
  if (order.empty()) return;
  StageObject* current = focus();
  auto it = std::find(order.begin(), order.end(), current);
  std::size_t next = 0;
  // From an unlisted focus, Tab starts at the first stop and Shift+Tab at the last. Otherwise the
  // order wraps: with 4 stops, backwards from index 0 gives (0+3)%4 = 3.
  if (it == order.end()) next = backwards ? order.size() - 1 : 0;
  else {
    std::size_t i = static_cast<std::size_t>(it - order.begin());
    next = backwards ? (i + order.size() - 1) % order.size() : (i + 1) % order.size();
  }
  if (engine::Player* player = scripts_.player()) {
    auto* clip = dynamic_cast<ClipObject*>(order[next]);
    engine::DisplayObject* o = clip ? clip->object() : nullptr;
    // Keyboard hover goes only to buttons and button-like clips, and is cleared for anything else.
    player->hoverByKeyboard(o && (o->button || scripts_.actsAsButton(*o)) ? o : nullptr);
  }
  setFocus(order[next]);
  // Tabbing into a field selects its text, even the field that had the focus.
  if (auto* f = dynamic_cast<TextFieldObject*>(order[next]); f && f == focus())
    if (auto* s = f->state()) s->selectionBegin = 0, s->selectionEnd = s->length();
  // Set after setFocus so Enter/Space and key events treat this focus as keyboard-driven.
  keyboardFocus_ = true;
  // A clip or button Tab reached shows the focus rectangle unless its _focusrect says not to.
  if (engine::Player* player = scripts_.player()) {
    // Reads focus() again because a focus handler may have moved it; the focused object must be a
    // clip for the rectangle to show.
    auto* clip = dynamic_cast<ClipObject*>(focus());
    const bool outlined = clip && showsFocusRect(clip);
    player->setFocusHighlight(outlined ? clip->object() : nullptr);
  }
}

TextFieldObject* ScriptInput::selectableFieldAt(double x, double y) { return fieldAt(x, y, true); }

// Finds the text field under a stage-relative point, walking each list from its last object down
// and descending into sprites. Invisible objects and masks are skipped. The first hit ends the
// search, and the bounds test is inclusive.
TextFieldObject* ScriptInput::fieldAt(double x, double y, bool selectableOnly) {
  engine::Player* player = scripts_.player();
  if (!player) return nullptr;
  // Topmost first, through the sprites.
  TextFieldObject* found = nullptr;
  auto walk = [&](auto& self, engine::DisplayList& list, const engine::Affine& parent, int depth) -> void {
    if (depth > engine::kMaxNesting * 2) return;
    for (auto it = list.objects().rbegin(); it != list.objects().rend() && !found; ++it) {
      engine::DisplayObject& object = it->second;
      if (!object.placement.visible || object.placement.clipDepth > 0) continue;
      engine::Affine world = parent * engine::Affine::from(object.placement.matrix);
      if (object.sprite) {
        self(self, object.sprite->displayList(), world, depth + 1);
        continue;
      }
      auto* field = dynamic_cast<TextFieldObject*>(scripts_.objectFor(object));
      engine::EditTextState* state = field ? field->state() : nullptr;
      auto inverse = world.inverted();
      // Objects that are not text fields, non-selectable fields when asked, and transforms that
      // cannot be inverted are passed over.
      if (!state || (selectableOnly && !state->settings.selectable) || !inverse) continue;
      double lx = 0, ly = 0;
      inverse->map(x, y, lx, ly);
      const auto& b = state->settings.bounds;
      if (lx >= b.xMin && lx <= b.xMax && ly >= b.yMin && ly <= b.yMax) found = field;
    }
  };
  walk(walk, player->root().displayList(), engine::Affine{}, 0);
  return found;
}

// Maps a stage point into the field's own coordinates, measured from its bounds' top-left corner.
// The field's matrix is composed with each clip parent's up to the root, whose matrix is not
// applied.
std::optional<std::pair<double, double>> ScriptInput::fieldPoint(TextFieldObject& field, double x, double y) {
  engine::EditTextState* s = field.state();
  engine::DisplayObject* o = field.object();
  if (!s || !o) return std::nullopt;
  // The field's transform on the stage, through its parents.
  engine::Affine world = engine::Affine::from(o->placement.matrix);
  for (StageObject* p = field.parent(); p; p = p->parent()) {
    const engine::ObjectHandle* h = handleOf(p);
    engine::DisplayObject* parent = h && *h ? **h : nullptr;
    if (!parent) break;
    world = engine::Affine::from(parent->placement.matrix) * world;
  }
  auto inverse = world.inverted();
  if (!inverse) return std::nullopt;
  double lx = 0, ly = 0;
  inverse->map(x, y, lx, ly);
  const auto& b = s->settings.bounds;
  // Shifted right by hscroll times 20, so a horizontally scrolled field maps the point to the text
  // under it.
  return std::make_pair(lx - b.xMin + s->hscroll * 20.0, ly - b.yMin);
}

std::optional<int> ScriptInput::caretAt(TextFieldObject& field, double x, double y) {
  engine::EditTextState* s = field.state();
  engine::Player* player = scripts_.player();
  auto point = fieldPoint(field, x, y);
  if (!s || !player || !point) return std::nullopt;
  const engine::MovieData* movie = &player->movie();
  // The caret index nearest the point in the current layout, taking the vertical scroll into
  // account.
  return engine::caretIndexAt(*s, engine::layoutText(*s, movie), movie, point->first, point->second, s->scroll);
}

void ScriptInput::pointerMoved() {
  // Any pointer movement ends keyboard focus mode, so keyTarget and Enter/Space presses stop
  // acting until a script or Tab focuses again.
  keyboardFocus_ = false;
  engine::Player* player = scripts_.player();
  TextFieldObject* field = focusedField();
  engine::EditTextState* s = field ? field->state() : nullptr;
  if (!selectionAnchor_ || !player || !s || !player->mouseIsDown()) return;
  const auto& stage = player->movie().header().stage;
  auto caret = caretAt(*field, player->mouseX() - stage.xMin, player->mouseY() - stage.yMin);
  if (!caret) return;
  // Drag-selection spans from the anchor that pointerDown set to the caret under the pointer, in
  // either direction.
  s->selectionBegin = std::min(*selectionAnchor_, *caret);
  s->selectionEnd = std::max(*selectionAnchor_, *caret);
  player->context().changed();
}

// Handles a click on linked text in any field, selectable or not; true means the link consumed the
// click.
bool ScriptInput::followLink(double x, double y) {
  engine::Player* player = scripts_.player();
  TextFieldObject* field = fieldAt(x, y, false);
  engine::EditTextState* s = field ? field->state() : nullptr;
  auto point = field ? fieldPoint(*field, x, y) : std::nullopt;
  if (!s || !player || !point) return false;
  const engine::MovieData* movie = &player->movie();
  const int at = engine::characterAt(*s, engine::layoutText(*s, movie), movie, point->first, point->second, s->scroll);
  if (at < 0) return false;
  const engine::CharFormat& format = s->formatAt(at);
  if (!format.url || format.url->empty()) return false;
  const std::string& url = *format.url;
  Vm& vm = scripts_.vm();
  // The prefix is compared case-insensitively. Example: "asfunction:go,7" calls the parent's go
  // with the string "7". Without a comma no argument is passed. A missing function still consumes
  // the click.
  if (lower(url.substr(0, 11)) == "asfunction:") {
    // "asfunction:name,argument": the function the field's parent holds, with the text after the comma.
    const std::string rest = url.substr(11);
    const std::size_t comma = rest.find(',');
    const std::string name = rest.substr(0, comma);
    StageObject* parent = field->parent();
    Value holder = parent ? Value(vm.scriptObject(parent)) : Value();
    Value fn = vm.getMember(holder, name);
    if (Object* f = fn.object(); f && f->isFunction()) {
      std::vector<Value> args;
      if (comma != std::string::npos) args.emplace_back(rest.substr(comma + 1));
      vm.call(fn, holder, args);
    }
  } else {
    // Other links open through the host with the format's target window, or "" when it has none.
    scripts_.openUrl(url, format.target.value_or(""));
  }
  return true;
}

// The display object passed in is ignored; hit-testing uses the player's current pointer position.
void ScriptInput::pointerDown(engine::DisplayObject*) {
  engine::Player* player = scripts_.player();
  if (!player) return;
  const auto& stage = player->movie().header().stage;
  const double x = player->mouseX() - stage.xMin, y = player->mouseY() - stage.yMin;
  if (followLink(x, y)) {
    scripts_.runQueue();
    return;
  }
  TextFieldObject* field = selectableFieldAt(x, y);
  // Cleared first so a click that places no caret cannot drag-select from an old anchor.
  selectionAnchor_.reset();
  if (field) {
    if (field != focus()) setFocus(field);
    // A click puts the caret at the character edge nearest to it; dragging selects from there.
    engine::EditTextState* s = field->state();
    if (field == focus() && s)
      if (auto caret = caretAt(*field, x, y)) {
        s->selectionBegin = s->selectionEnd = *caret;
        selectionAnchor_ = caret;
      }
  } else if (focus()) {
    setFocus(nullptr);
  }
  scripts_.runQueue();
}

}  // namespace plavex::script
