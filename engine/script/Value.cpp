/*
 * Converts primitive script values to numbers, strings and booleans by the rules of the movie's
 * SWF version, formats numbers in decimal and other radices, compares property names with ASCII
 * case folding, and repairs or orders UTF-8 text through UTF-16. primitiveToNumber,
 * primitiveToString and toBoolean dispatch on the value's type; text becomes a number through
 * stringToNumber, which hands SWF 4 text to leadingNumber and otherwise tries hexadecimal, then
 * octal, then the strict decimal grammar. toUint32 and toInt32 wrap doubles modulo 2^32, while
 * clampToInt clamps them.
 */
#include "engine/script/Value.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "engine/format/Utf16.h"

namespace plavex::script {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexDigit(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The decimal grammar: digits [. digits] [e [sign] digits], at least one digit in the mantissa.
bool isDecimal(std::string_view s) {
  // digits counts both sides of the point, so "5." and ".5" pass and "." fails; an exponent needs
  // a digit and nothing may follow, so "1e" and "5 " fail.
  std::size_t i = 0, digits = 0;
  while (i < s.size() && isDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && isDigit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t expDigits = 0;
    while (i < s.size() && isDigit(s[i])) ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  return i == s.size();
}

}  // namespace

std::string numberToString(double n) {
  if (std::isnan(n)) return "NaN";
  if (std::isinf(n)) return n > 0 ? "Infinity" : "-Infinity";
  // Both zeros print as "0".
  if (n == 0) return "0";
  char buf[40];
  // Fifteen significant digits: 0.1 prints "0.1", 1e21 "1e+21", 0.00001 "1e-05" before the
  // exponent is trimmed below.
  std::snprintf(buf, sizeof buf, "%.15g", n);
  std::string s = buf;
  // %.15g rounds the largest double, 1.7976931348623157e+308, up to 1.79769313486232e+308, which
  // reads back as infinity.
  if (std::fabs(n) > 1.7e308 && std::isinf(std::strtod(buf, nullptr))) {
    // Rounding up would name a number past the largest one: the last digits are dropped instead.
    std::snprintf(buf, sizeof buf, "%.16e", n);
    std::string full = buf;
    const std::size_t exp = full.find('e');
    // Taking 16 characters (17 with a minus sign) gives "1.79769313486231" for that value: 15
    // significant digits cut, not rounded; trailing zeros and a bare point then go.
    std::string mantissa = full.substr(0, std::min<std::size_t>(exp, full[0] == '-' ? 17 : 16));
    while (mantissa.back() == '0') mantissa.pop_back();
    if (mantissa.back() == '.') mantissa.pop_back();
    s = mantissa + full.substr(exp);
  }
  auto e = s.find('e');
  if (e == std::string::npos) return s;
  // "1e-05" -> "1e-5"; "1e+21" stays.
  std::string mantissa = s.substr(0, e);
  char sign = s[e + 1];
  std::string exponent = s.substr(e + 2);
  while (exponent.size() > 1 && exponent[0] == '0') exponent.erase(0, 1);
  return mantissa + 'e' + sign + exponent;
}

std::string numberToRadixString(double n, int radix) {
  // Radix 10 and radices outside 2..36 use the decimal form, fraction and exponent included.
  if (radix == 10 || radix < 2 || radix > 36) return numberToString(n);
  // The player truncates to a 32-bit integer the way the processor does: NaN and values
  // out of range become -2^31, whose digits come out of signed remainders ("-/000…" in
  // radix 2), as they do in the player.
  std::int32_t i = std::isfinite(n) && n > -2147483649.0 && n < 2147483648.0 ? static_cast<std::int32_t>(n)
                                                                             : std::numeric_limits<std::int32_t>::min();
  // In range, the cast truncates toward zero: 255.9 in radix 16 gives "ff", -255 gives "-ff".
  const bool negative = i < 0;
  std::int64_t u = i;
  if (negative) u = -u;
  if (u > std::numeric_limits<std::int32_t>::max()) u = std::numeric_limits<std::int32_t>::min();  // -(-2^31) stays
  std::string out;
  // Digits come out least significant first and are inserted at the front; the do loop makes 0
  // print as "0".
  do {
    auto d = static_cast<int>(u % radix);
    out.insert(out.begin(), static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10));
    u /= radix;
  } while (u != 0);
  if (negative) out.insert(out.begin(), '-');
  return out;
}

// SWF 4 reads the longest number at the start of the text, 0 when there is none.
double leadingNumber(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && isSpace(s[i])) ++i;
  std::size_t start = i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < s.size() && isDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && isDigit(s[i])) ++i, ++digits;
  }
  // Text without a mantissa digit, such as "-" or "abc", gives 0; "  -7abc" gives -7.
  if (digits == 0) return 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    std::size_t e = i + 1;
    if (e < s.size() && (s[e] == '+' || s[e] == '-')) ++e;
    std::size_t expDigits = 0;
    while (e < s.size() && isDigit(s[e])) ++e, ++expDigits;
    // An exponent without digits is left out of the span: "12e" gives 12, "3.5e2x" gives 350.
    if (expDigits) i = e;
  }
  return std::strtod(std::string(s.substr(start, i - start)).c_str(), nullptr);
}

