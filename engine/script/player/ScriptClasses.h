#pragma once
// Small helpers for installing built-in classes and the installers of the classes a
// stand-alone player has without a stage behind them.

#include <string_view>

#include "engine/script/Vm.h"

namespace plavex::script {

class PlayerScripts;

// Defines `name` on `on` as a class: a constructor function (running `init` on the new
// object, when given) with a fresh prototype. Returns the prototype.
Object* defineClass(Vm& vm, Object* on, std::string_view name, NativeFunction init = {},
                    std::uint16_t flags = prop::kDontEnum);
// The constructor `defineClass` made for `proto`.
inline Object* constructorOf(Vm& vm, Object* proto) { return vm.getMember(Value(proto), "constructor").object(); }

// A native method that needs another object (its class, a prototype) keeps it on itself,
// where the collector sees it, rather than in its closure; `keptBy` reads it back.
Object* nativeKeeping(Vm& vm, Object* kept, NativeFunction fn);
Object* keptBy(const CallArgs& a);

// The package object `name` inside `parent`, made when missing.
Object* packageOf(Vm& vm, Object* parent, const char* name);

// Accessibility, Camera, Microphone, PrintJob, XMLSocket, System.security.sandboxType.
void installSystemClasses(PlayerScripts& scripts);
// ContextMenu and ContextMenuItem.
void installContextMenu(Vm& vm);
// LocalConnection.
void installLocalConnection(PlayerScripts& scripts);
// TextSnapshot and MovieClip.getTextSnapshot.
void installTextSnapshot(PlayerScripts& scripts);
// flash.net.FileReference and FileReferenceList.
void installFileReference(PlayerScripts& scripts);
// TextField.StyleSheet (SWF 7 and later).
void installStyleSheet(PlayerScripts& scripts);
// The `flash` packages of SWF 8 and the classes they hold; runs last, so it lists the
// classes the other installers made and stands in for the ones no installer made.
void installGlobalPackages(PlayerScripts& scripts);

}  // namespace plavex::script
