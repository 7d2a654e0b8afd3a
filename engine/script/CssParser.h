#pragma once
// The style sheet text TextField.StyleSheet.parseCSS reads, parsed the way the reference
// player does: selectors without spaces, property names turned from dashed-words to
// camelCase, values taken as written up to ';' or '}'. A text with any fault gives
// nothing at all (the player then keeps the styles it had).

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plavex::script {

struct CssRule {
  std::string selector;
  std::vector<std::pair<std::string, std::string>> properties;  // in the order written
};

std::optional<std::vector<CssRule>> parseCss(std::string_view text);

// "font-size" -> "fontSize": a dash goes and the character after it is upper-cased.
std::string cssPropertyName(std::string_view name);

}  // namespace plavex::script
