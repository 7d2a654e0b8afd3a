// Scope chains: where assignments and declarations land, what `this` a call gets, and the
// stack the action blocks of a frame share.
#include <gtest/gtest.h>

#include "ScriptTestSupport.h"

using namespace plavex::script;
using namespace plavex::script::testing;

namespace {

using Lines = std::vector<std::string>;

TEST(Scopes, UndeclaredAssignmentInAFunctionLandsOnTheTimeline) {
  // function f() { x = "timeline"; var y = "local"; } f(); trace(x); trace(y);
  Asm body;
  body.push({"x", "timeline"}).setVar();
  body.push({"y", "local"}).op(0x3C);
  Asm code;
  code.defineFunction("f", {}, body).push({0, "f"}).callFunction().pop();
  code.traceVar("x").traceVar("y");
  EXPECT_EQ(runActions(7, code).lines, (Lines{"timeline", "undefined"}));
}

TEST(Scopes, VarInsideWithDefinesOnTheObjectOnlyWhenItOwnsTheName) {
  // m = {b: 20}; m.__proto__ = {d: 20}; with (m) { var b = 10; var c = 10; var d = 10; }
  Asm code;
  code.push({"m", "b", 20, 1}).op(0x43).op(0x3C);
  code.push({"m"}).getVar().push({"__proto__", "d", 20, 1}).op(0x43).setMember();
  Asm inside;
  inside.push({"b", 10}).op(0x3C).push({"c", 10}).op(0x3C).push({"d", 10}).op(0x3C);
  inside.traceVar("d");  // the inherited one is nearer than the timeline's
  code.push({"m"}).getVar().with(inside);
  code.push({"m"}).getVar().push({"b"}).getMember().trace();
  code.push({"m"}).getVar().push({"c"}).getMember().trace();
  code.traceVar("c").traceVar("d");
  EXPECT_EQ(runActions(7, code).lines, (Lines{"20", "10", "undefined", "10", "10"}));
}

TEST(Scopes, DeclarationWithoutValueKeepsInheritedProperties) {
  // Object.prototype.inherited = "kept"; var inherited; var fresh;
  Asm code;
  code.push({"Object"}).getVar().push({"prototype"}).getMember().push({"inherited", "kept"}).setMember();
  code.push({"inherited"}).op(0x41).push({"fresh"}).op(0x41);
  code.traceVar("inherited");
  code.push({"inherited", 1, "this"}).getVar().push({"hasOwnProperty"}).callMethod().trace();
  code.push({"fresh", 1, "this"}).getVar().push({"hasOwnProperty"}).callMethod().trace();
  EXPECT_EQ(runActions(7, code).lines, (Lines{"kept", "false", "true"}));
}

TEST(Scopes, PathDeclarationsOutsideFunctionsOnlyAddressTimelines) {
  // Outside a function "o.v" declares on o; inside one the name is a local as written.
  Asm body;
  body.push({"o.inside", "local"}).op(0x3C);
  body.push({"o.inside"}).getVar().trace();
  Asm code;
  code.push({"o", 0}).op(0x43).op(0x3C);
  code.push({"o.outside", "on o"}).op(0x3C);
  code.defineFunction("f", {}, body).push({0, "f"}).callFunction().pop();
  code.push({"o"}).getVar().push({"outside"}).getMember().trace();
  code.push({"o"}).getVar().push({"inside"}).getMember().trace();
  EXPECT_EQ(runActions(7, code).lines, (Lines{"undefined", "on o", "undefined"}));
}

TEST(Scopes, PreloadedOrSuppressedThisReadsByVersion) {
  // With `this` preloaded, the name finds the timeline from SWF 6 and nothing in SWF 5.
  Asm body;
  body.push({"this"}).getVar().op(0x44).trace();
  Asm code;
  code.defineFunction2("f", 2, 0x01 | 0x08 | 0x20, {}, body).push({0, "f"}).callFunction().pop();
  EXPECT_EQ(runActions(5, code).lines, (Lines{"undefined"}));
  EXPECT_EQ(runActions(6, code).lines, (Lines{"object"}));
}

TEST(Scopes, ACalledFunctionRunsOnTheObjectItWasFoundOn) {
  // function show() { trace(this.tag); }
  Asm show;
  show.push({"this"}).getVar().push({"tag"}).getMember().trace();
  Asm code;
  code.push({"tag", "timeline"}).setVar();
  code.defineFunction("show", {}, show);
  code.push({"o", "tag", "with object", "show", "show"}).getVar().push({2}).op(0x43).op(0x3C);  // o = {tag, show}
  code.push({0, "show"}).callFunction().pop();                                           // the timeline
  Asm inWith;
  inWith.push({0, "show"}).callFunction().pop();
  code.push({"o"}).getVar().with(inWith);                                                // with (o) show()
  code.push({0, "o.show"}).callFunction().pop();                                         // a path: its base
  // function outer() { var tag = "activation"; function inner() {…} inner(); }
  Asm outer;
  outer.push({"tag", "activation"}).op(0x3C);
  outer.defineFunction("inner", {}, show).push({0, "inner"}).callFunction().pop();
  code.defineFunction("outer", {}, outer).push({0, "outer"}).callFunction().pop();
  EXPECT_EQ(runActions(7, code).lines, (Lines{"timeline", "with object", "with object", "activation"}));
}

TEST(Scopes, NamedFunctionWithAPathIsDefinedWhereThePathLeads) {
  Asm body;
  body.push({"called"}).trace();
  Asm code;
  code.push({"o", 0}).op(0x43).op(0x3C);
  code.defineFunction("o.f", {}, body);
  code.push({0, "o"}).getVar().push({"f"}).callMethod().pop();
  EXPECT_EQ(runActions(7, code).lines, (Lines{"called"}));
}

TEST(Scopes, ActionBlocksShareTheStackUntilItIsCleared) {
  Lines lines;
  Vm vm(7);
  vm.setTraceSink([&](const std::string& line) { lines.push_back(line); });
  Asm leave;
  leave.push({"left behind"});
  Asm take;
  take.trace();
  auto leaveBytes = leave.bytes(), takeBytes = take.bytes();
  vm.run(leaveBytes);
  vm.run(takeBytes);
  vm.run(leaveBytes);
  vm.clearStack();
  vm.run(takeBytes);
  EXPECT_EQ(lines, (Lines{"left behind", "undefined"}));
}

}  // namespace
