// The status strip beside the phone's screen in its window: the lock and the switch gate,
// the links the phone ignores, the latest screenshot, the modem, and the emulator's keys.
// Drawn from a PhoneStatus alone, so what it shows is the same with or without a window.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "emulator/screen/phone_status.h"

class Surface;

namespace emu {

constexpr int kStripWidth = 260;

struct StripLine {
    enum class Style { Heading, Text, Warning };
    Style style;
    std::u16string text;  // as drawn: a path too wide for the strip is cut in its middle
    int height;           // pixels, the space below included
};

// The lines from the strip's top, in order (the keys at its foot are not among them).
std::vector<StripLine> StripLines(const PhoneStatus& status);

// Paints the strip: kStripWidth x the screen's height (`strip` must have that size).
// Lines that would run into the keys at the foot are left out.
void DrawStatusStrip(Surface& strip, const PhoneStatus& status);

// The text as it fits `width` pixels at `pixelSize`: itself, or its start and its end
// joined by "…" (a path keeps its root and its file's name).
std::u16string ElideMiddle(std::u16string_view text, int pixelSize, int width);

}  // namespace emu
