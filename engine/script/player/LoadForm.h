#pragma once
// Variables as movies send and load them: "name=value&name2=value2", url-encoded, and
// the text of loaded files in the encoding the movie asks for.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plavex::script {

using FormVariables = std::vector<std::pair<std::string, std::string>>;

// Every byte but letters and digits becomes %XX, as escape() writes it.
std::string escapeForm(std::string_view text);
// %XX and '+' (a space) decoded; a broken escape stays as written.
std::string unescapeForm(std::string_view text);
// "a=1&b=2" from the pairs, in their order.
std::string encodeForm(const FormVariables& variables);
// The pairs of "a=1&b=2" in their order; a part without '=' has an empty value, empty parts are skipped.
FormVariables decodeForm(std::string_view text);

// Loaded bytes as UTF-8 text. A byte-order mark (UTF-8, UTF-16) decides; without one the
// bytes are GBK when the movie set System.useCodepage, UTF-8 otherwise.
std::string decodeLoadedText(std::string_view bytes, bool useCodepage);
// Variables from loaded bytes: the pairs are split and unescaped first, then each is read
// as decodeLoadedText says (a UTF-16 file is read as text first).
FormVariables decodeLoadedForm(std::string_view bytes, bool useCodepage);
// Text to send: GBK when the movie set System.useCodepage (characters GBK lacks become '?').
std::string encodeSentText(std::string_view utf8, bool useCodepage);

}  // namespace plavex::script
