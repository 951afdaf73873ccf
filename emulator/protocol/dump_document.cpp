/*
 * Builds the screen's JSON document by appending to one string, windows in the order given. Window
 * fields are written here, while each window's controls array is pasted in as finished text,
 * neither parsed nor checked. Texts pass from UTF-16 to UTF-8 before they are quoted.
 */
#include "emulator/protocol/dump_document.h"

#include "emulator/device/utf_text.h"
#include "emulator/protocol/json_text.h"

namespace emu {

std::string Utf8(std::u16string_view text) { return ToUtf8Lossy(text); }

std::u16string Utf16(std::string_view utf8) { return ToUtf16(utf8); }

void AppendJsonString(std::string& out, std::u16string_view text) {
    AppendJsonQuoted(out, Utf8(text));
}

void AppendJsonRect(std::string& out, const RECT& r) {
    // Edges become a size: left 10, top 20, right 110, bottom 70 gives [10, 20, 100, 50].
    out += '[' + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " +
           std::to_string(r.right - r.left) + ", " + std::to_string(r.bottom - r.top) + ']';
}

std::string DocumentJson(const std::vector<DumpWindow>& frontFirst) {
    std::string out = "{\"windows\": [";
    for (size_t i = 0; i < frontFirst.size(); ++i) {
        const DumpWindow& w = frontFirst[i];
        if (i) out += ", ";
        out += "{\"pid\": " + std::to_string(w.pid) + ", \"class\": ";
        AppendJsonString(out, w.className);
        out += ", \"title\": ";
        AppendJsonString(out, w.title);
        out += ", \"rect\": ";
        AppendJsonRect(out, w.rect);
        out += ", \"visible\": ";
        out += w.visible ? "true" : "false";
        out += ", \"controls\": ";
        // An empty string would leave the key without a value and spoil the whole document, hence
        // the [].
        out += w.controlsJson.empty() ? "[]" : w.controlsJson;
        out += '}';
    }
    out += "]}\n";
    return out;
}

}  // namespace emu
