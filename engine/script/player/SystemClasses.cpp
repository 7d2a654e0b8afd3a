// The device and service classes of a stand-alone player that has no camera, microphone,
// printer dialog or socket server behind them: they exist with their methods and answer
// as the reference player does when nothing is attached.
#include "engine/script/player/PlayerScripts.h"
#include "engine/script/player/ScriptClasses.h"

namespace plavex::script {

namespace {

Value nothing(Vm&, const CallArgs&) { return Value(); }
Value no(Vm&, const CallArgs&) { return false; }

void installAccessibility(Vm& vm) {
  Object* accessibility = vm.newObject();
  vm.global()->setOwn("Accessibility", accessibility, prop::kDontEnum);
  vm.defineMethod(accessibility, "isActive", no);
  vm.defineMethod(accessibility, "sendEvent", nothing);
  vm.defineMethod(accessibility, "updateProperties", nothing);
}

// Camera and Microphone: no devices, so get() finds none and the name lists are empty.
void installDevices(Vm& vm) {
  for (const char* name : {"Camera", "Microphone"}) {
    Object* proto = defineClass(vm, vm.global(), name);
    Object* ctor = constructorOf(vm, proto);
    vm.defineMethod(ctor, "get", [](Vm&, const CallArgs&) -> Value { return Value::null(); });
    ctor->defineAccessor("names", vm.newFunction([](Vm& vm, const CallArgs&) -> Value { return vm.newArray(); }),
                         nullptr);
    ctor->setFlags("names", prop::kDontEnum, 0);
  }
}

// PrintJob: the page sizes read 0 until a print dialog was accepted, which never happens
// here; the methods are hidden from SWF 6 movies and the prototype inherits nothing there.
void installPrintJob(Vm& vm) {
  Object* proto = defineClass(vm, vm.global(), "PrintJob");
  if (vm.version() < 7) proto->setProto(nullptr);
  const std::uint16_t methodFlags = prop::kDontEnum | prop::kDontDelete | prop::kVersion7;
  proto->setOwn("start", vm.newFunction(no), methodFlags);
  proto->setOwn("addPage", vm.newFunction(no), methodFlags);
  proto->setOwn("send", vm.newFunction(nothing), methodFlags);
  Object* zero = vm.newFunction([](Vm&, const CallArgs&) -> Value { return 0; });
  Object* ignore = vm.newFunction(nothing);
  for (const char* name : {"paperHeight", "paperWidth", "pageHeight", "pageWidth", "orientation"})
    proto->defineAccessor(name, zero, ignore);
}

// XMLSocket: this player reaches no socket server, so connect() fails at once.
void installXmlSocket(Vm& vm) {
  Object* proto = defineClass(vm, vm.global(), "XMLSocket");
  vm.defineMethod(proto, "connect", no);
  vm.defineMethod(proto, "send", nothing);
  vm.defineMethod(proto, "close", nothing);
  vm.defineMethod(proto, "onData", [](Vm& vm, const CallArgs& a) -> Value {
    // The default hands the text on as an XML document.
    Value xmlClass = vm.getMember(Value(vm.global()), "XML");
    Value args[] = {a[0]};
    Value doc = vm.construct(xmlClass, args);
    Value onXml = vm.getMember(a.thisValue, "onXML");
    Value xmlArgs[] = {doc};
    if (Object* f = onXml.object(); f && f->isFunction()) vm.callValue(onXml, a.thisValue, xmlArgs);
    return Value();
  });
}

std::string sandboxTypeOf(const std::string& movieUrl) {
  auto startsWith = [&](std::string_view prefix) { return movieUrl.rfind(prefix, 0) == 0; };
  if (startsWith("http:") || startsWith("https:")) return "remote";
  return "localWithFile";
}

}  // namespace

Object* defineClass(Vm& vm, Object* on, std::string_view name, NativeFunction init, std::uint16_t flags) {
  Object* proto = vm.newObject();
  NativeFunction body = init ? std::move(init) : NativeFunction(nothing);
  Object* ctor = vm.newFunction(std::move(body), proto);
  on->setOwn(name, ctor, flags);
  return proto;
}

Object* nativeKeeping(Vm& vm, Object* kept, NativeFunction fn) {
  Object* f = vm.newFunction(std::move(fn));
  f->setOwn("__kept", Value(kept), prop::kDontEnum | prop::kDontDelete | prop::kReadOnly);
  return f;
}

Object* keptBy(const CallArgs& a) {
  const Property* p = a.callee ? a.callee->findOwn("__kept") : nullptr;
  return p ? p->value.object() : nullptr;
}

void installSystemClasses(PlayerScripts& scripts) {
  Vm& vm = scripts.vm();
  installAccessibility(vm);
  installDevices(vm);
  installPrintJob(vm);
  installXmlSocket(vm);
  if (Object* security = vm.getMember(vm.getMember(Value(vm.global()), "System"), "security").object()) {
    PlayerScripts* owner = &scripts;
    security->defineAccessor(
        "sandboxType",
        vm.newFunction([owner](Vm&, const CallArgs&) -> Value { return sandboxTypeOf(owner->movieUrl()); }), nullptr);
  }
}

}  // namespace plavex::script
