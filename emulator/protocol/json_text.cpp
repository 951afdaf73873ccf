/*
 * Writes a JSON string literal in one pass over the bytes, escaping as it goes.
 */
#include "emulator/protocol/json_text.h"

#include <cstdio>

namespace emu {

void AppendJsonQuoted(std::string& out, std::string_view utf8) {
    out += '"';
    // Unsigned matters: where char is signed, the bytes of non-ASCII characters would be negative
    // and pass the c < 0x20 test.
    for (unsigned char c : utf8) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
}

std::string JsonQuote(std::string_view utf8) {
    std::string out;
    AppendJsonQuoted(out, utf8);
    return out;
}

}  // namespace emu
