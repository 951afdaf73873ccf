// JSON string literals, for the toolkit's dump and the screen server alike.
#pragma once

#include <string>
#include <string_view>

namespace emu {

// A UTF-8 text as a JSON string literal, quotes included; control characters are escaped,
// everything else is kept byte for byte.
std::string JsonQuote(std::string_view utf8);
void AppendJsonQuoted(std::string& out, std::string_view utf8);

}  // namespace emu