double stringToNumber(std::string_view s, int swfVersion) {
  if (swfVersion < 5) return leadingNumber(s);
  const double fail = kNaN;
  std::size_t i = 0;
  while (i < s.size() && isSpace(s[i])) ++i;
  std::string_view rest = s.substr(i);
  if (rest.empty()) return fail;
  bool negative = false;
  std::string_view body = rest;
  if (body[0] == '+' || body[0] == '-') {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  // Hexadecimal and octal read as 32-bit integers (wrapping), the sign applied after.
  auto integer = [&](std::string_view digits, std::uint32_t base) -> double {
    std::uint32_t v = 0;
    for (char c : digits) {
      int d = hexDigit(c);
      if (d < 0 || static_cast<std::uint32_t>(d) >= base) return fail;
      v = v * base + static_cast<std::uint32_t>(d);
    }
    // Accumulation wraps mod 2^32 and the result reads as signed: "0xFFFFFFFF" gives -1, "-0x10"
    // gives -16.
    double n = static_cast<double>(static_cast<std::int32_t>(v));
    return negative ? -n : n;
  };
  // "0x" alone is too short here and fails the decimal check, giving NaN.
  if (body.size() > 2 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X')) return integer(body.substr(2), 16);
  // A leading zero followed by octal digits only is octal ("010" is 8), unless white space led.
  if (i == 0 && body.size() > 1 && body[0] == '0' && body.find_first_not_of("01234567") == std::string_view::npos)
    return integer(body, 8);
  // "08" holds a non-octal digit and " 010" had leading space, so both read as decimal, 8 and 10;
  // "0" alone is decimal too.
  if (!isDecimal(body)) return fail;
  std::string text(rest);
  // rest keeps the sign for strtod; the grammar check keeps forms such as "Infinity" or "nan" from
  // reaching it.
  return std::strtod(text.c_str(), nullptr);
}

double primitiveToNumber(const Value& v, int swfVersion) {
  switch (v.type()) {
    case Type::Undefined:
    case Type::Null: return swfVersion < 7 ? 0.0 : kNaN;
    case Type::Boolean: return v.boolean() ? 1.0 : 0.0;
    case Type::Number: return v.number();
    case Type::String: return stringToNumber(v.string(), swfVersion);
    case Type::Object: return kNaN;
  }
  // Reached only for a type outside the enumeration.
  return kNaN;
}

std::string primitiveToString(const Value& v, int swfVersion) {
  switch (v.type()) {
    case Type::Undefined: return swfVersion < 7 ? "" : "undefined";
    case Type::Null: return "null";
    case Type::Boolean: return v.boolean() ? "true" : "false";
    case Type::Number: return numberToString(v.number());
    case Type::String: return v.string();
    case Type::Object: return "[object Object]";
  }
  return {};
}

bool toBoolean(const Value& v, int swfVersion) {
  switch (v.type()) {
    case Type::Undefined:
    case Type::Null: return false;
    case Type::Boolean: return v.boolean();
    case Type::Number: return v.number() != 0 && !std::isnan(v.number());
    case Type::String: {
      // From SWF 7 any non-empty string is true, "0" included; earlier the string's number
      // decides, so "0" and "abc" are false and "1" is true.
      if (swfVersion >= 7) return !v.string().empty();
      double n = stringToNumber(v.string(), swfVersion);
      return n != 0 && !std::isnan(n);
    }
    case Type::Object: return true;
  }
  return false;
}

// 4294967295 becomes -1 through the modular conversion to int32.
std::int32_t toInt32(double n) { return static_cast<std::int32_t>(toUint32(n)); }

std::uint32_t toUint32(double n) {
  if (!std::isfinite(n)) return 0;
  if (n >= -2147483648.0 && n < 4294967296.0) {
    // Negatives pass through int64 so the step to uint32 wraps: -1 and -1.5 both give 4294967295.
    return n >= 0 ? static_cast<std::uint32_t>(n) : static_cast<std::uint32_t>(static_cast<std::int64_t>(n));
  }
  // Larger magnitudes are reduced after truncation: 4294967297 gives 1; -4294967297 gives fmod -1,
  // lifted to 4294967295.
  double m = std::fmod(std::trunc(n), 4294967296.0);
  if (m < 0) m += 4294967296.0;
  return static_cast<std::uint32_t>(m);
}

int clampToInt(double n) {
  if (std::isnan(n)) return 0;
  constexpr double limit = 1073741824.0;
  // Values are held to ±2^30: 5e9 gives 1073741824, -2.7 gives -2.
  return static_cast<int>(std::clamp(std::trunc(n), -limit, limit));
}

double toInteger(double n) {
  if (std::isnan(n)) return 0;
  // Infinities pass through unchanged.
  return std::trunc(n);
}

std::string foldName(std::string_view name) {
  std::string out(name);
  // Only ASCII letters fold; other bytes are copied, so the key keeps the input's length.
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool namesEqual(std::string_view a, std::string_view b, bool caseSensitive) {
  // Comparing lengths first is valid because folding keeps every byte in place.
  if (a.size() != b.size()) return false;
  if (caseSensitive) return a == b;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::u16string toUtf16(std::string_view s) { return swf::toUtf16(s); }

namespace {
std::u32string codePoints(std::string_view s) {
  std::u16string units = swf::toUtf16(s);
  std::u32string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    // A high surrogate followed by a low one is joined: 0xD83D, 0xDE00 gives 0x1F600; an unpaired
    // one stays its own code point.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    }
    out.push_back(c);
  }
  return out;
}
}  // namespace

std::string withoutLoneSurrogates(const std::string& s) {
  // Surrogates are written with a 0xED lead byte; most text has none.
  if (s.find('\xED') == std::string::npos) return s;
  std::u16string units = swf::toUtf16(s);
  // Valid pairs are stepped over together; any other unit from 0xD800 to 0xDFFF becomes U+FFFD.
  for (std::size_t i = 0; i < units.size(); ++i) {
    char16_t c = units[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      units[i] = 0xFFFD;
    }
  }
  return swf::fromUtf16(units);
}

bool textLess(std::string_view a, std::string_view b) {
  // Plain ASCII on both sides needs no decoding.
  auto ascii = [](std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  };
  // For ASCII, byte order is code point order.
  if (ascii(a) && ascii(b)) return a < b;
  // Code points are compared rather than UTF-16 units, so U+1F600 sorts after U+FF01 instead of
  // before; a proper prefix sorts first.
  return codePoints(a) < codePoints(b);
}

std::string fromUtf16(std::u16string_view s) { return swf::fromUtf16(s); }

}  // namespace plavex::script
