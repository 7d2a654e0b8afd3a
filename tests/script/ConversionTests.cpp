// Conversions of values as the reference player performs them, per SWF version.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "engine/script/Value.h"

using namespace plavex::script;

namespace {

// NaN never compares equal to itself, so tables that expect NaN check it with isnan instead of
// EXPECT_EQ.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// One row for numberToString: the input number and the exact text expected for it.
struct NumberText {
  double value;
  const char* text;
};

// Results keep fifteen significant digits, so 1.0 / 3 gives fifteen threes and 0.1 + 0.2 rounds to
// "0.3". Exponent form starts at 1e15 and below 0.0001 (0.00001 gives "1e-5"), with no leading
// zeros in the exponent. Negative zero prints as "0".
TEST(NumberToString, WritesFifteenDigitsAndShortExponents) {
  const NumberText cases[] = {
      {0, "0"},          {-0.0, "0"},           {1, "1"},
      {-1.5, "-1.5"},    {0.1 + 0.2, "0.3"},    {1.0 / 3, "0.333333333333333"},
      {123456789012345, "123456789012345"},     {1e15, "1e+15"},
      {1.5e20, "1.5e+20"}, {1e21, "1e+21"},     {0.0001, "0.0001"},
      {0.00001, "1e-5"}, {1.25e-7, "1.25e-7"},  {kNaN, "NaN"},
      {kInf, "Infinity"}, {-kInf, "-Infinity"}, {4294967296.0, "4294967296"},
      {-2147483648.0, "-2147483648"},
      // Rounding that would pass the largest number drops the digits instead.
      {std::numeric_limits<double>::max(), "1.79769313486231e+308"},
      {-std::numeric_limits<double>::max(), "-1.79769313486231e+308"},
      {std::numeric_limits<double>::denorm_min(), "4.94065645841247e-324"},
  };
  for (const auto& c : cases) EXPECT_EQ(numberToString(c.value), c.text) << c.text;
}

// Only the integer part gets the radix digits: -123.1 truncates to -123, which is "-7b" in base
// 16. Base 10 keeps the fraction, as 1.5 shows.
TEST(NumberToString, RadixWritesTheIntegerPart) {
  EXPECT_EQ(numberToRadixString(255, 16), "ff");
  EXPECT_EQ(numberToRadixString(-255, 16), "-ff");
  EXPECT_EQ(numberToRadixString(5, 2), "101");
  EXPECT_EQ(numberToRadixString(35, 36), "z");
  EXPECT_EQ(numberToRadixString(1.5, 10), "1.5");
  EXPECT_EQ(numberToRadixString(-123.1, 16), "-7b");
  // NaN truncates to -2^31; its digits come from signed remainders, as in the player.
  EXPECT_EQ(numberToRadixString(std::nan(""), 2), "-/" + std::string(31, '0'));
  EXPECT_EQ(numberToRadixString(std::nan(""), 8), "-.0000000000");
}

// One row for stringToNumber: the text, the SWF version whose rules apply, and the number
// expected.
struct TextNumber {
  const char* text;
  int version;
  double expected;  // NaN compares by isnan
};

// Before version 5, the leading number is read and the rest ignored ("150a" gives 150, " 2.5e1x"
// gives 25), text with no number gives 0, hex gives 0 and "010" is decimal. From version 5, any
// trailing character gives NaN, a trailing space included. A leading zero means octal ("010" gives
// 8) unless an 8 or a 9 follows ("019" gives 19).
TEST(StringToNumber, FollowsTheVersionRules) {
  const TextNumber cases[] = {
      {"12", 6, 12},          {"  12", 6, 12},       {"-3.5", 6, -3.5},   {"+4", 6, 4},
      {"1e3", 6, 1000},       {".5", 6, 0.5},        {"5.", 6, 5},        {"0x1F", 6, 31},
      {"0XFF", 7, 255},       {"-0x10", 6, -16},     {"0x", 6, kNaN},     {"0xG", 6, kNaN},
      {"", 6, kNaN},          {"", 4, 0},            {"abc", 5, kNaN},    {"abc", 4, 0},
      {"12abc", 6, kNaN},     {"12 ", 6, kNaN},      {"1e", 6, kNaN},     {"Infinity", 7, kNaN},
      {"007", 7, 7},          {"-", 6, kNaN},        {"010", 6, 8},       {"-010", 7, -8},
      {"019", 7, 19},         {"150a", 4, 150},      {"0x96", 4, 0},      {"010", 4, 10},
      {" 2.5e1x", 4, 25},
      // Octal and hexadecimal wrap to 32 bits; white space before a leading zero makes it decimal.
      {"037777777777", 6, -1}, {"-037777777777", 6, 1}, {"0x1999999981ffffff", 6, -2113929217},
      {" 010", 6, 10},         {" -010", 6, -10},       {"+010", 6, 8},
  };
  // Each failure message names the text and the version, so the failing row can be found.
  for (const auto& c : cases) {
    double v = stringToNumber(c.text, c.version);
    if (std::isnan(c.expected)) EXPECT_TRUE(std::isnan(v)) << '"' << c.text << "\" v" << c.version;
    else EXPECT_EQ(v, c.expected) << '"' << c.text << "\" v" << c.version;
  }
}

// Version 7 is the boundary. Before it, undefined becomes "" and 0; from it, "undefined" and NaN.
// null is "null" as text, and as a number it is 0 before version 7 and NaN from it.
TEST(PrimitiveConversions, UndefinedAndNullDependOnTheVersion) {
  EXPECT_EQ(primitiveToString(Value(), 6), "");
  EXPECT_EQ(primitiveToString(Value(), 7), "undefined");
  EXPECT_EQ(primitiveToString(Value::null(), 6), "null");
  EXPECT_EQ(primitiveToNumber(Value(), 6), 0);
  EXPECT_TRUE(std::isnan(primitiveToNumber(Value(), 7)));
  EXPECT_EQ(primitiveToNumber(Value::null(), 6), 0);
  EXPECT_TRUE(std::isnan(primitiveToNumber(Value::null(), 7)));
  EXPECT_EQ(primitiveToNumber(Value(true), 7), 1);
  EXPECT_EQ(primitiveToString(Value(false), 5), "false");
}

struct BoolCase {
  Value value;
  int version;
  bool expected;
};

// Before version 7, a string is true only when its number is nonzero: "abc" (NaN) and "0" are
// false and "1" is true. From 7, any nonempty string is true, "0" included. NaN, undefined and
// null are false.
TEST(ToBoolean, StringsAreNumbersBeforeSeven) {
  const BoolCase cases[] = {
      {Value("abc"), 6, false}, {Value("abc"), 7, true}, {Value("1"), 6, true},   {Value("0"), 6, false},
      {Value("0"), 7, true},    {Value(""), 7, false},   {Value(kNaN), 7, false}, {Value(-1), 5, true},
      {Value(), 7, false},      {Value::null(), 6, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(toBoolean(c.value, c.version), c.expected) << primitiveToString(c.value, 7) << " v" << c.version;
}

struct IntCase {
  double value;
  std::int32_t expected;
};

// Values are truncated toward zero, then wrapped modulo 2^32 into the signed range: 2147483648
// gives -2^31, 4294967295 gives -1 and -4294967297 gives -1. NaN and both infinities give 0.
TEST(ToInt32, WrapsModuloTwoToThe32) {
  const IntCase cases[] = {
      {0, 0}, {1.9, 1}, {-1.9, -1}, {2147483647, 2147483647}, {2147483648.0, -2147483647 - 1},
      {4294967295.0, -1}, {4294967296.0, 0}, {-4294967297.0, -1}, {1e20, 1661992960}, {kNaN, 0}, {kInf, 0}, {-kInf, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(toInt32(c.value), c.expected) << c.value;
  EXPECT_EQ(toUint32(-1), 4294967295u);
}

// The last character needs a surrogate pair, so three characters make four UTF-16 units, and
// converting back restores the same bytes.
TEST(Utf16, RoundTripsAndCountsUnits) {
  std::string s = "a\xE4\xB8\xAD\xF0\x9F\x98\x80";  // a, 中, 😀
  auto u = toUtf16(s);
  EXPECT_EQ(u.size(), 4u);
  EXPECT_EQ(fromUtf16(u), s);
  EXPECT_EQ(toUtf16("\xFF").size(), 1u);  // a stray byte is kept, not lost
}

TEST(TextOrder, ComparesCodePoints) {
  // The comparison is case-sensitive: 'b' sorts after 'A' because uppercase letters have the lower
  // codes.
  EXPECT_TRUE(textLess("A", "B"));
  EXPECT_FALSE(textLess("b", "A"));
  // U+FF61 before U+10002, though its UTF-16 unit is above the surrogate's.
  EXPECT_TRUE(textLess("\xEF\xBD\xA1", "\xF0\x90\x80\x82"));
  EXPECT_TRUE(textLess("\xEF\xBD\xA1", "\xED\xA0\x80\xED\xB0\x82"));
}

// A lone surrogate half becomes U+FFFD, a high half followed by a low half is merged into the
// single four-byte form, and text without surrogates is unchanged.
TEST(TextOutput, LoneSurrogatesBecomeReplacementCharacters) {
  EXPECT_EQ(withoutLoneSurrogates("a\xED\xA0\xBD" "b"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(withoutLoneSurrogates("\xED\xA0\x80\xED\xB0\x82"), "\xF0\x90\x80\x82");
  EXPECT_EQ(withoutLoneSurrogates("plain"), "plain");
}

// The third argument selects case sensitivity; false makes names compare with case folded.
TEST(Names, FoldWhenCaseInsensitive) {
  EXPECT_TRUE(namesEqual("myVar", "MYVAR", false));
  EXPECT_FALSE(namesEqual("myVar", "MYVAR", true));
}

}  // namespace
