#pragma once
// Installers of the built-in classes (internal to the machine).

#include "engine/script/Vm.h"

namespace plavex::script {

void installArray(Vm& vm, Object* global);
void installString(Vm& vm, Object* global);
void installDate(Vm& vm, Object* global);
void installMovieClip(Vm& vm, Object* global);
void installXml(Vm& vm, Object* global);
void installBroadcaster(Vm& vm, Object* global);
void installGeom(Vm& vm, Object* global);
// ASnative, ASSetNative, ASSetNativeAccessor (after the classes they reach).
void installNatives(Vm& vm, Object* global);
// flash.external.ExternalInterface (after installGeom, which makes the flash package).
void installExternalInterface(Vm& vm, Object* global);
// Boolean, Number and String run through super(): a plain `this` becomes a wrapper of
// `primitive`; the call gives the primitive as when called as a function.
inline Value becomeWrapper(const CallArgs& a, ObjectKind kind, Value primitive) {
  if (Object* self = a.thisValue.object(); self && self->kind() == ObjectKind::Plain) {
    self->becomeKind(kind);
    self->primitive = primitive;
  }
  return primitive;
}
// Gives `target` the listener list and the AsBroadcaster methods (Key, Mouse, Stage …).
void initializeBroadcaster(Vm& vm, Object* target);

// Text with the five XML special characters written as entities.
std::string escapeXml(std::string_view s);

}  // namespace plavex::script
