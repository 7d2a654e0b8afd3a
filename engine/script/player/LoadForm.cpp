/*
 * Escapes and unescapes url-form text and turns loaded bytes into UTF-8. Encoding percent-escapes
 * every byte outside ASCII letters and digits, then joins the variables with '=' and '&'. Decoding
 * splits on '&' and then on the first '=', and undoes '+' and valid %XX escapes. Loaded text is
 * read according to its byte-order mark: a UTF-8 mark is stripped and UTF-16 of either byte order
 * is converted by hand. Text without a mark is passed through, or converted from GBK with iconv
 * when the codepage switch is on. encodeSentText does the reverse, converting UTF-8 to GBK.
 */
#include "engine/script/player/LoadForm.h"

#include <iconv.h>

#include <cerrno>
#include <memory>

namespace plavex::script {

namespace {

// Returns -1 for anything that is not a hex digit, which unescapeForm uses to leave bad escapes as
// they are.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Writes 1 to 4 bytes by code point range: U+00E9 becomes C3 A9.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string fromUtf16(std::string_view bytes, bool bigEndian) {
  std::string out;
  // An odd trailing byte is dropped, because only whole two-byte units are read.
  const std::size_t n = bytes.size() / 2;
  auto unit = [&](std::size_t i) -> char32_t {
    auto hi = static_cast<unsigned char>(bytes[2 * i + (bigEndian ? 0 : 1)]);
    auto lo = static_cast<unsigned char>(bytes[2 * i + (bigEndian ? 1 : 0)]);
    return static_cast<char32_t>(hi << 8 | lo);
  };
  for (std::size_t i = 0; i < n; ++i) {
    char32_t c = unit(i);
    // A high surrogate followed by a low one is combined: D83D DE00 gives 0x10000 + (0x3D << 10) +
    // 0x200 = 0x1F600. A surrogate without its pair becomes U+FFFD.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && unit(i + 1) >= 0xDC00 && unit(i + 1) < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 1) - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    appendUtf8(out, c);
  }
  return out;
}

struct IconvCloser {
  void operator()(void* cd) const {
    if (cd) iconv_close(static_cast<iconv_t>(cd));
  }
};

// Converts with iconv; bytes it cannot convert become `bad`.
std::string convert(std::string_view bytes, const char* to, const char* from, std::string_view bad) {
  const bool fromUtf8 = std::string_view(from) == "UTF-8";
  iconv_t raw = iconv_open(to, from);
  // When iconv cannot open the conversion, the input comes back unconverted.
  if (raw == reinterpret_cast<iconv_t>(-1)) return std::string(bytes);
  std::unique_ptr<void, IconvCloser> cd(raw);
  std::string out;
  std::string input(bytes);
  char* in = input.data();
  std::size_t inLeft = input.size();
  char buffer[4096];
  while (inLeft > 0) {
    char* o = buffer;
    std::size_t outLeft = sizeof buffer;
    std::size_t r = iconv(raw, &in, &inLeft, &o, &outLeft);
    out.append(buffer, static_cast<std::size_t>(o - buffer));
    if (r == static_cast<std::size_t>(-1)) {
      // E2BIG only means the buffer filled up; it has just been flushed, so the conversion
      // continues.
      if (errno == E2BIG) continue;
      // An invalid or cut-off sequence: mark it and go on after its first byte.
      out.append(bad);
      ++in;
      --inLeft;
      // From UTF-8 the rest of the character goes too.
      while (fromUtf8 && inLeft > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80) ++in, --inLeft;
      // Resets the conversion state before continuing after the skipped bytes.
      iconv(raw, nullptr, nullptr, nullptr, nullptr);
    }
  }
  return out;
}

}  // namespace

// A space becomes "%20", not '+': "a b" gives "a%20b".
std::string escapeForm(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

std::string unescapeForm(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out.push_back(' ');
    } else if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::string encodeForm(const FormVariables& variables) {
  std::string out;
  for (const auto& [name, value] : variables) {
    if (!out.empty()) out.push_back('&');
    out += escapeForm(name);
    out.push_back('=');
    out += escapeForm(value);
  }
  return out;
}

// Empty parts are skipped, and a part without '=' gets an empty value: "a=1&&b" gives (a,"1") and
// (b,"").
FormVariables decodeForm(std::string_view text) {
  FormVariables out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('&', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view part = text.substr(start, end - start);
    if (!part.empty()) {
      std::size_t eq = part.find('=');
      if (eq == std::string_view::npos) out.emplace_back(unescapeForm(part), std::string());
      else out.emplace_back(unescapeForm(part.substr(0, eq)), unescapeForm(part.substr(eq + 1)));
    }
    start = end + 1;
  }
  return out;
}

std::string decodeLoadedText(std::string_view bytes, bool useCodepage) {
  auto startsWith = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
  if (startsWith("\xEF\xBB\xBF")) return std::string(bytes.substr(3));
  if (startsWith("\xFF\xFE")) return fromUtf16(bytes.substr(2), false);
  if (startsWith("\xFE\xFF")) return fromUtf16(bytes.substr(2), true);
  if (useCodepage) return convert(bytes, "UTF-8", "GBK", "\xEF\xBF\xBD");
  return std::string(bytes);
}

// With a UTF-16 mark the whole text is converted before splitting. Otherwise the split is done on
// the raw bytes, and each name and value is converted afterwards, so the escapes are undone before
// any GBK conversion.
FormVariables decodeLoadedForm(std::string_view bytes, bool useCodepage) {
  if (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF")
    return decodeForm(decodeLoadedText(bytes, useCodepage));
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return decodeForm(bytes.substr(3));
  FormVariables vars = decodeForm(bytes);
  for (auto& [name, value] : vars) {
    name = decodeLoadedText(name, useCodepage);
    value = decodeLoadedText(value, useCodepage);
  }
  return vars;
}

std::string encodeSentText(std::string_view utf8, bool useCodepage) {
  if (!useCodepage) return std::string(utf8);
  // Characters GBK cannot hold become '?'.
  return convert(utf8, "GBK", "UTF-8", "?");
}

}  // namespace plavex::script
