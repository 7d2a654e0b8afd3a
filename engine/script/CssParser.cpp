/*
 * Parses style sheet text in one forward pass: parseCss builds a CssReader, whose rules()
 * alternates readSelectors and readBlock until only spaces remain. Every selector of a group
 * becomes its own rule carrying the block's properties. Any fault returns nullopt for the whole
 * text, so rules parsed before it are lost too.
 */
#include "engine/script/CssParser.h"

#include <cctype>

namespace plavex::script {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

class CssReader {
 public:
  explicit CssReader(std::string_view text) : text_(text) {}

  std::optional<std::vector<CssRule>> rules() {
    std::vector<CssRule> out;
    skipSpaces();
    while (!atEnd()) {
      std::vector<std::string> selectors;
      if (!readSelectors(selectors)) return std::nullopt;
      std::vector<std::pair<std::string, std::string>> properties;
      if (!readBlock(properties)) return std::nullopt;
      // The property list is copied, not moved, because each selector of "a, b { ... }" needs its
      // own copy.
      for (std::string& s : selectors) out.push_back(CssRule{std::move(s), properties});
      skipSpaces();
    }
    return out;
  }

 private:
  bool atEnd() const { return pos_ >= text_.size(); }
  char peek() const { return text_[pos_]; }
  void skipSpaces() {
    while (!atEnd() && isSpace(peek())) ++pos_;
  }

  // "a, b {": names end at a space, a comma or the brace; a space inside one is a fault.
  bool readSelectors(std::vector<std::string>& out) {
    while (true) {
      skipSpaces();
      std::size_t start = pos_;
      while (!atEnd() && !isSpace(peek()) && peek() != ',' && peek() != '{') ++pos_;
      // An empty name is a fault, as in a sheet starting "{" or a group like "a, , b".
      if (pos_ == start) return false;
      out.emplace_back(text_.substr(start, pos_ - start));
      skipSpaces();
      if (atEnd()) return false;
      if (peek() == '{') {
        ++pos_;
        return true;
      }
      if (peek() != ',') return false;
      ++pos_;
    }
  }

  // After the '{': `name: value;` pairs up to '}'. A block may stop at the end of the
  // text between two pairs, but not inside one.
  bool readBlock(std::vector<std::pair<std::string, std::string>>& out) {
    while (true) {
      skipSpaces();
      // Text that ends between pairs, as in "a{x:1;", counts as a closed block.
      if (atEnd()) return true;
      if (peek() == '}') {
        ++pos_;
        return true;
      }
      std::size_t start = pos_;
      while (!atEnd() && peek() != ':' && !isSpace(peek())) ++pos_;
      skipSpaces();
      // "font size: 1" fails here: the name stops at the space and 's' is no colon.
      if (atEnd() || peek() != ':') return false;
      // Spaces before the colon stay part of the name.
      std::string name(text_.substr(start, pos_ - start));
      ++pos_;
      skipSpaces();
      std::size_t valueStart = pos_;
      while (!atEnd() && peek() != ';' && peek() != '}') ++pos_;
      if (atEnd()) return false;
      std::string value(text_.substr(valueStart, pos_ - valueStart));
      // A value may end at '}' without a ';', as in "a{x:1}".
      bool closes = peek() == '}';
      ++pos_;
      // Values keep trailing spaces ("x: 1 ;" stores "1 "); a pair with an empty name is read but
      // dropped.
      if (!name.empty()) out.emplace_back(cssPropertyName(name), std::move(value));
      if (closes) return true;
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

std::string cssPropertyName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '-' && i + 1 < name.size()) {
      // "font-size" gives "fontSize". A trailing dash is dropped, and "a--b" gives "a-b" because
      // the second dash is the character upper-cased.
      out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(name[++i]))));
    } else if (name[i] != '-') {
      out.push_back(name[i]);
    }
  }
  return out;
}

std::optional<std::vector<CssRule>> parseCss(std::string_view text) { return CssReader(text).rules(); }

}  // namespace plavex::script
