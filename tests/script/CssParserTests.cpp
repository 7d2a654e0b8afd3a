// The CSS text TextField.StyleSheet.parseCSS accepts, and what it makes of it.
#include <gtest/gtest.h>

#include "engine/script/CssParser.h"

using namespace plavex::script;

namespace {

// A parse result written out as "selector{name=value;...}" per rule, or "fault".
std::string describe(const std::optional<std::vector<CssRule>>& rules) {
  // parseCss returns no value on any syntax fault, and that prints as "fault". An empty rule list
  // prints as nothing, so "" and "fault" stay distinct.
  if (!rules) return "fault";
  std::string out;
  for (const CssRule& r : *rules) {
    out += r.selector + "{";
    // Properties print in stored order, each closed by ";", so a rule with none prints as
    // "selector{}".
    for (const auto& [name, value] : r.properties) out += name + "=" + value + ";";
    out += "}";
  }
  return out;
}

struct CssCase {
  const char* text;
  const char* expected;
};

// A comma list makes one rule per selector, each with the same properties. In a dashed name, each
// dash is dropped and the letter after it is uppercased, while a second dash is kept. A space
// inside a selector or a name, an unclosed value, or text after the last rule gives a fault.
TEST(CssParser, RulesAndFaults) {
  const CssCase cases[] = {
      {"one { color: red; }", "one{color=red;}"},
      // Values keep their trailing spaces, names the ones before the colon.
      {"one { kerning: 5 }", "one{kerning=5 ;}"},
      {"key {  property  :   test    value    }", "key{property  =test    value    ;}"},
      {"a, b { kerning: 5 }", "a{kerning=5 ;}b{kerning=5 ;}"},
      {"a}{}", "a}{}"},
      {"a{", "a{}"},
      {"a{:}", "a{}"},
      {"a{key:}", "a{key=;}"},
      {"a{key:;", "a{key=;}"},
      {"b{;;key: value;;other: value;}", "b{;;key=value;;other=value;}"},
      {"e{key;other: value;}", "e{key;other=value;}"},
      {"a{name}b{:value}", "a{name}b{=value;}"},
      {"k{name-with-dashes: v;this--one: v;UPPER-DASHES: v}", "k{nameWithDashes=v;this-one=v;UPPERDASHES=v;}"},
      {"", ""},
      {"long key { kerning: 5 }", "fault"},
      {"{color:}", "fault"},
      {"name", "fault"},
      {"a{name}", "fault"},
      {"a{:", "fault"},
      {"a{key:value", "fault"},
      {"a{;;key: value;other: value;;}", "fault"},
      {"key {property with space: value; }", "fault"},
      {"one { color: blue; }; this isn't valid!", "fault"},
  };
  for (const auto& c : cases) EXPECT_EQ(describe(parseCss(c.text)), c.expected) << c.text;
}

// Two large inputs must both finish: 200000 open braces end in a fault, and 20000 small rules all
// come back, one rule per selector.
TEST(CssParser, LongHostileTextEnds) {
  std::string text(200000, '{');
  EXPECT_EQ(describe(parseCss(text)), "fault");
  std::string many;
  for (int i = 0; i < 20000; ++i) many += "a" + std::to_string(i) + "{x:1}";
  auto rules = parseCss(many);
  ASSERT_TRUE(rules);
  EXPECT_EQ(rules->size(), 20000u);
}

}  // namespace
