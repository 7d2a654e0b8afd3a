// flash.external.ExternalInterface without a hosting page: the XML form of values and back.
#include <gtest/gtest.h>

#include "ScriptTestSupport.h"

using namespace plavex::script;
using namespace plavex::script::testing;

namespace {

using Lines = std::vector<std::string>;

// Leaves the class flash.external.ExternalInterface on the stack. The first name is read as a
// variable and each later name as a member of the value before it. Callers then push a method name
// and use callMethod.
Asm& pushInterface(Asm& a) {
  return a.push({"flash"}).getVar().push({"external"}).getMember().push({"ExternalInterface"}).getMember();
}

// ExternalInterface.method(<value made by `value`>), traced.
Asm callWith(const std::string& method, const Asm& value) {
  Asm a = value;
  // The argument count is 1 when `value` emits any bytes and 0 when it is an empty Asm. So
  // callWith("_escapeXML", Asm()) calls the method with no arguments at all.
  a.push({value.size() ? 1 : 0});
  pushInterface(a).push({method}).callMethod().trace();
  return a;
}

// Wraps a push of `items` in a fresh Asm. ValuesToXml uses it for single-value arguments.
Asm pushed(std::initializer_list<PushItem> items) { return Asm().push(items); }
// [items…] (given in order).
Asm array(std::initializer_list<PushItem> reversed, int count) { return Asm().push(reversed).push({count}).op(0x42); }

// One case: an ExternalInterface method, the code that pushes its one argument, and the single
// line its traced result must print.
struct XmlCase {
  const char* method;
  Asm value;
  const char* expected;
};

TEST(ExternalInterface, ValuesToXml) {
  // array() takes its items reversed, so array({"x", 1}, 2) is [1, "x"], and the XML shows id 0 as
  // the number. _argumentsToXML drops the first element: ["name", true] gives only <true/>. An
  // empty string is written as the text "null".
  const XmlCase cases[] = {
      {"_toXML", pushed({"a<b&'\""}), "<string>a&lt;b&amp;&apos;&quot;</string>"},
      {"_toXML", pushed({""}), "<string>null</string>"},
      {"_toXML", pushed({true}), "<true/>"},
      {"_toXML", pushed({NullV{}}), "<null/>"},
      {"_toXML", pushed({Undef{}}), "<undefined/>"},
      {"_toXML", pushed({-2.5}), "<number>-2.5</number>"},
      {"_toXML", array({"x", 1}, 2),
       "<array><property id=\"0\"><number>1</number></property><property id=\"1\"><string>x</string></property></array>"},
      {"_toXML", Asm().push({"x", "y", 1}).op(0x43), "<object><property id=\"x\"><string>y</string></property></object>"},
      // An object with a length is taken for an array.
      {"_toXML", Asm().push({"length", 1, 1}).op(0x43), "<array><property id=\"0\"><undefined/></property></array>"},
      {"_argumentsToXML", array({true, "name"}, 2), "<arguments><true/></arguments>"},
      {"_arrayToXML", pushed({5}), "<array></array>"},
      {"_objectToXML", pushed({5}), "<object></object>"},
  };
  for (const auto& c : cases) {
    // Each case is a separate runActions call on its own program.
    Traced t = runActions(8, callWith(c.method, c.value));
    // Stops at the first case whose run fails and names that case by its expected XML.
    ASSERT_TRUE(t.result.ok()) << c.expected;
    EXPECT_EQ(t.lines, Lines{c.expected});
  }
}

TEST(ExternalInterface, UnescapeKnowsOnlyTheFiveEntities) {
  // "&amp;gt;" is decoded once, to "&gt;", and not again. "&lt;" becomes "<". "&Lt;" and "&#x20;"
  // pass through unchanged.
  Asm a = callWith("_unescapeXML", pushed({"a&amp;gt;&lt;&Lt;&#x20;"}));
  a.raw(callWith("_unescapeXML", pushed({""})).bytes());
  a.raw(callWith("_escapeXML", Asm()).bytes());
  // Without a hosting page, `available` traces false.
  pushInterface(a).push({"available"}).getMember().trace();
  Traced t = runActions(8, a);
  EXPECT_EQ(t.lines, (Lines{"a&gt;<&Lt;&#x20;", "null", "null", "false"}));
}

TEST(ExternalInterface, XmlBackToValues) {
  // r = _toAS(new XML(_toXML({a: [5, true], s: "x&y"})).firstChild)
  Asm code;
  code.push({"r"});
  // Builds {a: [5, true], s: "x&y"}. The array op takes its 2 items with 5 on top as element 0.
  // The next op pairs the two name/value pairs below the count 2 into an object.
  code.push({"s", "x&y", "a", true, 5, 2}).op(0x42).push({2}).op(0x43);
  code.push({1});
  pushInterface(code).push({"_toXML"}).callMethod();
  // new XML(<the XML string>) with one argument. Its firstChild is the outer element that _toAS
  // reads back.
  code.push({1, "XML"}).op(0x40).push({"firstChild"}).getMember();
  code.push({1});
  pushInterface(code).push({"_toAS"}).callMethod();
  code.op(0x1D);  // r = …
  // The array element 5 and the boolean true must survive the round trip as "5" and "true", and
  // "x&y" must come back unescaped.
  code.push({"r"}).getVar().push({"a"}).getMember().push({0}).getMember().trace();
  code.push({"r"}).getVar().push({"a"}).getMember().push({1}).getMember().trace();
  code.push({"r"}).getVar().push({"s"}).getMember().trace();
  Traced t = runActions(8, code);
  ASSERT_TRUE(t.result.ok()) << t.result.message;
  EXPECT_EQ(t.lines, (Lines{"5", "true", "x&y"}));
}

TEST(ExternalInterface, NestingIsBounded) {
  // o.o = o: the XML form stops at a fixed depth instead of recursing forever.
  Asm code;
  // o is made with zero properties and then stored in a variable.
  code.push({"o", 0}).op(0x43).op(0x1D);
  // o.o = o: the value pushed last is o itself, which makes a cycle.
  code.push({"o"}).getVar().push({"o"}).push({"o"}).getVar().setMember();
  code.push({"o"}).getVar().push({1});
  // Only checks that _toXML returns on the cyclic object and that comparing its length with 0
  // traces true. The stopping depth itself is not checked.
  pushInterface(code).push({"_toXML"}).callMethod().push({"length"}).getMember().push({0}).op(0x67).trace();
  Traced t = runActions(8, code);
  ASSERT_TRUE(t.result.ok()) << t.result.message;
  EXPECT_EQ(t.lines, Lines{"true"});
}

}  // namespace
