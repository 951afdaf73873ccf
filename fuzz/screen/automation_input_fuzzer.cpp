// The screen server's parsers of outside input: automation scripts (files and socket
// lines) and the control trees apps send as JSON, with the text search over them.
// The first byte picks the parser.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "emulator/screen/control_texts.h"
#include "emulator/screen/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1) {
        std::string error;
        auto script = emu::Script::Parse(text, "/base", "fuzz", &error);
        if (script)
            for (const auto& c : script->Commands())
                if (c.line <= 0) __builtin_trap();
    } else if (auto tree = emu::ControlTree::Parse(text)) {
        std::vector<std::string> texts;
        emu::ControlTexts::Collect(*tree, &texts);
        int x = 0, y = 0;
        emu::ControlTexts::Place place;
        for (const auto& t : texts) {
            if (!emu::ControlTexts::ShowsTextContaining(*tree, t)) __builtin_trap();
            emu::ControlTexts::FindTarget(*tree, t, &x, &y);
            emu::ControlTexts::FindFields(*tree, t);
            // Texts stand in for class names too.
            emu::ControlTexts::FindControl(*tree, t, {}, &place);
            emu::ControlTexts::FindPlace(*tree, t, t, {}, &place);
        }
    }
    return 0;
}
