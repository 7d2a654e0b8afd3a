// ASnative and ASSetNative: built-in methods by class and index number.
#include <gtest/gtest.h>

#include "ScriptTestSupport.h"

using namespace plavex::script;
using namespace plavex::script::testing;

namespace {

using Lines = std::vector<std::string>;

// o = {}; ASSetNative(o, classId, names, first)
Asm setNative(int classId, const std::string& names, int first) {
  Asm a;
  // Stores the new empty object as a local named o, so the lookups of o below find it.
  a.push({"o", 0}).op(0x43).op(0x3C);
  a.push({first, names, classId, "o"}).getVar().push({4, "ASSetNative"}).callFunction().pop();
  return a;
}

TEST(NativeTable, ASnativeReachesMathAndDate) {
  Asm a;
  // ASnative reads the class first and the index second: 200 and 0 are its two arguments, and the
  // returned function is then called directly, through an undefined method name, with -3.
  a.push({-3, 1, 0, 200, 2, "ASnative"}).callFunction().push({Undef{}}).callMethod().trace();  // abs(-3)
  a.push({"d", 1234, 1, "Date"}).op(0x40).op(0x3C);
  a.push({"d"}).getVar().push({"t", 16, 103, 2, "ASnative"}).callFunction().setMember();
  a.push({0, "d"}).getVar().push({"t"}).callMethod().trace();
  // A class number with no entries still returns, and the trace shows the script sees undefined
  // there.
  a.push({0, 999, 2, "ASnative"}).callFunction().op(0x44).trace();
  Traced t = runActions(8, a);
  ASSERT_TRUE(t.result.ok()) << t.result.message;
  EXPECT_EQ(t.lines, (Lines{"3", "1234", "undefined"}));
}

struct SetNativeCase {
  int version;
  const char* names;
  int first;
  const char* member;
  const char* expected;
};

TEST(NativeTable, ASSetNativeCountsEveryEntryAndHonoursVersions) {
  const SetNativeCase cases[] = {
      {8, ",x", 0, "x", "2"},          // index 1: min(2, 5)
      {8, "a,,x", 0, "x", "5"},        // index 2: max
      {8, ",,,x", -1, "x", "5"},       // from -1: index 2, max
      {8, " x ", 1, " x ", "2"},       // names keep their spaces
      {7, "8x", 1, "x", "undefined"},  // needs SWF 8
      {8, "8x", 1, "x", "2"},
      {7, "7x", 1, "x", "2"},
      {7, "2x", 1, "2x", "2"},         // not a version
      {7, "10x", 1, "x", "undefined"},
  };
  for (const auto& c : cases) {
    // Each case installs class 200 entries on o from `first` on. An empty name still takes an
    // index, so ",x" from 0 puts x at index 1.
    Asm a = setNative(200, c.names, c.first);
    // o[member](2, 5): per the case notes, index 1 traces the smaller value 2 and index 2 the
    // larger 5, and a name that was never installed traces undefined.
    a.push({5, 2, 2, "o"}).getVar().push({c.member}).callMethod().trace();
    Traced t = runActions(c.version, a);
    ASSERT_TRUE(t.result.ok()) << t.result.message;
    EXPECT_EQ(t.lines, Lines{c.expected}) << c.names << " in SWF " << c.version;
  }
}

}  // namespace
