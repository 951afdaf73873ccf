#include "emulator/screen/sdl_backend.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "emulator/device/utf_text.h"
#include "emulator/screen/protocol/protocol.h"
#include "emulator/toolkit/imaging/text_renderer.h"
#include "platform/toolkit/surface.h"

namespace emu {

using namespace screenproto;

std::unique_ptr<SdlBackend> SdlBackend::Open(std::string* error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        *error = SDL_GetError();
        return nullptr;
    }
    // SDL falls back to drivers that show nothing; unless asked for, that is no display.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
        !(asked && std::strcmp(asked, driver) == 0)) {
        *error = std::string("SDL offers only its '") + driver + "' driver";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    std::unique_ptr<SdlBackend> b(new SdlBackend());
    b->m_window = SDL_CreateWindow("Lumenframe phone", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   kScreenWidth + kStripWidth, kScreenHeight, 0);
    if (!b->m_window) {
        *error = SDL_GetError();
        return nullptr;
    }
    b->m_renderer = SDL_CreateRenderer(b->m_window, -1, 0);
    if (!b->m_renderer) b->m_renderer = SDL_CreateRenderer(b->m_window, -1, SDL_RENDERER_SOFTWARE);
    if (!b->m_renderer) {
        *error = SDL_GetError();
        return nullptr;
    }
    b->m_screen = SDL_CreateTexture(b->m_renderer, SDL_PIXELFORMAT_ARGB8888,
                                    SDL_TEXTUREACCESS_STREAMING, kScreenWidth, kScreenHeight);
    b->m_strip = SDL_CreateTexture(b->m_renderer, SDL_PIXELFORMAT_ARGB8888,
                                   SDL_TEXTUREACCESS_STREAMING, kStripWidth, kScreenHeight);
    if (!b->m_screen || !b->m_strip) {
        *error = SDL_GetError();
        return nullptr;
    }
    SDL_StartTextInput();
    return b;
}

SdlBackend::~SdlBackend() {
    if (m_strip) SDL_DestroyTexture(m_strip);
    if (m_screen) SDL_DestroyTexture(m_screen);
    if (m_renderer) SDL_DestroyRenderer(m_renderer);
    if (m_window) SDL_DestroyWindow(m_window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlBackend::Present(const Surface& screen, const PhoneStatus& status) {
    SDL_UpdateTexture(m_screen, nullptr, screen.Pixels(), screen.Stride() * 4);

    Surface strip(kStripWidth, kScreenHeight);
    strip.FillRect({0, 0, kStripWidth, kScreenHeight}, 0xFF23272E);
    strip.FillRect({0, 0, 2, kScreenHeight}, 0xFF3A4049);
    TextStyle head;
    head.pixelSize = 18;
    head.color = 0xFFFFFFFF;
    TextStyle body;
    body.pixelSize = 15;
    body.color = 0xFFD5DAE0;
    int y = 16;
    auto line = [&](const std::string& text, const TextStyle& style, int height) {
        DrawText(strip, {14, y, kStripWidth - 10, y + height}, ToUtf16(text), style);
        y += height;
    };
    line("Phone", head, 28);
    line(status.locked ? "Locked" : "Unlocked", body, 22);
    line("Gate: " + status.gate, body, 22);
    y += 12;
    line("Modem", head, 28);
    line(status.lastDial.empty() ? "No call yet" : "Dialled " + status.lastDial, body, 22);
    for (const auto& l : status.modem) line("> " + l, body, 20);
    y = kScreenHeight - 170;
    line("Keys", head, 26);
    for (const char* k : {"F1  lock / unlock", "F2  gate open", "F3  gate closed", "F4  gate absent",
                          "F9  screenshot", "F10 quit"})
        line(k, body, 20);
    SDL_UpdateTexture(m_strip, nullptr, strip.Pixels(), strip.Stride() * 4);

    SDL_RenderClear(m_renderer);
    SDL_Rect s{0, 0, kScreenWidth, kScreenHeight};
    SDL_RenderCopy(m_renderer, m_screen, nullptr, &s);
    SDL_Rect t{kScreenWidth, 0, kStripWidth, kScreenHeight};
    SDL_RenderCopy(m_renderer, m_strip, nullptr, &t);
    SDL_RenderPresent(m_renderer);
}

void SdlBackend::PollInput(std::vector<BackendInput>* out) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        BackendInput in;
        switch (e.type) {
            case SDL_QUIT:
                in.kind = BackendInput::Kind::Quit;
                out->push_back(in);
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (e.button.button != SDL_BUTTON_LEFT) break;
                if (e.type == SDL_MOUSEBUTTONDOWN && e.button.x >= kScreenWidth) break;
                if (e.type == SDL_MOUSEBUTTONUP && !m_pressed) break;
                m_pressed = e.type == SDL_MOUSEBUTTONDOWN;
                in.kind = m_pressed ? BackendInput::Kind::TouchDown : BackendInput::Kind::TouchUp;
                in.x = std::clamp(e.button.x, 0, kScreenWidth - 1);
                in.y = std::clamp(e.button.y, 0, kScreenHeight - 1);
                out->push_back(in);
                break;
            case SDL_MOUSEMOTION:
                if (!m_pressed) break;
                in.kind = BackendInput::Kind::TouchMove;
                in.x = std::clamp(e.motion.x, 0, kScreenWidth - 1);
                in.y = std::clamp(e.motion.y, 0, kScreenHeight - 1);
                out->push_back(in);
                break;
            case SDL_TEXTINPUT:
                in.kind = BackendInput::Kind::Text;
                in.text = e.text.text;
                out->push_back(in);
                break;
            case SDL_KEYDOWN: {
                in.kind = BackendInput::Kind::Key;
                switch (e.key.keysym.sym) {
                    case SDLK_F1: in.kind = BackendInput::Kind::ToggleLock; break;
                    case SDLK_F2: in.kind = BackendInput::Kind::GateOpen; break;
                    case SDLK_F3: in.kind = BackendInput::Kind::GateClosed; break;
                    case SDLK_F4: in.kind = BackendInput::Kind::GateAbsent; break;
                    case SDLK_F9: in.kind = BackendInput::Kind::Screenshot; break;
                    case SDLK_F10: in.kind = BackendInput::Kind::Quit; break;
                    case SDLK_BACKSPACE: in.key = 8; break;
                    case SDLK_TAB: in.key = 9; break;
                    case SDLK_RETURN: case SDLK_KP_ENTER: in.key = 13; break;
                    case SDLK_ESCAPE: in.key = 27; break;
                    case SDLK_DELETE: in.key = 46; break;
                    case SDLK_LEFT: in.key = 37; break;
                    case SDLK_UP: in.key = 38; break;
                    case SDLK_RIGHT: in.key = 39; break;
                    case SDLK_DOWN: in.key = 40; break;
                    case SDLK_HOME: in.key = 36; break;
                    case SDLK_END: in.key = 35; break;
                    default: continue;
                }
                out->push_back(in);
                break;
            }
            default:
                break;
        }
    }
}

}  // namespace emu
