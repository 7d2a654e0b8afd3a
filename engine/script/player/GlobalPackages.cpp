// The `flash` packages SWF 8 movies see, and stand-ins for the classes of the global set
// that this player has no behaviour for yet: they exist with their names and prototypes
// so that movies testing for them find what the reference player has.
#include "engine/script/player/PlayerScripts.h"
#include "engine/script/player/ScriptClasses.h"

namespace plavex::script {

namespace {

// Moves or copies the class `name` into `package`; makes a stand-in when there is none.
void placeClass(Vm& vm, Object* package, const char* name, Object* from) {
  if (package->findOwn(name)) return;
  if (from) {
    if (Property* p = from->findOwn(name); p && p->value.isObject()) {
      package->setOwn(name, p->value, prop::kDontEnum);
      return;
    }
  }
  defineClass(vm, package, name);
}

}  // namespace

Object* packageOf(Vm& vm, Object* parent, const char* name) {
  if (Property* p = parent->findOwn(name); p && p->value.isObject()) return p->value.object();
  Object* package = vm.newObject();
  parent->setOwn(name, package, prop::kDontEnum);
  return package;
}

void installGlobalPackages(PlayerScripts& scripts) {
  Vm& vm = scripts.vm();
  Object* g = vm.global();
  for (const char* name : {"Color", "TextSnapshot"})
    if (!g->findOwn(name)) defineClass(vm, g, name);

  Object* flash = packageOf(vm, g, "flash");
  g->setFlags("flash", prop::kDontEnum | prop::kVersion8, 0);
  Object* display = packageOf(vm, flash, "display");
  placeClass(vm, display, "BitmapData", nullptr);
  Object* external = packageOf(vm, flash, "external");
  placeClass(vm, external, "ExternalInterface", nullptr);
  Object* filters = packageOf(vm, flash, "filters");
  for (const char* name : {"BitmapFilter", "BevelFilter", "BlurFilter", "ColorMatrixFilter", "ConvolutionFilter",
                           "DisplacementMapFilter", "DropShadowFilter", "GlowFilter", "GradientBevelFilter",
                           "GradientGlowFilter"})
    placeClass(vm, filters, name, nullptr);
  Object* geom = packageOf(vm, flash, "geom");
  placeClass(vm, geom, "Transform", nullptr);
  Object* net = packageOf(vm, flash, "net");
  placeClass(vm, net, "FileReference", nullptr);
  placeClass(vm, net, "FileReferenceList", nullptr);
  Object* text = packageOf(vm, flash, "text");
  placeClass(vm, text, "TextRenderer", nullptr);
}

}  // namespace plavex::script
