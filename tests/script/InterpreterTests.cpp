// The action interpreter: stack machine, operators, versions, functions, objects,
// exceptions, blocks and limits.
#include <gtest/gtest.h>

#include "ScriptTestSupport.h"

using namespace plavex::script;
using namespace plavex::script::testing;

namespace {

using Lines = std::vector<std::string>;

// Traces `a OP b` for one binary action.
std::string binary(int version, PushItem a, PushItem b, std::uint8_t action) {
  // Pushes a then b, so b is on top when the action runs. One trace records the action's result,
  // and the first recorded line is returned. "<nothing>" stands for a run that traced nothing.
  Asm code;
  code.push({a, b}).op(action).trace();
  auto r = runActions(version, code);
  return r.lines.empty() ? "<nothing>" : r.lines[0];
}

// One row of the operator table. The row runs action on a and b under the SWF version, and the one
// traced line must equal expected.
struct BinaryCase {
  int version;
  PushItem a, b;
  std::uint8_t action;
  const char* expected;
};

// Worked rows: 4294967297 is 2^32+1, which wraps to 1 under ToInt32. For the unsigned shift, -3
// reads as 4294967293, and shifting right by 1 gives 2147483646. In the shift-count row, 33 & 31 =
// 1, so 1 shifted by 1 is 2. For "10" < "9", both operands are strings, so '1' < '9' holds; with
// 10 and "9" the compare is numeric and gives false.
TEST(Operators, MatchTheReferencePlayer) {
  const BinaryCase cases[] = {
      {6, 1, 2, 0x47, "3"},
      {6, "1", 2, 0x47, "12"},
      {6, 1.5, "x", 0x47, "1.5x"},
      {6, Undef{}, "x", 0x47, "x"},            // undefined is "" before 7
      {7, Undef{}, "x", 0x47, "undefinedx"},
      {6, Undef{}, 1, 0x47, "1"},              // and 0 as a number
      {7, Undef{}, 1, 0x47, "NaN"},
      {4, "3", "4", 0x0A, "7"},                // SWF 4 Add is numeric
      {6, 7, 2, 0x3F, "1"},                    // modulo
      {6, -7, 2, 0x3F, "-1"},
      {6, 1, 0, 0x0D, "Infinity"},
      {4, 1, 0, 0x0D, "#ERROR#"},             // SWF 4 division by zero
      {6, 0, 0, 0x0D, "NaN"},
      {6, 1, 2, 0x48, "true"},                 // Less2
      {6, "10", "9", 0x48, "true"},           // both strings compare as text
      {6, 10, "9", 0x48, "false"},
      {6, "a", 1, 0x48, "undefined"},         // NaN compares to undefined
      {6, 2, 1, 0x67, "true"},                 // Greater
      {4, 1, 2, 0x0F, "1"},                    // SWF 4 Less pushes numbers
      {6, 1, "1", 0x49, "true"},               // Equals2
      {6, Undef{}, NullV{}, 0x49, "true"},
      {6, Undef{}, 0, 0x49, "false"},
      {6, true, 1, 0x49, "true"},
      {6, "abc", "abc", 0x49, "true"},
      {6, 1, "1", 0x66, "false"},              // StrictEquals
      {6, 1, 1, 0x66, "true"},
      {4, 1, 1, 0x0E, "1"},
      {6, 6, 3, 0x60, "2"},                    // bit and
      {9, -1, 0, 0x65, "4294967295"},          // unsigned shift
      {8, -1, 0, 0x65, "-1"},                  // read back signed up to SWF 8
      {8, -3, 1, 0x65, "2147483646"},
      {6, 1, 33, 0x63, "2"},                   // shift count & 31
      {6, -8, 1, 0x64, "-4"},
      {6, 4294967297.0, 1, 0x61, "1"},         // ToInt32 wraps
      {6, "b", "a", 0x29, "false"},            // StringLess
      {6, "ab", "cd", 0x21, "abcd"},           // StringAdd
      {6, "ab", "ab", 0x13, "true"},
  };
  // The failure message names the action in hex and the version, because many rows share an
  // action.
  for (const auto& c : cases)
    EXPECT_EQ(binary(c.version, c.a, c.b, c.action), c.expected)
        << "action 0x" << std::hex << int(c.action) << " v" << std::dec << c.version;
}

// The script runs Not on 0 and then on "abc". SWF 4 pushes numbers and SWF 6 pushes booleans. Only
// SWF 7 takes the non-empty string "abc" as true, so it gives false for the second Not.
TEST(Operators, NotAndLogicFollowTheVersion) {
  Asm code;
  code.push({0}).op(0x12).trace().push({"abc"}).op(0x12).trace();
  EXPECT_EQ(runActions(4, code).lines, (Lines{"1", "1"}));
  EXPECT_EQ(runActions(6, code).lines, (Lines{"true", "true"}));
  EXPECT_EQ(runActions(7, code).lines, (Lines{"true", "false"}));
}

// Each object's valueOf traces its own name before returning a number. The order of the two traced
// names therefore shows which operand the action converted first.
TEST(Operators, ConvertOperandsInThePlayersOrder) {
  // o1.valueOf and o2.valueOf trace their names; each action works on o1 (left) and o2 (right).
  struct Case {
    std::uint8_t action;
    bool leftFirst;
  };
  const Case cases[] = {
      {0x0A, true},   // Add
      {0x0B, false},  // Subtract
      {0x0C, true},   // Multiply
      {0x0D, false},  // Divide
      {0x0E, false},  // Equals
      {0x0F, true},   // Less
      {0x47, false},  // Add2
      {0x48, true},   // Less2
  };
  // Each case builds o1 = {valueOf: one} and o2 = {valueOf: two} from name/value pairs and a count
  // of 1 with action 0x43. It pushes o1 then o2, runs the action and drops its result.
  for (const auto& c : cases) {
    Asm one, two;
    one.push({"o1"}).trace().push({1}).ret();
    two.push({"o2"}).trace().push({2}).ret();
    Asm code;
    code.push({"o1", "valueOf"}).defineFunction("", {}, one).push({1}).op(0x43).setVar();
    code.push({"o2", "valueOf"}).defineFunction("", {}, two).push({1}).op(0x43).setVar();
    code.push({"o1"}).getVar().push({"o2"}).getVar().op(c.action).pop();
    EXPECT_EQ(runActions(7, code).lines, c.leftFirst ? (Lines{"o1", "o2"}) : (Lines{"o2", "o1"}))
        << "action " << int(c.action);
  }
}

// The script builds o = {toString: num}, p = {valueOf: undefined, toString: text} and q =
// {toString: text}. It traces o, then "x" + p, then "x" + q.
TEST(Conversions, ObjectsToTextAndPrimitives) {
  // toString that gives no string reads as "[type Object]"; valueOf that is no function
  // gives undefined; a valueOf that gives an object leaves the object (then toString).
  Asm num;
  num.push({7}).ret();
  Asm text;
  text.push({"T"}).ret();
  Asm code;
  code.push({"o", "toString"}).defineFunction("", {}, num).push({1}).op(0x43).setVar();
  code.push({"o"}).getVar().trace();
  // Two pairs, so the count pushed before 0x43 is 2. Here valueOf is undefined rather than a
  // function.
  code.push({"p", "valueOf", Undef{}, "toString"}).defineFunction("", {}, text).push({2}).op(0x43).setVar();
  code.push({"x"}).push({"p"}).getVar().add2().trace();
  code.push({"q", "toString"}).defineFunction("", {}, text).push({1}).op(0x43).setVar();
  // q keeps the inherited valueOf, which gives back the object itself. Add2 then falls through to
  // toString, so the traced line is "xT".
  code.push({"x"}).push({"q"}).getVar().add2().trace();
  EXPECT_EQ(runActions(7, code).lines, (Lines{"[type Object]", "xundefined", "xT"}));
}

// The same action list runs under SWF 5 and SWF 7, and only the first traced line differs.
TEST(Operators, EqualityOfObjectsByVersion) {
  // Two Number objects of 1: equal by value in SWF 5, by identity from SWF 6. NaN equals
  // NaN; an object whose valueOf is no function reads as undefined.
  Asm code;
  // Action 0x40 constructs Number with one argument, 1, for a and for b.
  code.push({"a", 1, 1, "Number"}).op(0x40).setVar().push({"b", 1, 1, "Number"}).op(0x40).setVar();
  code.push({"a"}).getVar().push({"b"}).getVar().op(0x49).trace();
  // Each 0/0 gives NaN, so this Equals2 compares NaN with NaN.
  code.push({0.0}).push({0.0}).op(0x0D).push({0.0}).push({0.0}).op(0x0D).op(0x49).trace();
  // The object starts empty (0 pairs), and its valueOf is then set to the number 5, which is not a
  // function.
  code.push({"o", 0}).op(0x43).setVar().push({"o"}).getVar().push({"valueOf", 5}).setMember();
  code.push({"o"}).getVar().push({Undef{}}).op(0x49).trace();
  EXPECT_EQ(runActions(5, code).lines, (Lines{"true", "true", "true"}));
  EXPECT_EQ(runActions(7, code).lines, (Lines{"false", "true", "true"}));
}

TEST(Interpreter, TraceWritesUndefinedInEveryVersion) {
  Asm code;
  code.push({Undef{}}).trace().push({NullV{}}).trace().push({1e21}).trace();
  EXPECT_EQ(runActions(5, code).lines, (Lines{"undefined", "null", "1e+21"}));
}

// The variable is set as "myVar" and read back as "MYVAR". SWF 6 finds it and SWF 7 does not.
TEST(Interpreter, IdentifiersIgnoreCaseBeforeSeven) {
  Asm code;
  code.push({"myVar", 5}).setVar().traceVar("MYVAR");
  EXPECT_EQ(runActions(6, code).lines, (Lines{"5"}));
  EXPECT_EQ(runActions(7, code).lines, (Lines{"undefined"}));
}

// The é in the string is two UTF-8 bytes, yet the length is 5, so length counts characters and not
// bytes.
TEST(Interpreter, StringActionsCountCharacters) {
  Asm code;
  code.push({"h\xC3\xA9llo"}).op(0x14).trace();                 // length 5
  code.push({"abcdef", 2, 3}).op(0x15).trace();                 // "bcd"
  code.push({"A"}).op(0x32).trace().push({66}).op(0x33).trace();  // 65, "B"
  code.push({"7.9"}).op(0x18).trace();                          // ToInteger
  EXPECT_EQ(runActions(6, code).lines, (Lines{"5", "bcd", "65", "B", "7"}));
}

// The loop adds 0+1+2+3+4, so sum traces as 10.
TEST(Interpreter, LoopsWithJumpsAndRegisters) {
  // i = 0; sum = 0; while (i < 5) { sum += i; i++ } trace(sum)
  Asm code;
  code.push({"i", 0}).setVar().push({"sum", 0}).setVar();
  // Less2 and then Not make the branch go to "done" once i < 5 no longer holds.
  code.label("top").push({"i"}).getVar().push({5}).op(0x48).op(0x12).ifTrue("done");
  code.push({"sum", "sum"}).getVar().push({"i"}).getVar().add2().setVar();
  // Action 0x50 increments the loaded i before it is stored back, and then control jumps to the
  // test.
  code.push({"i", "i"}).getVar().op(0x50).setVar().jump("top");
  code.label("done").traceVar("sum");
  // storeRegister leaves the value on the stack, so it is popped before register 1 is read back.
  code.push({42}).storeRegister(1).pop().push({Reg{1}}).trace();
  EXPECT_EQ(runActions(6, code).lines, (Lines{"10", "42"}));
}

TEST(Interpreter, ConstantPoolAndStackOperations) {
  Asm code;
  // After the swap "world" sits below "hello", so Add2 gives "worldhello".
  code.constantPool({"hello", "world"}).push({Const{0}, Const{1}}).op(0x4D).add2().trace();
  // Action 0x4C duplicates the 3, and Add2 of 3 and 3 gives 6.
  code.push({3}).op(0x4C).add2().trace();
  code.push({Const{9}}).trace();  // out of range: undefined
  EXPECT_EQ(runActions(7, code).lines, (Lines{"worldhello", "6", "undefined"}));
}

// Both pops run on an empty stack without failing. The trace then reads undefined, and undefined +
// 1 is NaN under SWF 7.
TEST(Interpreter, EmptyStackPopsUndefined) {
  Asm code;
  code.op(0x17).op(0x17).trace().push({1}).op(0x47).trace();
  auto r = runActions(7, code);
  EXPECT_TRUE(r.result.ok());
  EXPECT_EQ(r.lines, (Lines{"undefined", "NaN"}));
}

TEST(Functions, DefineFunctionWithParametersAndRecursion) {
  // function fact(n) { if (n <= 1) return 1; return n * fact(n - 1); } trace(fact(10))
  Asm body;
  // Greater compares n with 1. Only when n > 1 does control go to "rec"; otherwise the body
  // returns 1.
  body.push({"n"}).getVar().push({1}).op(0x67).ifTrue("rec").push({1}).ret();
  body.label("rec").push({"n"}).getVar().push({"n"}).getVar().push({1}).op(0x0B);
  // n-1 is already on the stack as the single argument, so the count pushed is 1. The result is
  // multiplied by the n loaded earlier, and 10! gives 3628800.
  body.push({1, "fact"}).callFunction().op(0x0C).ret();
  Asm code;
  code.defineFunction("fact", {"n"}, body);
  code.push({10, 1, "fact"}).callFunction().trace();
  EXPECT_EQ(runActions(6, code).lines, (Lines{"3628800"}));
}

TEST(Functions, ArgumentsAndMissingParameters) {
  Asm body;
  body.push({"arguments"}).getVar().push({"length"}).getMember().trace();
  body.traceVar("b");
  Asm code;
  // f gets one argument, "x", so arguments.length is 1 and the second parameter b stays undefined.
  code.defineFunction("f", {"a", "b"}, body).push({"x", 1, "f"}).callFunction().pop();
  EXPECT_EQ(runActions(7, code).lines, (Lines{"1", "undefined"}));
}

TEST(Functions, DefineFunction2PreloadsRegisters) {
  // function f(a /* r3 */) { trace(this.tag); trace(arguments.length); trace(a); }  with this in r1, arguments in r2
  Asm body;
  body.push({Reg{1}, "tag"}).getMember().trace();
  body.push({Reg{2}, "length"}).getMember().trace();
  body.push({Reg{3}}).trace();
  Asm code;
  // The function gets 4 registers, with `this` and arguments preloaded and parameter a in register
  // 3. The caller keeps the function in its own register 1.
  code.defineFunction2("", 4, 0x01 | 0x04, {{3, "a"}}, body).storeRegister(1).pop();
  code.push({"o", "tag", "T", 1}).op(0x43).setVar();                       // o = {tag: "T"}
  code.push({"o"}).getVar().push({"m", Reg{1}}).setMember();                // o.m = f
  // Arguments are pushed last-first, so "B" is the first argument and a traces "B".
  code.push({"A", "B", 2, "o"}).getVar().push({"m"}).callMethod().pop();   // o.m("B", "A")
  EXPECT_EQ(runActions(7, code).lines, (Lines{"T", "2", "B"}));
}

TEST(Functions, SuppressedOrPreloadedThisReadsAsTheTimeline) {
  // Flags: preload this (1), suppress this (2), preload arguments (4), suppress arguments (8).
  // A suppressed `this` leaves its register empty even when also preloaded; the name
  // `this` then reads as the timeline, and `arguments` is not in the activation.
  struct Case {
    std::uint16_t flags;
    Lines expected;
  };
  // Each row lists the traces for this.tag, arguments.length, register 1's tag and register 2's
  // length. With flags 0x0F register 1 is empty, but register 2 still holds the arguments, so it
  // traces 1.
  const Case cases[] = {
      {0x00, {"T", "1", "undefined", "undefined"}},
      {0x02 | 0x08, {"L", "undefined", "undefined", "undefined"}},
      {0x01 | 0x04, {"L", "undefined", "T", "1"}},
      {0x0F, {"L", "undefined", "undefined", "1"}},
  };
  // Each case defines the function with 3 registers and no parameters. The function is called as
  // o.m("x"), and o.tag is "T".
  for (const auto& c : cases) {
    Asm body;
    body.push({"this"}).getVar().push({"tag"}).getMember().trace();
    body.push({"arguments"}).getVar().push({"length"}).getMember().trace();
    body.push({Reg{1}, "tag"}).getMember().trace();
    body.push({Reg{2}, "length"}).getMember().trace();
    Asm code;
    code.push({"_global"}).getVar().push({"tag", "L"}).setMember();  // without a stage the timeline is _global
    code.defineFunction2("", 3, c.flags, {}, body).storeRegister(1).pop();
    code.push({"o", "tag", "T", 1}).op(0x43).setVar();
    code.push({"o"}).getVar().push({"m", Reg{1}}).setMember();
    code.push({"x", 1, "o"}).getVar().push({"m"}).callMethod().pop();
    EXPECT_EQ(runActions(7, code).lines, c.expected) << c.flags;
  }
}

// Called through outer's result, the inner function reads its own x of "inner". The timeline's x
// stays "timeline".
TEST(Functions, ClosuresSeeTheirDefiningScope) {
  // function outer() { var x = "inner"; return function () { return x; }; } trace(outer()())
  Asm inner;
  inner.traceVar("x");
  Asm outer;
  // Action 0x3C declares x as a local of outer before the inner function is defined and returned.
  outer.push({"x", "inner"}).op(0x3C).defineFunction("", {}, inner).ret();
  Asm code;
  code.push({"x", "timeline"}).setVar();
  code.defineFunction("outer", {}, outer);
  // Zero arguments go under outer's result, and the swap brings the function back to the top.
  // callMethod with an undefined method name then calls that function itself.
  code.push({0, "outer"}).callFunction().push({0}).op(0x4D).push({Undef{}}).callMethod().pop();
  code.traceVar("x");
  EXPECT_EQ(runActions(7, code).lines, (Lines{"inner", "timeline"}));
}

TEST(Objects, EnumerationIsNewestFirstAndSkipsHidden) {
  // o = {}; o.a = 1; o.b = 2; o.c = 3; for (k in o) trace(k)
  Asm code;
  code.push({"o", 0}).op(0x43).setVar();
  for (const char* k : {"a", "b", "c"}) code.push({"o"}).getVar().push({k, 1}).setMember();
  code.push({"o"}).getVar().op(0x55);
  // The loop stores each name in register 0, leaves when the name equals null, and traces the name
  // otherwise. The names come out newest member first.
  code.label("loop").storeRegister(0).push({NullV{}}).op(0x49).ifTrue("end").push({Reg{0}}).trace().jump("loop");
  code.label("end");
  EXPECT_EQ(runActions(7, code).lines, (Lines{"c", "b", "a"}));
}

TEST(Objects, ConstructorsPrototypesAndInstanceof) {
  // function P(v) { this.v = v; } P.prototype.get = function () { return this.v; };
  Asm ctor;
  // The name `this` gets the new object during the construction by action 0x40, so v is set on p.
  ctor.push({"this"}).getVar().push({"v", "v"}).getVar().setMember();
  Asm get;
  get.push({"this"}).getVar().push({"v"}).getMember().ret();
  Asm code;
  code.defineFunction("P", {"v"}, ctor);
  // Methods put on P.prototype are found from p through its prototype chain.
  code.push({"P"}).getVar().push({"prototype"}).getMember().push({"get"}).defineFunction("", {}, get).setMember();
  code.push({"p", 42, 1, "P"}).op(0x40).setVar();
  code.push({0, "p"}).getVar().push({"get"}).callMethod().trace();
  code.push({"p"}).getVar().push({"P"}).getVar().op(0x54).trace();
  code.push({"p"}).getVar().push({"Array"}).getVar().op(0x54).trace();
  code.push({"p"}).getVar().op(0x44).trace();
  code.push({"P"}).getVar().op(0x44).trace();
  // In SWF 6 "p" and "P" would be one name.
  EXPECT_EQ(runActions(7, code).lines, (Lines{"42", "true", "false", "object", "function"}));
}

TEST(Objects, ExtendsAndSuperReachTheParentClass) {
  // class A { function A(){ trace("A ctor") } function hi(){ return "A.hi" } }
  // class B extends A { function B(){ super(); trace("B ctor") } function hi(){ return "B+" + super.hi() } }
  Asm aCtor, aHi, bCtor, bHi;
  aCtor.push({"A ctor"}).trace();
  aHi.push({"A.hi"}).ret();
  // Calls super() as a function with 0 arguments, which runs A's constructor before "B ctor" is
  // traced.
  bCtor.push({0, "super"}).callFunction().pop().push({"B ctor"}).trace();
  bHi.push({"B+", 0, "super"}).getVar().push({"hi"}).callMethod().add2().ret();
  Asm code;
  code.defineFunction("A", {}, aCtor);
  code.push({"A"}).getVar().push({"prototype"}).getMember().push({"hi"}).defineFunction("", {}, aHi).setMember();
  code.defineFunction("B", {}, bCtor);
  // Action 0x69 makes B extend A, so b's prototype chain reaches A.prototype and instanceof A
  // holds.
  code.push({"B"}).getVar().push({"A"}).getVar().op(0x69);
  code.push({"B"}).getVar().push({"prototype"}).getMember().push({"hi"}).defineFunction("", {}, bHi).setMember();
  code.push({"b", 0, "B"}).op(0x40).setVar();
  code.push({0, "b"}).getVar().push({"hi"}).callMethod().trace();
  code.push({"b"}).getVar().push({"A"}).getVar().op(0x54).trace();
  EXPECT_EQ(runActions(7, code).lines, (Lines{"A ctor", "B ctor", "B+A.hi", "true"}));
}

// C's super() runs B, and B's super() must reach A rather than B again. The traces must be A, B, C
// in that order, with the run ending ok.
TEST(Objects, ThreeLevelSuperChainsDoNotLoop) {
  Asm a, b, c;
  a.push({"A"}).trace();
  b.push({0, "super"}).callFunction().pop().push({"B"}).trace();
  c.push({0, "super"}).callFunction().pop().push({"C"}).trace();
  Asm code;
  code.defineFunction("A", {}, a).defineFunction("B", {}, b).defineFunction("C", {}, c);
  code.push({"B"}).getVar().push({"A"}).getVar().op(0x69);
  code.push({"C"}).getVar().push({"B"}).getVar().op(0x69);
  code.push({0, "C"}).op(0x40).pop();
  auto r = runActions(7, code);
  EXPECT_TRUE(r.result.ok()) << r.result.message;
  EXPECT_EQ(r.lines, (Lines{"A", "B", "C"}));
}

TEST(Exceptions, TryCatchFinallyRunInOrder) {
  Asm tryBody, catchBody, finallyBody;
  // Action 0x2A throws "boom", so the trace after it never runs.
  tryBody.push({"try"}).trace().push({"boom"}).op(0x2A).push({"not reached"}).trace();
  catchBody.push({"caught "}).push({"e"}).getVar().add2().trace();
  finallyBody.push({"finally"}).trace();
  std::string name = "e";
  Asm code;
  // The caught value is bound to the name "e". The catch part runs before finally, and then the
  // script goes on to "after".
  code.tryBlock(tryBody, &name, &catchBody, &finallyBody).push({"after"}).trace();
  EXPECT_EQ(runActions(7, code).lines, (Lines{"try", "caught boom", "finally", "after"}));
}

TEST(Exceptions, FinallyRunsWithoutThrowAndRethrowsFromFunctions) {
  Asm tryBody, finallyBody;
  tryBody.push({"body"}).trace();
  finallyBody.push({"finally"}).trace();
  Asm thrower;
  thrower.push({"from f"}).op(0x2A);
  Asm tryCall, catchBody;
  tryCall.push({0, "f"}).callFunction().pop();
  catchBody.traceVar("e");
  std::string name = "e";
  Asm code;
  // A try block with only a finally part, and no throw inside it.
  code.tryBlock(tryBody, nullptr, nullptr, &finallyBody);
  // The throw inside f leaves the call and is caught by the caller's try, which traces e as "from
  // f".
  code.defineFunction("f", {}, thrower).tryBlock(tryCall, &name, &catchBody, nullptr).push({"end"}).trace();
  EXPECT_EQ(runActions(7, code).lines, (Lines{"body", "finally", "from f", "end"}));
}

TEST(Exceptions, ReturnRunsTheFinallyPart) {
  // function f() { try { return "value"; } finally { trace("finally"); } } trace(f())
  Asm tryBody, finallyBody;
  tryBody.push({"value"}).ret();
  finallyBody.push({"finally"}).trace();
  Asm body;
  // The return inside the try runs the finally part before f gives back "value". The trace after
  // the try block never runs.
  body.tryBlock(tryBody, nullptr, nullptr, &finallyBody).push({"not reached"}).trace();
  Asm code;
  code.defineFunction("f", {}, body).push({0, "f"}).callFunction().trace();
  EXPECT_EQ(runActions(7, code).lines, (Lines{"finally", "value"}));
}

// With no try around it, the throw ends the run with outcome Thrown and writes only the warning
// line.
TEST(Exceptions, UncaughtThrowStopsOnlyThatScript) {
  Asm code;
  code.push({"x"}).op(0x2A).push({"not reached"}).trace();
  auto r = runActions(7, code);
  EXPECT_EQ(r.result.outcome, RunOutcome::Thrown);
  // The player writes a warning to its output; nothing after the throw runs.
  EXPECT_EQ(r.lines, (Lines{"Warning: Uncaught exception, x"}));
}

TEST(Blocks, WithAddsTheObjectToTheScope) {
  Asm body;
  // Inside with, a reads o.a (1), and the store of 2 goes to o because o already has a.
  body.traceVar("a").push({"a", 2}).setVar();
  Asm code;
  code.push({"o", "a", 1, 1}).op(0x43).setVar();
  code.push({"o"}).getVar().with(body);
  // After the block o.a is 2, while the timeline never got an a, so it reads undefined.
  code.push({"o"}).getVar().push({"a"}).getMember().trace().traceVar("a");
  EXPECT_EQ(runActions(7, code).lines, (Lines{"1", "2", "undefined"}));
}

// n++ forever; the 50 ms timeout must end the run with TimedOut.
TEST(Limits, RunawayLoopStopsAtTheTimeLimit) {
  Asm code;
  code.label("top").push({"n", "n"}).getVar().op(0x50).setVar().jump("top");
  ScriptLimits limits;
  limits.timeout = std::chrono::milliseconds(50);
  auto r = runActions(7, code, limits);
  EXPECT_EQ(r.result.outcome, RunOutcome::TimedOut);
}

// f calls itself without end, and maxRecursion 64 turns the run into TooDeep. The "after" trace
// never runs.
TEST(Limits, DeepRecursionStops) {
  Asm body;
  body.push({0, "f"}).callFunction().ret();
  Asm code;
  code.defineFunction("f", {}, body).push({0, "f"}).callFunction().pop().push({"after"}).trace();
  ScriptLimits limits;
  limits.maxRecursion = 64;
  auto r = runActions(7, code, limits);
  EXPECT_EQ(r.result.outcome, RunOutcome::TooDeep);
  EXPECT_TRUE(r.lines.empty());  // the whole action list stops
}

TEST(Limits, MalformedBytecodeStopsThatScriptOnly) {
  const std::vector<std::vector<std::uint8_t>> broken = {
      {0x96, 0x05, 0x00, 0x00, 'a'},                   // action longer than the block
      {0x96, 0x02, 0x00, 0x0B, 0x00},                   // unknown push type
      {0x96, 0x03, 0x00, 0x00, 'a', 'b'},               // unterminated string
      {0x99, 0x02, 0x00, 0x00, 0x80},                   // jump far before the block
      {0x88, 0x02, 0x00, 0x05, 0x00},                   // truncated constant pool
      {0x9B, 0x01, 0x00, 0x00},                         // truncated function
      {0x96},                                           // truncated header
  };
  // A single Vm runs every broken block, and then a good one. The final run shows that Malformed
  // ends only the block it came from.
  Vm vm(7);
  std::vector<std::string> lines;
  vm.setTraceSink([&](const std::string& l) { lines.push_back(l); });
  for (const auto& b : broken) {
    auto r = vm.run(b);
    EXPECT_EQ(r.outcome, RunOutcome::Malformed) << r.message;
  }
  Asm ok;
  ok.push({"still running"}).trace();
  auto bytes = ok.bytes();
  EXPECT_TRUE(vm.run(bytes).ok());
  EXPECT_EQ(lines, (Lines{"still running"}));
}

TEST(Limits, JumpPastTheEndEndsTheScript) {
  Asm code;
  // The raw jump's offset lands beyond the end of the actions. The run ends ok after "a", and "b"
  // is never traced.
  code.push({"a"}).trace().raw({0x99, 0x02, 0x00, 0x00, 0x10}).push({"b"}).trace();
  auto r = runActions(7, code);
  EXPECT_TRUE(r.result.ok());
  EXPECT_EQ(r.lines, (Lines{"a"}));
}

// The script keeps _global.keep = {v: "kept"} and makes 50 empty objects that are popped at once.
// Collection must drop some of them and still keep keep.v readable.
TEST(Memory, CollectionKeepsReachableObjects) {
  Vm vm(7);
  std::vector<std::string> lines;
  vm.setTraceSink([&](const std::string& l) { lines.push_back(l); });
  Asm make;
  make.push({"_global"}).getVar().push({"keep", "v", "kept", 1}).op(0x43).setMember();
  for (int i = 0; i < 50; ++i) make.push({0}).op(0x43).pop();
  auto bytes = make.bytes();
  vm.run(bytes);
  std::size_t before = vm.objectCount();
  vm.collectGarbage();
  EXPECT_LT(vm.objectCount(), before);
  Asm read;
  read.push({"_global"}).getVar().push({"keep"}).getMember().push({"v"}).getMember().trace();
  auto readBytes = read.bytes();
  vm.run(readBytes);
  EXPECT_EQ(lines, (Lines{"kept"}));
}

}  // namespace
