// The built-in classes and global functions.
#include <gtest/gtest.h>

#include "ScriptTestSupport.h"

using namespace plavex::script;
using namespace plavex::script::testing;

namespace {

using Lines = std::vector<std::string>;

// Calls global.name(args…) and traces the result.
Asm callGlobal(const std::string& name, std::initializer_list<PushItem> reversedArgs, int count) {
  Asm a;
  // The arguments come in reversed: the last item pushed before the count is the first argument.
  a.push(reversedArgs).push({count, name}).callFunction().trace();
  return a;
}

// obj.method(args) on a value made by `make`, traced.
Asm& method(Asm& a, const std::string& var, const std::string& name, std::initializer_list<PushItem> reversedArgs, int count) {
  // The object is fetched by variable name once the arguments and count are pushed; the result is
  // traced and not left on the stack.
  a.push(reversedArgs).push({count, var}).getVar().push({name}).callMethod().trace();
  return a;
}

struct GlobalCase {
  const char* function;
  PushItem arg;
  const char* expected;
};

TEST(GlobalFunctions, ParseAndTest) {
  // A leading "0" reads as octal ("010" is 8). "%2" has too few hex digits for unescape, so it
  // stays as it is.
  const GlobalCase cases[] = {
      {"parseInt", "42px", "42"},   {"parseInt", "0x1A", "26"},    {"parseInt", "010", "8"},
      {"parseInt", "  -7", "-7"},   {"parseInt", "abc", "NaN"},    {"parseFloat", "3.5e2x", "350"},
      {"parseFloat", ".5", "0.5"}, {"parseFloat", "x1", "NaN"},   {"isNaN", "abc", "true"},
      {"isNaN", "12", "false"},     {"isFinite", 1e308, "true"},   {"escape", "a b&c", "a%20b%26c"},
      {"unescape", "a%20b%2", "a b%2"}, {"Number", "0x10", "16"}, {"String", 1.5, "1.5"},
      {"Boolean", "", "false"},
  };
  for (const auto& c : cases) {
    // Every case runs as its own version 7 movie, so no case can see another's variables.
    auto r = runActions(7, callGlobal(c.function, {c.arg}, 1));
    ASSERT_EQ(r.lines.size(), 1u) << c.function;
    EXPECT_EQ(r.lines[0], c.expected) << c.function;
  }
  // The reversed items make this parseInt("11", 2), which is 3.
  auto radix = runActions(7, callGlobal("parseInt", {2, "11"}, 2));
  EXPECT_EQ(radix.lines, (Lines{"3"}));
}

TEST(ArrayMethods, ChangeAndJoin) {
  Asm a;
  a.push({"a", 3, 2, 1, 3}).op(0x42).setVar();  // [1, 2, 3]
  method(a, "a", "push", {4}, 1);                // 4
  method(a, "a", "join", {"-"}, 1);              // 1-2-3-4
  method(a, "a", "reverse", {}, 0);              // 4,3,2,1
  method(a, "a", "slice", {-1, 1}, 2);           // 3,2
  method(a, "a", "splice", {"x", 2, 1}, 3);      // removes 3,2 -> "3,2"
  a.traceVar("a");                               // 4,x,1
  a.push({"y", 3, 5, 2}).op(0x42).push({2, "a"}).getVar().push({"concat"}).callMethod().trace();  // a.concat([5, 3], "y")
  EXPECT_EQ(runActions(7, a).lines, (Lines{"4", "1-2-3-4", "4,3,2,1", "3,2", "3,2", "4,x,1", "4,x,1,5,3,y"}));
}

// Traces the names for…in gives for the variable `var`, comma-separated, in its order.
Asm& traceKeys(Asm& a, const std::string& var) {
  // The counter gives each call its own labels, so one Asm can hold several loops without their
  // names clashing.
  static int serial = 0;
  const std::string loop = "keys" + std::to_string(++serial), done = loop + "done";
  // The names are gathered into the array k, which traceVar joins with commas.
  a.push({"k", 0}).op(0x42).setVar();
  a.push({var}).getVar().op(0x55);
  // Each name is kept in register 0; the loop ends when the value taken is equal to null.
  a.label(loop).storeRegister(0).push({NullV{}}).op(0x49).ifTrue(done);
  a.push({Reg{0}, 1, "k"}).getVar().push({"push"}).callMethod().pop().jump(loop);
  return a.label(done).traceVar("k");
}

TEST(ArrayObjects, ElementsArePropertiesInCreationOrder) {
  Asm a;
  a.push({"a", 0}).op(0x42).setVar();
  a.push({"a"}).getVar().push({1, "x"}).setMember();
  a.push({"a"}).getVar().push({"foo", 1}).setMember();
  a.push({"a"}).getVar().push({0, "y"}).setMember();
  // The length is one more than the highest index, 1.
  a.push({"a"}).getVar().push({"length"}).getMember().trace();  // 2
  traceKeys(a, "a");                                            // newest first: 0,foo,1
  // Shrinking the length removes a[1] but keeps foo.
  a.push({"a"}).getVar().push({"length", 1}).setMember();       // drops a[1]
  a.traceVar("a");
  traceKeys(a, "a");
  // A store at 2^31 - 1 wraps the 32-bit length and drops every element below the old one.
  a.push({"a"}).getVar().push({2147483647, "z"}).setMember();
  a.push({"a"}).getVar().push({"length"}).getMember().trace();
  traceKeys(a, "a");
  EXPECT_EQ(runActions(7, a).lines, (Lines{"2", "0,foo,1", "y", "0,foo", "-2147483648", "2147483647,foo"}));
}

TEST(ArrayObjects, HolesReadThroughThePrototype) {
  Asm a;
  a.push({"Array"}).getVar().push({"prototype"}).getMember().push({1, "p"}).setMember();
  // new Array(3) leaves three holes, and index 1 is then looked up on Array.prototype.
  a.push({"b", 3, 1, "Array"}).op(0x40).setVar();
  a.push({"b"}).getVar().push({1}).getMember().trace();                          // p
  a.push({1, 1, "b"}).getVar().push({"hasOwnProperty"}).callMethod().trace();    // false
  a.traceVar("b");  // join reads the array's own elements only
  EXPECT_EQ(runActions(7, a).lines, (Lines{"p", "false", "undefined,undefined,undefined"}));
}

TEST(ArrayObjects, ShiftAndUnshiftRebuildTheIndexedProperties) {
  // With DontDelete on one index that property stays where it was made; the others are
  // made anew in the order the player makes them.
  struct Case {
    const char* method;
    const char* index;
    const char* values;
    const char* keys;
  };
  const Case cases[] = {
      {"shift", "1", "2,3", "0,1"},
      {"shift", "2", "2,3", "1,0,2"},
      {"unshift", "0", "42,43,44,1,2,3", "2,1,3,4,5,0"},
      {"unshift", "1", "42,43,44,1,2,3", "2,0,3,4,5,1"},
  };
  for (const auto& c : cases) {
    Asm a;
    a.push({"a", 3, 2, 1, 3}).op(0x42).setVar();
    // This marks a[index] with flag 2, the DontDelete the test's comment names, before the array
    // is shifted or unshifted.
    a.push({2, c.index, "a"}).getVar().push({3, "ASSetPropFlags"}).callFunction().pop();
    if (std::string(c.method) == "shift") a.push({0, "a"}).getVar().push({"shift"}).callMethod().pop();
    else a.push({44, 43, 42, 3, "a"}).getVar().push({"unshift"}).callMethod().pop();
    a.traceVar("a");
    traceKeys(a, "a");
    EXPECT_EQ(runActions(7, a).lines, (Lines{c.values, c.keys})) << c.method << " " << c.index;
  }
}

TEST(ArrayObjects, SpliceWithoutAStartOrWithABadCountChangesNothing) {
  Asm a;
  a.push({"a", 3, 2, 1, 3}).op(0x42).setVar();
  method(a, "a", "splice", {}, 0);           // undefined
  // The reversed items make this splice(1, -2); the negative count makes the call answer
  // undefined.
  method(a, "a", "splice", {-2, 1}, 2);      // undefined
  method(a, "a", "splice", {0, -9}, 2);      // clamped start: nothing removed
  a.traceVar("a");
  EXPECT_EQ(runActions(7, a).lines, (Lines{"undefined", "undefined", "", "1,2,3"}));
}

TEST(StringMethods, ThirtyTwoBitPositionsAndNegativeCounts) {
  Asm a;
  a.push({"s", "hello world"}).setVar();
  // This is substr(0, -1). A negative count stops that many units before the end, giving 10 units.
  method(a, "s", "substr", {-1, 0}, 2);          // hello worl
  method(a, "s", "substr", {-3, 3}, 2);          // a count back to the end gives nothing
  // This is substr(4, -5): it runs from 4 up to 11 − 5 = 6 units before the end, giving "o worl".
  method(a, "s", "substr", {-5, 4}, 2);          // o worl
  // 4294967297 is 2^32 + 1, which wraps to position 1.
  method(a, "s", "charAt", {4294967297.0}, 1);   // index 1
  method(a, "s", "indexOf", {}, 0);              // undefined
  // This is slice(2^32, 2^32 + 2), which wraps to slice(0, 2).
  method(a, "s", "slice", {4294967298.0, 4294967296.0}, 2);  // he
  // This is fromCharCode(80, 0, 82); the text stops at the zero unit.
  a.push({82, 0, 80, 3, "String"}).getVar().push({"fromCharCode"}).callMethod().trace();  // ends at the zero
  EXPECT_EQ(runActions(7, a).lines, (Lines{"hello worl", "", "o worl", "e", "undefined", "he", "P"}));
}

struct SortCase {
  int options;
  const char* expected;
};

TEST(ArrayMethods, SortOptions) {
  // [10, 9, "b", "B", 1]
  const SortCase cases[] = {
      {0, "1,10,9,B,b"},
      {16, "1,9,10,B,b"},  // numbers as numbers, the rest as text
      {1, "1,10,9,b,B"},
      {2, "b,B,9,10,1"},
      {8, "4,0,1,3,2"},
  };
  for (const auto& c : cases) {
    Asm a;
    // The items are pushed reversed, so the array is [10, 9, "b", "B", 1] and is kept in register
    // 1.
    a.push({1, "B", "b", 9, 10, 5}).op(0x42).storeRegister(1).pop();
    // This calls sort with the one option value; the result is kept in register 2, which option 8
    // makes an array of indices.
    a.push({c.options, 1, Reg{1}, "sort"}).callMethod().storeRegister(2).pop();
    a.push({Reg{2}}).trace();
    auto r = runActions(7, a);
    ASSERT_EQ(r.lines.size(), 1u);
    EXPECT_EQ(r.lines[0], c.expected) << c.options;
  }
}

TEST(ArrayMethods, SortWithCompareFunctionAndUnique) {
  Asm cmp;
  cmp.push({"b"}).getVar().push({"a"}).getVar().op(0x0B).ret();  // descending numbers
  Asm a;
  a.push({"a", 2, 3, 1, 3}).op(0x42).setVar();
  a.defineFunction("", {"a", "b"}, cmp).push({1, "a"}).getVar().push({"sort"}).callMethod().trace();
  // [1, 1] sorted with option 4 answers 0, because the values are not unique.
  a.push({4, 1, 1, 2}).op(0x42).storeRegister(1).pop().push({4, 1, Reg{1}, "sort"}).callMethod().trace();
  EXPECT_EQ(runActions(7, a).lines, (Lines{"3,2,1", "0"}));
}

TEST(ArrayMethods, SortOnFields) {
  Asm a;
  a.push({"a"}).push({"n", 2, "k", "b", 2}).op(0x43).push({"n", 1, "k", "a", 2}).op(0x43).push({2}).op(0x42).setVar();
  // sortOn("n", 16) orders the objects by n as numbers, so the object with n 1 and k "a" comes
  // first.
  a.push({"a"}).getVar().push({16, "n", 2, "a"}).getVar().push({"sortOn"}).callMethod().pop();
  a.push({"a"}).getVar().push({0}).getMember().push({"k"}).getMember().trace();
  EXPECT_EQ(runActions(7, a).lines, (Lines{"a"}));
}

TEST(StringMethods, WorkOnUtf16Units) {
  Asm a;
  a.push({"s", "Hello, World"}).setVar();
  method(a, "s", "charAt", {4}, 1);                  // o
  method(a, "s", "charCodeAt", {0}, 1);              // 72
  method(a, "s", "indexOf", {"o"}, 1);               // 4
  method(a, "s", "lastIndexOf", {"o"}, 1);           // 8
  method(a, "s", "substr", {5, -5}, 2);              // World
  method(a, "s", "substring", {0, 5}, 2);            // Hello
  method(a, "s", "slice", {-1, -5}, 2);              // Worl
  method(a, "s", "toUpperCase", {}, 0);
  // split returns an array, so the trace joins its parts with a comma: "Hello,World".
  method(a, "s", "split", {", "}, 1);
  a.push({"s"}).getVar().push({"length"}).getMember().trace();
  // The literal's six bytes of UTF-8 make two UTF-16 units, so its length is 2.
  a.push({"\xE4\xB8\xAD\xE6\x96\x87"}).push({"length"}).getMember().trace();
  EXPECT_EQ(runActions(7, a).lines, (Lines{"o", "72", "4", "8", "World", "Hello", "Worl", "HELLO, WORLD",
                                           "Hello,World", "12", "2"}));
}

struct CaseMappingCase {
  const char* text;
  const char* upper;
  const char* lower;
};

// Case changes cover the whole table of the player, unit for unit, not only Latin-1: the older
// Unicode pairs (Georgian capitals, U+03A2 with the final sigma) and no multi-unit expansions.
TEST(StringMethods, ChangeCaseUnitForUnit) {
  const CaseMappingCase cases[] = {
      {"\u0100\u0101\u0130\u0131", "\u0100\u0100\u0130I", "\u0101\u0101i\u0131"},  // Latin Extended-A, dotted I
      {"\u00FF\u017F\u01C4\u01C5\u01C6", "\u0178S\u01C4\u01C4\u01C4", "\u00FF\u017F\u01C6\u01C6\u01C6"},
      {"\u0391\u03A2\u03C2\u03F2", "\u0391\u03A2\u03A2\u03A3", "\u03B1\u03C2\u03C2\u03F2"},  // Greek
      {"\u0416\u0401\u0436\u04F6", "\u0416\u0401\u0416\u04F6", "\u0436\u0451\u0436\u04F7"},  // Cyrillic
      {"\u10A0\u10D0\u13A0", "\u10A0\u10D0\u13A0", "\u10D0\u10D0\u13A0"},  // Georgian; no Cherokee
      {"\u1F80\u1F88\u1FB3\u00DF", "\u1F88\u1F88\u1FBC\u00DF", "\u1F80\u1F80\u1FB3\u00DF"},  // one unit each
      {"\u2160\u24B6\uFF21\u00B5", "\u2160\u24B6\uFF21\u00B5", "\u2170\u24D0\uFF41\u00B5"},
  };
  for (const auto& c : cases) {
    Asm a;
    a.push({"s", c.text}).setVar();
    method(a, "s", "toUpperCase", {}, 0);
    method(a, "s", "toLowerCase", {}, 0);
    EXPECT_EQ(runActions(7, a).lines, (Lines{c.upper, c.lower})) << c.text;
  }
}

TEST(NumberAndMath, Methods) {
  Asm a;
  a.push({"n", 255}).setVar();
  method(a, "n", "toString", {16}, 1);
  // round(2.5) gives 3 but round(-2.5) gives -2, so halves round upward.
  a.push({2.5, 1, "Math"}).getVar().push({"round"}).callMethod().trace();
  a.push({-2.5, 1, "Math"}).getVar().push({"round"}).callMethod().trace();
  // The reversed items make this max(1, 3).
  a.push({3, 1, 2, "Math"}).getVar().push({"max"}).callMethod().trace();
  // This is pow(2, 10).
  a.push({10, 2, 2, "Math"}).getVar().push({"pow"}).callMethod().trace();
  a.push({"Number"}).getVar().push({"MAX_VALUE"}).getMember().trace();
  a.push({1, 1, "Math"}).getVar().push({"min"}).callMethod().trace();  // one argument is NaN
  a.push({0, "Math"}).getVar().push({"min"}).callMethod().trace();
  EXPECT_EQ(runActions(7, a).lines, (Lines{"ff", "3", "-2", "3", "1024", "1.79769313486231e+308", "NaN", "Infinity"}));
}

TEST(ObjectMethods, AddPropertyRunsGetterAndSetter) {
  Asm getter, setter;
  getter.push({"get"}).trace().push({"this"}).getVar().push({"_v"}).getMember().ret();
  setter.push({"set "}).push({"v"}).getVar().add2().trace().push({"this"}).getVar().push({"_v", "v"}).getVar().setMember();
  Asm a;
  a.push({"o", 0}).op(0x43).setVar();
  // This is o.addProperty("p", getter, setter); the functions are pushed setter first because the
  // arguments are reversed.
  a.defineFunction("", {"v"}, setter).defineFunction("", {}, getter).push({"p", 3, "o"}).getVar().push({"addProperty"}).callMethod().trace();
  a.push({"o"}).getVar().push({"p", 5}).setMember();
  a.push({"o"}).getVar().push({"p"}).getMember().trace();
  EXPECT_EQ(runActions(7, a).lines, (Lines{"true", "set 5", "get", "5"}));
}

TEST(ObjectMethods, WatchDecidesTheStoredValue) {
  Asm cb;
  cb.push({"prop"}).getVar().push({":"}).add2().push({"oldVal"}).getVar().add2().push({">"}).add2().push({"newVal"}).getVar().add2().trace();
  // The callback's return value, newVal × 10, is what the property stores, so setting 2 stores 20.
  cb.push({"newVal"}).getVar().push({10}).op(0x0C).ret();
  Asm a;
  a.push({"o", "x", 1, 1}).op(0x43).setVar();
  a.defineFunction("", {"prop", "oldVal", "newVal"}, cb).push({"x", 2, "o"}).getVar().push({"watch"}).callMethod().pop();
  a.push({"o"}).getVar().push({"x", 2}).setMember();
  a.push({"o"}).getVar().push({"x"}).getMember().trace();
  EXPECT_EQ(runActions(7, a).lines, (Lines{"x:1>2", "20"}));
}

TEST(ObjectMethods, ASSetPropFlagsHidesAndProtects) {
  Asm a;
  a.push({"o", "a", 1, "b", 2, 2}).op(0x43).setVar();
  // This is ASSetPropFlags(o, "a", 5, 0). The set that follows is refused, and the enumeration
  // below lists only b.
  a.push({0, 5, "a", "o"}).getVar().push({4, "ASSetPropFlags"}).callFunction().pop();  // a: dont-enum | read-only
  a.push({"o"}).getVar().push({"a", 9}).setMember();
  a.push({"o"}).getVar().push({"a"}).getMember().trace();
  a.push({"o"}).getVar().op(0x55);
  a.label("loop").storeRegister(0).push({NullV{}}).op(0x49).ifTrue("end").push({Reg{0}}).trace().jump("loop");
  a.label("end");
  EXPECT_EQ(runActions(7, a).lines, (Lines{"1", "b"}));
}

TEST(FunctionMethods, CallAndApplySetThis) {
  Asm f;
  f.push({"this"}).getVar().push({"name"}).getMember().push({"a"}).getVar().add2().trace();
  Asm a;
  a.defineFunction("f", {"a"}, f);
  a.push({"o", "name", "O", 1}).op(0x43).setVar();
  // This is f.call(o, "!"), where o is `this`; f joins this.name with its argument.
  a.push({"!", "o"}).getVar().push({2, "f"}).getVar().push({"call"}).callMethod().pop();
  // The array ["?"] supplies f.apply's arguments.
  a.push({"?", 1}).op(0x42).push({"o"}).getVar().push({2, "f"}).getVar().push({"apply"}).callMethod().pop();
  EXPECT_EQ(runActions(7, a).lines, (Lines{"O!", "O?"}));
}

TEST(Errors, ErrorObjectsCarryTheirMessage) {
  Asm tryBody, catchBody;
  tryBody.push({"bad", 1, "Error"}).op(0x40).op(0x2A);
  // Tracing e shows the message "bad", and the instanceof check traces true.
  catchBody.traceVar("e").push({"e"}).getVar().push({"Error"}).getVar().op(0x54).trace();
  std::string name = "e";
  Asm a;
  a.tryBlock(tryBody, &name, &catchBody, nullptr);
  EXPECT_EQ(runActions(7, a).lines, (Lines{"bad", "true"}));
}

TEST(DateClass, BuildsLocalDates) {
  Asm b;
  // Hour 30 rolls over into the next day, so the date becomes 16 June at 06:00. Months count from
  // 0, so 5 is June.
  b.push({"d", 30, 15, 5, 2004, 4, "Date"}).op(0x40).setVar();  // new Date(2004, 5, 15, 30) -> 16 June 06:00
  b.push({0, "d"}).getVar().push({"getDate"}).callMethod().trace();
  b.push({0, "d"}).getVar().push({"getHours"}).callMethod().trace();
  b.push({0, "d"}).getVar().push({"getMonth"}).callMethod().trace();
  b.push({0, "d"}).getVar().push({"getFullYear"}).callMethod().trace();
  EXPECT_EQ(runActions(7, b).lines, (Lines{"16", "6", "5", "2004"}));
}

TEST(DateClass, UtcTakesTwoDigitYearsInThe1900s) {
  Asm b;
  // The year 99 is taken as 1999. The two results differ by 3,600,000 ms, which is the one hour
  // from 23:00 to midnight.
  b.push({23, 31, 11, 99, 4, "Date"}).getVar().push({"UTC"}).callMethod().trace();  // 1999-12-31 23:00 UTC
  b.push({0, 2000, 2, "Date"}).getVar().push({"UTC"}).callMethod().trace();         // 2000-01-01 00:00 UTC
  EXPECT_EQ(runActions(7, b).lines, (Lines{"946681200000", "946684800000"}));
}

TEST(Timers, IntervalsFireWhenDue) {
  double clock = 0;
  Vm vm(7);
  vm.setClock([&] { return clock; });
  std::vector<std::string> lines;
  vm.setTraceSink([&](const std::string& l) { lines.push_back(l); });
  Asm tick;
  tick.push({"tick"}).trace();
  Asm a;
  // This is setInterval(fn, 100). The id is saved in _global so that the later, separate script
  // can clear it.
  a.push({100}).defineFunction("", {}, tick).push({2, "setInterval"}).callFunction().storeRegister(1).pop();
  a.push({"_global"}).getVar().push({"id", Reg{1}}).setMember();
  auto bytes = a.bytes();
  vm.run(bytes);
  // At clock 0 nothing is due yet. The interval fires at 100 and at 200 but not at 150, which
  // gives two ticks.
  vm.runTimers();
  EXPECT_TRUE(lines.empty());
  clock = 100;
  vm.runTimers();
  clock = 150;
  vm.runTimers();
  clock = 200;
  vm.runTimers();
  EXPECT_EQ(lines, (Lines{"tick", "tick"}));
  Asm stop;
  stop.push({"_global"}).getVar().push({"id"}).getMember().push({1, "clearInterval"}).callFunction().pop();
  auto stopBytes = stop.bytes();
  // After clearInterval, even a clock far past the next due time adds no tick.
  vm.run(stopBytes);
  clock = 1000;
  vm.runTimers();
  EXPECT_EQ(lines.size(), 2u);
}

}  // namespace
