// The phone's parsers of outside input: automation scripts (files and socket lines) and
// the control trees apps send as JSON, with the screen's text search over them.
// The first byte picks the parser.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "emulator/phone/script.h"
#include "emulator/protocol/control_texts.h"
#include "emulator/screen/screen_texts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1) {
        std::string error;
        auto script = emu::Script::Parse(text, "/base", "fuzz", &error);
        if (script)
            for (const auto& c : script->Commands())
                if (c.line <= 0) __builtin_trap();
    } else if (auto parsed = emu::ControlTree::Parse(text)) {
        // The tree as a window's on a screen of its own.
        auto tree = std::make_shared<const emu::ControlTree>(std::move(*parsed));
        emu::WindowStack stack;
        auto window = std::make_unique<emu::ScreenWindow>();
        window->rect = {0, 30, 480, 720};
        window->visible = true;
        window->controls = tree;
        stack.Create(std::move(window));
        emu::ControlTexts controls(*tree);
        emu::ScreenTexts screen(stack);
        std::string why;
        emu::ScreenTexts::Point at;
        emu::ScreenTexts::Scroll scroll;
        std::vector<std::string> texts;
        for (const auto& spot : controls.Spots()) {
            controls.TouchPoint(spot.control, spot.shown);
            for (std::string_view t : controls.Texts(spot)) {
                // Every text a place shows answers to itself, its blanks aside.
                while (!t.empty() && (t.front() == ' ' || t.front() == '\t' || t.front() == '\r' || t.front() == '\n'))
                    t.remove_prefix(1);
                while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r' || t.back() == '\n'))
                    t.remove_suffix(1);
                if (!controls.Shows(spot, t)) __builtin_trap();
                texts.emplace_back(t);
            }
        }
        for (const auto& t : texts) {
            controls.FindFields(t);
            screen.Target(t, {}, &at, &why);
            // Texts stand in for class names too.
            screen.Target(t, t, &at, &why);
            screen.Field(t, &at, &why);
            screen.Anchor(true, t, 1, 1, &at, &why);
            screen.Anchor(false, t, 1, 1, &at, &why);
            screen.FindScroll(t, &scroll, &why);
        }
        screen.KeysReachAField(&why);
    }
    return 0;
}
