// Letter case of UTF-16 code units, one unit to one unit, as the player maps it.
#pragma once

#include <string>

namespace plavex::script {

char16_t upperCaseUnit(char16_t c);
char16_t lowerCaseUnit(char16_t c);
std::u16string toUpperCase(std::u16string s);
std::u16string toLowerCase(std::u16string s);

}  // namespace plavex::script
