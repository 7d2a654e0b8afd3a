#pragma once
// The user's keyboard, mouse and focus as scripts see them: the Key, Mouse, Selection,
// Stage and System objects, key state for isDown/isToggled, the focused object (Tab
// moves it), and typing into the focused input text field.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <string_view>

#include "engine/core/DisplayList.h"
#include "engine/script/Vm.h"

namespace plavex::script {

class PlayerScripts;
class TextFieldObject;

class ScriptInput {
 public:
  // Installs the objects into the scripts' machine; the native functions share the result.
  static std::shared_ptr<ScriptInput> install(PlayerScripts& scripts);
  explicit ScriptInput(PlayerScripts& scripts) : scripts_(scripts) {}

  // Key codes are the player's (65 for A, 13 Enter, 37-40 arrows); `ascii` the character or 0.
  void keyDown(int code, int ascii);
  void keyUp(int code, int ascii);
  // A character typed (after the key went down); goes to the focused input field.
  void textInput(char32_t codepoint);
  // The text a Paste command inserts (the system clipboard as the player sees it).
  void setClipboard(std::string utf8) { clipboard_ = std::move(utf8); }
  // An editing command: "Backspace", "Delete", "Enter", "SelectAll", "Paste", ...
  void textControl(std::string_view command);
  // Mouse buttons as key codes 1 (left), 2 (right), 4 (middle).
  void mouseButton(int code, bool down, double x, double y);
  // The mouse went down over a button or clip acting as one (or none): a selectable text
  // field under it takes the focus, anything else drops it.
  void pointerDown(engine::DisplayObject* target);
  // The pointer moved: a focused clip or button stops taking keys until Tab or a script focuses again.
  void pointerMoved();
  void mouseWheel(int delta);

  // The player's window lost the focus: what Tab reached rolls out and nothing keeps the focus.
  void windowFocusLost();

  // The focused stage object; null when nothing has focus.
  StageObject* focus();
  // Moves the focus, with onKillFocus/onSetFocus and the Selection listeners.
  void setFocus(StageObject* target);
  // A script hid a display object: it gives up the focus.
  void objectHidden(const engine::DisplayObject& object) {
    if (engine::resolve(focus_) == &object) setFocus(nullptr);
  }

 private:
  void install();
  void broadcast(const char* object, const char* message, std::span<const Value> args);
  void tab(bool backwards);
  // Objects Tab visits, in order: by tabIndex when any has one, else in display order.
  std::vector<StageObject*> tabOrder();
  TextFieldObject* focusedField();
  // The focused clip or button when it takes keys (focused by Tab or a script, the pointer still).
  StageObject* keyTarget();
  // Calls a method of a stage object's script object, if it has one.
  void callMethod(StageObject* target, const char* method);
  // Key-press handlers of clips and buttons for a key as they number keys; whether one took it.
  bool keyPress(int buttonKey);
  // Whether the focused object shows its focus rectangle (its _focusrect, else the root's).
  bool showsFocusRect(StageObject* target);
  TextFieldObject* selectableFieldAt(double x, double y);
  void fieldEdited(TextFieldObject& field);
  // The caret place where the stage point (twips) falls in the field's text.
  std::optional<int> caretAt(TextFieldObject& field, double x, double y);
  // A click on a link in a field's text: asfunction calls, other addresses open. False: no link there.
  bool followLink(double x, double y);
  // The topmost field at the stage point (twips), and that point in its text's coordinates.
  TextFieldObject* fieldAt(double x, double y, bool selectableOnly);
  std::optional<std::pair<double, double>> fieldPoint(TextFieldObject& field, double x, double y);

  PlayerScripts& scripts_;
  std::array<bool, 256> down_{};
  std::array<bool, 256> toggled_{};
  int lastCode_ = 0, lastAscii_ = 0;
  bool keyTaken_ = false;       // a key-press handler took the last key: its character is not typed
  bool keyboardFocus_ = false;  // see keyTarget()
  engine::WeakObjectHandle focus_;
  // A press in the focused field selects from its caret place to wherever the pointer goes until release.
  std::optional<int> selectionAnchor_;
  bool mouseVisible_ = true;
  std::string scaleMode_ = "showAll", align_ = "", displayState_ = "normal";
  bool showMenu_ = true;
  std::string clipboard_;
  friend struct ScriptInputInstaller;
};

// Calls `message` on every listener of a broadcaster object.
void broadcastTo(Vm& vm, const Value& broadcaster, std::string_view message, std::span<const Value> args);

}  // namespace plavex::script
