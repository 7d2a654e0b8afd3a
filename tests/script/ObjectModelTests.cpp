// The object model as scripts see it: __proto__ as an ordinary property, prototype loops,
// comparisons of objects in SWF 5, and the argument rules of a few built-ins.
#include <gtest/gtest.h>

#include "ScriptTestSupport.h"

using namespace plavex::script;
using namespace plavex::script::testing;

namespace {

using Lines = std::vector<std::string>;

// o = {__proto__: value}; trace(o.__proto__); trace(typeof o.__proto__); trace(o.toString)
TEST(ProtoProperty, HoldsAnyValueAndOnlyAnObjectContinuesTheChain) {
  // Each value becomes o's __proto__. The expected lines are that value, its type, and the type of
  // o.toString, which stays undefined because no value here is an object.
  struct Case {
    PushItem value;
    Lines expected;
  };
  const Case cases[] = {
      {123, {"123", "number", "undefined"}},
      {"abc", {"abc", "string", "undefined"}},
      {NullV{}, {"null", "null", "undefined"}},
      {Undef{}, {"undefined", "undefined", "undefined"}},
  };
  for (const auto& c : cases) {
    Asm a;
    // Builds o as an object literal whose single pair is __proto__: value.
    a.push({"o", "__proto__", c.value, 1}).op(0x43).setVar();
    a.push({"o"}).getVar().push({"__proto__"}).getMember().trace();
    a.push({"o"}).getVar().push({"__proto__"}).getMember().op(0x44).trace();
    a.push({"o"}).getVar().push({"toString"}).getMember().op(0x44).trace();
    EXPECT_EQ(runActions(8, a).lines, c.expected) << c.expected[0];
  }
}

TEST(ProtoProperty, IsDontDeleteUntilItsFlagsAreCleared) {
  Asm a;
  a.push({"o", 0}).op(0x43).setVar();
  a.push({"o"}).getVar().push({"__proto__"}).op(0x3A).trace();  // delete fails
  a.push({"o"}).getVar().push({"__proto__"}).getMember().op(0x44).trace();
  // ASSetPropFlags(o, "__proto__", 0, 7) clears the flags, after which the delete below returns
  // true and the property is gone.
  a.push({7, 0, "__proto__", "o"}).getVar().push({4, "ASSetPropFlags"}).callFunction().pop();
  a.push({"o"}).getVar().push({"__proto__"}).op(0x3A).trace();
  a.push({"o"}).getVar().push({"__proto__"}).getMember().op(0x44).trace();
  a.push({"o"}).getVar().push({"hasOwnProperty"}).getMember().op(0x44).trace();  // the chain is gone
  EXPECT_EQ(runActions(8, a).lines, (Lines{"false", "object", "true", "undefined", "undefined"}));
}

TEST(ProtoProperty, MatchesCaseInsensitivelyBeforeSwf7) {
  for (int version : {6, 7}) {
    Asm a;
    a.push({"o", 0}).op(0x43).setVar();
    // Only SWF 6 finds __proto__ under the upper-case name. From SWF 7 names match by case, so the
    // lookup misses.
    a.push({"o"}).getVar().push({"__PROTO__"}).getMember().op(0x44).trace();
    EXPECT_EQ(runActions(version, a).lines, (Lines{version < 7 ? "object" : "undefined"})) << version;
  }
}

TEST(ProtoProperty, AStoreRunsItsWatcher) {
  Asm watcher;
  watcher.push({"watched"}).trace().push({"new"}).ret();
  Asm a;
  a.push({"o", 0}).op(0x43).setVar();
  a.push({"w"}).defineFunction("", {"name", "old", "value"}, watcher).setVar();
  // o.watch("__proto__", w), so a store into __proto__ now goes through w.
  a.push({"w"}).getVar().push({"__proto__", 2, "o"}).getVar().push({"watch"}).callMethod().pop();
  // Stores 5, but w traces "watched" and returns "new", and that return is what o.__proto__ then
  // holds.
  a.push({"o"}).getVar().push({"__proto__", 5}).setMember();
  a.push({"o"}).getVar().push({"__proto__"}).getMember().trace();
  EXPECT_EQ(runActions(8, a).lines, (Lines{"watched", "new"}));
}

TEST(ProtoProperty, ALoopInTheChainStopsTheActionList) {
  Asm a;
  a.push({"a", 0}).op(0x43).setVar();
  // Makes a its own prototype, so a lookup that misses on a walks the same object again and again.
  a.push({"a"}).getVar().push({"__proto__", "a"}).getVar().setMember();
  a.push({"a"}).getVar().push({"missing"}).getMember().trace();
  a.push({"not reached"}).trace();
  // Neither the lookup's trace nor "not reached" appears: the whole list stops, and the outcome is
  // TooDeep.
  auto r = runActions(6, a);
  EXPECT_TRUE(r.lines.empty());
  EXPECT_EQ(r.result.outcome, RunOutcome::TooDeep);
}

// trace(left < right) for objects with and without a primitive value.
TEST(Swf5Comparison, AnOperandThatStaysAnObjectGivesFalse) {
  Asm valueOf;
  valueOf.push({"valueOf"}).trace().push({1}).ret();
  // p has only the inherited valueOf, while q's valueOf is v, which traces "valueOf" and returns
  // 1. The number of traces shows which operands were converted.
  auto compare = [&](bool plainLeft, bool plainRight) {
    Asm a;
    a.push({"v"}).defineFunction("", {}, valueOf).setVar();
    a.push({"p", 0}).op(0x43).setVar();
    a.push({"q", "valueOf", "v"}).getVar().push({1}).op(0x43).setVar();
    a.push({plainLeft ? "p" : "q"}).getVar().push({plainRight ? "p" : "q"}).getVar().op(0x48).trace();
    return runActions(5, a).lines;
  };
  EXPECT_EQ(compare(true, false), (Lines{"false"}));  // the right side is never converted
  EXPECT_EQ(compare(false, true), (Lines{"valueOf", "false"}));
  // Both sides are q, so both convert to 1, and 1 < 1 is false.
  EXPECT_EQ(compare(false, false), (Lines{"valueOf", "valueOf", "false"}));
}

TEST(GlobalFunctions, AMissingArgumentIsNotANumber) {
  Asm a;
  // With no argument isNaN gives true and isFinite false. Boolean() gives undefined, while
  // Boolean(0) gives false.
  a.push({0, "isNaN"}).callFunction().trace();
  a.push({0, "isFinite"}).callFunction().trace();
  a.push({Undef{}, 1, "isNaN"}).callFunction().trace();  // undefined is 0 in SWF 6
  a.push({0, "Boolean"}).callFunction().trace();
  a.push({0, 1, "Boolean"}).callFunction().trace();
  EXPECT_EQ(runActions(6, a).lines, (Lines{"true", "false", "false", "undefined", "false"}));
}

TEST(NativeTable, EveryMathIndexAnswersAndReadsTwoArguments) {
  Asm valueOf;
  valueOf.push({"valueOf"}).trace().push({3}).ret();
  Asm a;
  a.push({"v"}).defineFunction("", {}, valueOf).setVar();
  // Pushes three objects whose valueOf is v, returning 3. They become the three arguments of the
  // call below.
  for (int i = 0; i < 3; ++i) a.push({"valueOf", "v"}).getVar().push({1}).op(0x43);
  // ASnative(200, 50) is called with all three objects, yet only two valueOf traces appear and the
  // result is NaN.
  a.push({3, 50, 200, 2, "ASnative"}).callFunction().push({Undef{}}).callMethod().trace();
  EXPECT_EQ(runActions(8, a).lines, (Lines{"valueOf", "valueOf", "NaN"}));
}

// s = text; trace(s.method(args...))
struct StringCall {
  int version;
  const char* text;
  const char* method;
  std::vector<PushItem> args;  // in call order
  const char* expected;
};

TEST(StringMethods, FollowTheArgumentRulesOfTheirVersion) {
  const StringCall cases[] = {
      {8, "aaatestFOOtestaaa", "lastIndexOf", {"test", Undef{}}, "10"},
      {8, "aaatestFOOtestaaa", "lastIndexOf", {"test", NullV{}}, "-1"},
      {8, "hello", "substring", {}, "undefined"},
      {8, "foo", "charCodeAt", {3}, "NaN"},
      {5, "foo", "charCodeAt", {3}, "0"},
      {5, "foo", "charCodeAt", {-1}, "NaN"},
      {5, "a,b,c", "split", {Undef{}}, "a|b|c"},
      {5, "a,b,c", "split", {""}, "a,b,c"},
      {8, "a,b,c", "split", {Undef{}}, "a,b,c"},
  };
  for (const auto& c : cases) {
    Asm a;
    // Pushes the arguments last-first, so the first argument ends up nearest the top, where the
    // call reads it first.
    for (auto it = c.args.rbegin(); it != c.args.rend(); ++it) a.push({*it});
    a.push({static_cast<int>(c.args.size()), c.text, c.method}).callMethod();
    // A split result is kept in register 1 and joined with "|". So "a|b|c" means three parts and
    // "a,b,c" one: SWF 5 gives three parts for an undefined separator, while SWF 8, and an empty
    // string, give one.
    if (std::string(c.method) == "split") a.storeRegister(1).pop().push({"|", 1, Reg{1}, "join"}).callMethod();
    a.trace();
    EXPECT_EQ(runActions(c.version, a).lines, (Lines{c.expected})) << c.method << " in " << c.version;
  }
}

// Primitives become objects through whatever class _global holds under their name.
TEST(PrimitiveBoxing, UsesTheClassThatGlobalHoldsNow) {
  Asm made;
  made.push({"made"}).trace();
  Asm a;
  a.push({"C"}).defineFunction("", {"v"}, made).setVar();
  a.push({"C"}).getVar().push({"prototype"}).getMember().push({"tag", "C"}).setMember();
  a.push({"abc", "tag"}).getMember().trace();  // the built-in String: no call, no tag
  a.push({"_global"}).getVar().push({"String", "C"}).getVar().setMember();
  // After _global.String is set to C, reading a member of the same string constructs a C, tracing
  // "made", and finds tag on C.prototype.
  a.push({"abc", "tag"}).getMember().trace();
  EXPECT_EQ(runActions(8, a).lines, (Lines{"undefined", "made", "C"}));
}

TEST(PrimitiveBoxing, ACastOfAPrimitiveIsNull) {
  Asm a;
  // Casting the primitive "abc" to Object gives null, not a boxed string.
  a.push({"Object"}).getVar().push({"abc"}).op(0x2B).trace();
  EXPECT_EQ(runActions(8, a).lines, (Lines{"null"}));
}

TEST(FunctionCall, WithoutAnObjectRunsOnGlobal) {
  Asm body;
  body.push({"this"}).getVar().push({"_global"}).getVar().op(0x66).trace();
  for (const char* method : {"call", "apply"}) {
    Asm a;
    a.push({"f"}).defineFunction("", {}, body).setVar();
    // f.call(null) and f.apply(null): with a null object, `this` inside f is _global, so the
    // comparison in body traces true.
    a.push({NullV{}, 1, "f"}).getVar().push({method}).callMethod().pop();
    EXPECT_EQ(runActions(8, a).lines, (Lines{"true"})) << method;
  }
}

TEST(SuperConstructor, ABuiltInClassTurnsTheInstanceIntoOneOfItsKind) {
  Asm init;
  init.push({0, "super"}).callFunction().pop();
  Asm a;
  // p = {__constructor__: Array, init: function () { super(); }, __proto__: Array.prototype}
  a.push({"p", "__constructor__", "Array"}).getVar().push({"init"}).defineFunction("", {}, init).push({2}).op(0x43).setVar();
  a.push({"p"}).getVar().push({"__proto__", "Array"}).getVar().push({"prototype"}).getMember().setMember();
  a.push({"o", 0}).op(0x43).setVar();
  a.push({"o"}).getVar().push({"__proto__", "p"}).getVar().setMember();
  // o.init() runs super(), which calls Array with o as `this`.
  a.push({0, "o"}).getVar().push({"init"}).callMethod().pop();
  a.push({"o"}).getVar().push({3, "x"}).setMember();
  // After o[3] = "x" the length is 4, a value that only an array instance gives.
  a.push({"o"}).getVar().push({"length"}).getMember().trace();
  EXPECT_EQ(runActions(8, a).lines, (Lines{"4"}));
}

TEST(InstanceOf, ReadsTheStoredPrototypeWithoutRunningAGetter) {
  Asm getter;
  getter.push({"getter"}).trace().push({"Object"}).getVar().push({"prototype"}).getMember().ret();
  Asm a;
  a.push({"g"}).defineFunction("", {}, getter).setVar();
  a.push({"cls", 0}).op(0x43).setVar();
  // cls.addProperty("prototype", g, null): prototype exists only as a getter.
  a.push({NullV{}, "g"}).getVar().push({"prototype", 3, "cls"}).getVar().push({"addProperty"}).callMethod().pop();
  a.push({"o", 0}).op(0x43).setVar();
  // instanceof reads the stored prototype of cls without calling g, so no "getter" line appears
  // and the answer is false. Object's plain prototype gives true.
  a.push({"o"}).getVar().push({"cls"}).getVar().op(0x54).trace();
  a.push({"o"}).getVar().push({"Object"}).getVar().op(0x54).trace();
  EXPECT_EQ(runActions(8, a).lines, (Lines{"false", "true"}));
}

TEST(AddProperty, AGetterReadingItsOwnPropertyAgainGetsUndefined) {
  // g = function () { return this.next == undefined ? "leaf" : "(" + this.next.k + ")"; }
  // a.next = b; c.next = c; each has k through g: a chain runs, a loop stops at once.
  Asm getter;
  // Jumps to leaf when this.next equals undefined. Otherwise it builds "(" + this.next.k + ")",
  // which runs g again on next.
  getter.push({"this"}).getVar().push({"next"}).getMember().push({Undef{}}).op(0x49).ifTrue("leaf");
  getter.push({"("}).push({"this"}).getVar().push({"next"}).getMember().push({"k"}).getMember().add2();
  getter.push({")"}).add2().ret();
  getter.label("leaf").push({"leaf"}).ret();
  Asm a;
  a.push({"g"}).defineFunction("", {}, getter).setVar();
  for (const char* name : {"a", "b", "c"}) {
    a.push({name, 0}).op(0x43).setVar();
    a.push({NullV{}, "g"}).getVar().push({"k", 3, name}).getVar().push({"addProperty"}).callMethod().pop();
  }
  a.push({"a"}).getVar().push({"next", "b"}).getVar().setMember();
  a.push({"c"}).getVar().push({"next", "c"}).getVar().setMember();
  // a.k runs g on a, then on b, which has no next, giving "(leaf)". c.k reads c.k inside its own
  // getter, gets undefined there and gives "(undefined)" without looping. "after" shows the list
  // went on.
  for (const char* name : {"a", "c"}) a.push({name}).getVar().push({"k"}).getMember().trace();
  a.push({"after"}).trace();
  EXPECT_EQ(runActions(8, a).lines, (Lines{"(leaf)", "(undefined)", "after"}));
}

TEST(SuperObject, FindsItsHomeWhenUsedNotWhenMade) {
  Asm hello;
  hello.push({"r.hello"}).trace();
  Asm method;  // this.__proto__ = q; super.hello();
  method.push({"this"}).getVar().push({"__proto__", "q"}).getVar().setMember();
  // super is resolved when this line runs. this.__proto__ is now q, so super.hello reaches hello
  // on q's prototype r, although m was found on p.
  method.push({0, "super"}).getVar().push({"hello"}).callMethod().pop();
  Asm a;
  a.push({"r", "hello"}).defineFunction("", {}, hello).push({1}).op(0x43).setVar();
  a.push({"q", "__proto__", "r"}).getVar().push({1}).op(0x43).setVar();
  a.push({"p", "m"}).defineFunction("", {}, method).push({1}).op(0x43).setVar();
  a.push({"o", "__proto__", "p"}).getVar().push({1}).op(0x43).setVar();
  a.push({0, "o"}).getVar().push({"m"}).callMethod().pop();
  EXPECT_EQ(runActions(8, a).lines, (Lines{"r.hello"}));
}

}  // namespace
