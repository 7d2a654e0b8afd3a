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
  a.push({"w"}).getVar().push({"__proto__", 2, "o"}).getVar().push({"watch"}).callMethod().pop();
  a.push({"o"}).getVar().push({"__proto__", 5}).setMember();
  a.push({"o"}).getVar().push({"__proto__"}).getMember().trace();
  EXPECT_EQ(runActions(8, a).lines, (Lines{"watched", "new"}));
}

TEST(ProtoProperty, ALoopInTheChainStopsTheActionList) {
  Asm a;
  a.push({"a", 0}).op(0x43).setVar();
  a.push({"a"}).getVar().push({"__proto__", "a"}).getVar().setMember();
  a.push({"a"}).getVar().push({"missing"}).getMember().trace();
  a.push({"not reached"}).trace();
  auto r = runActions(6, a);
  EXPECT_TRUE(r.lines.empty());
  EXPECT_EQ(r.result.outcome, RunOutcome::TooDeep);
}

// trace(left < right) for objects with and without a primitive value.
TEST(Swf5Comparison, AnOperandThatStaysAnObjectGivesFalse) {
  Asm valueOf;
  valueOf.push({"valueOf"}).trace().push({1}).ret();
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
  EXPECT_EQ(compare(false, false), (Lines{"valueOf", "valueOf", "false"}));
}

TEST(GlobalFunctions, AMissingArgumentIsNotANumber) {
  Asm a;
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
  for (int i = 0; i < 3; ++i) a.push({"valueOf", "v"}).getVar().push({1}).op(0x43);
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
    for (auto it = c.args.rbegin(); it != c.args.rend(); ++it) a.push({*it});
    a.push({static_cast<int>(c.args.size()), c.text, c.method}).callMethod();
    if (std::string(c.method) == "split") a.storeRegister(1).pop().push({"|", 1, Reg{1}, "join"}).callMethod();
    a.trace();
    EXPECT_EQ(runActions(c.version, a).lines, (Lines{c.expected})) << c.method << " in " << c.version;
  }
}

}  // namespace
