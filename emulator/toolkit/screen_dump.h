// A window's controls as the dump's "controls" array (emulator/protocol/dump_document.h
// has the whole document and its format), sent with the window's frames. The array is
// kept within the screen's bound (screenproto::kMaxControlsBytes): past it, the texts of
// the controls still to come are left out (a list of a great many rows lists its first
// rows' texts), and should the controls themselves not fit, the last ones.
#pragma once

#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "emulator/protocol/dump_document.h"
#include "emulator/protocol/protocol.h"
#include "platform/types.h"

class UiWin;

namespace emu {

struct DumpPart {
    DumpPart(std::u16string t, RECT r, std::vector<std::u16string> m = {})
        : text(std::move(t)), rect(r), more(std::move(m)) {}
    std::u16string text;
    RECT rect;  // screen coordinates (may reach beyond the control's part on view)
    std::vector<std::u16string> more;  // what else it shows
};

struct DumpControl {
    std::string type;
    DWORD id = 0;
    RECT rect = {0, 0, 0, 0};  // screen coordinates
    RECT shown = {0, 0, 0, 0}; // the part of rect on view
    std::vector<std::u16string> texts;
    bool enabled = true;
    bool focused = false;
    bool hasParts = false;  // the control has tappable parts (maybe none on view)
    std::vector<DumpPart> parts;
};

// A window's visible controls, hosted ones in hosting order, each followed by its
// visible children (depth first), at screen coordinates: `hosted` are the window's hosted
// controls, `windowRect` its rectangle on the screen. (mz_wnd_internal.h has the same for
// a CMzWnd.)
std::vector<DumpControl> CollectControls(const std::vector<UiWin*>& hosted, const RECT& windowRect);
std::string ControlsJson(const std::vector<DumpControl>& controls,
                         size_t limit = screenproto::kMaxControlsBytes);

// A control's class name as the dump gives it: demangled, e.g. "UiListEx".
std::string TypeName(const std::type_info& type);

}  // namespace emu
