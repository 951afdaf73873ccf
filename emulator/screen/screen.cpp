#include "emulator/screen/screen.h"

#include <algorithm>
#include <ctime>

#include "emulator/gfx/paint.h"
#include "emulator/gfx/png_writer.h"
#include "emulator/gfx/text_renderer.h"
#include "emulator/protocol/protocol.h"

namespace emu {

using namespace screenproto;

Screen::Screen() : m_surface(kScreenWidth, kScreenHeight) {}

void Screen::Compose(const WindowStack& stack, const PhoneStatus& status) {
    m_surface.ResetClip();
    m_compositor.Compose(stack, m_surface);
    DrawStatusBar(status);
}

RECT Screen::Update(const WindowStack& stack, const PhoneStatus& status, const RECT& area,
                    bool statusBar) {
    m_surface.ResetClip();
    bool any = area.left < area.right && area.top < area.bottom;
    if (any) m_compositor.Compose(stack, m_surface, area);
    if (!statusBar && !(any && area.top < kStatusBarHeight)) return area;
    DrawStatusBar(status);
    if (!any) return {0, 0, kScreenWidth, kStatusBarHeight};
    return {0, std::min<LONG>(area.top, 0), kScreenWidth, std::max<LONG>(area.bottom, kStatusBarHeight)};
}

void Screen::DrawStatusBar(const PhoneStatus& status) {
    RECT bar = {0, 0, kScreenWidth, kStatusBarHeight};
    m_surface.FillRect(bar, 0xFF1B1F24);
    m_surface.FillRect({0, kStatusBarHeight - 1, kScreenWidth, kStatusBarHeight}, 0xFF2E343B);

    // Signal bars on the left.
    for (int i = 0; i < 4; ++i) {
        int h = 5 + i * 3;
        m_surface.FillRect({10 + i * 5, 21 - h, 13 + i * 5, 21}, 0xFFE8ECEF);
    }
    TextStyle small;
    small.pixelSize = 14;
    small.color = 0xFFE8ECEF;
    DrawText(m_surface, {34, 0, 200, kStatusBarHeight}, u"Lumenframe", small);

    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char16_t clock[6] = {char16_t(u'0' + tm.tm_hour / 10), char16_t(u'0' + tm.tm_hour % 10), u':',
                         char16_t(u'0' + tm.tm_min / 10), char16_t(u'0' + tm.tm_min % 10), 0};
    TextStyle mid = small;
    mid.pixelSize = 16;
    mid.align = TextAlign::Center;
    DrawText(m_surface, {180, 0, 300, kStatusBarHeight}, clock, mid);

    // Battery on the right.
    DrawRectOutline(m_surface, {440, 9, 464, 21}, 1, 2, 0xFFE8ECEF);
    m_surface.FillRect({464, 12, 467, 18}, 0xFFE8ECEF);
    m_surface.FillRect({442, 11, 459, 19}, 0xFF7ED37E);

    if (status.locked) {
        // A padlock left of the battery.
        DrawRectOutline(m_surface, {413, 5, 423, 16}, 2, 4, 0xFFFFC857);
        m_surface.FillRect({410, 12, 426, 24}, 0xFFFFC857);
    }
}

bool Screen::SavePng(const std::string& path) const { return SaveSurfacePng(m_surface, path); }

}  // namespace emu
