// flash.net.FileReference and FileReferenceList: files the user picks for upload or
// download. This player shows no file dialog to scripts, so browse() opens nothing and
// answers false; the objects still broadcast to their listeners as the reference's do.
#include "engine/script/Builtins.h"
#include "engine/script/player/PlayerScripts.h"
#include "engine/script/player/ScriptClasses.h"

namespace plavex::script {

namespace {

Value no(Vm&, const CallArgs&) { return false; }
Value nothing(Vm&, const CallArgs&) { return Value(); }

}  // namespace

void installFileReference(PlayerScripts& scripts) {
  Vm& vm = scripts.vm();
  Object* flash = vm.global()->findOwn("flash") ? vm.global()->findOwn("flash")->value.object() : nullptr;
  if (!flash) return;
  Object* net = packageOf(vm, flash, "net");

  Object* fileProto = defineClass(vm, net, "FileReference", [](Vm& vm, const CallArgs& a) -> Value {
    if (Object* self = a.thisValue.object()) initializeBroadcaster(vm, self);
    return Value();
  });
  // What the picked file would tell; nothing is picked here.
  Object* none = vm.newFunction(nothing);
  for (const char* name : {"type", "size", "name", "modificationDate", "creator", "creationDate"})
    fileProto->defineAccessor(name, none, nullptr);
  for (const char* name : {"browse", "download", "upload"}) vm.defineMethod(fileProto, name, no);
  vm.defineMethod(fileProto, "cancel", nothing);

  Object* listProto = defineClass(vm, net, "FileReferenceList", [](Vm& vm, const CallArgs& a) -> Value {
    if (Object* self = a.thisValue.object()) initializeBroadcaster(vm, self);
    return Value();
  });
  vm.defineMethod(listProto, "browse", no);
}

}  // namespace plavex::script
