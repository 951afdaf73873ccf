#include "emulator/screen/sdl_backend.h"

#include <SDL2/SDL.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "emulator/device/utf_text.h"
#include "emulator/protocol/protocol.h"
#include "emulator/screen/status_strip.h"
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
    // The window's own framebuffer (XShm on X11): a GL texture behind it would wake a
    // pool of software-rendering threads at every frame.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    std::unique_ptr<SdlBackend> b(new SdlBackend());
    b->m_window = SDL_CreateWindow("Lumenframe phone", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   kScreenWidth + kStripWidth, kScreenHeight, 0);
    if (!b->m_window || !SDL_GetWindowSurface(b->m_window)) {
        *error = SDL_GetError();
        return nullptr;
    }
    b->m_wakeEvent = SDL_RegisterEvents(1);
    b->m_control = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (b->m_wakeEvent == uint32_t(-1) || b->m_control < 0) {
        *error = "cannot set up the window's waiting";
        return nullptr;
    }
    b->m_waker = std::thread([p = b.get()] { p->WakerMain(); });
    SDL_StartTextInput();
    return b;
}

SdlBackend::~SdlBackend() {
    if (m_waker.joinable()) {
        {
            std::lock_guard<std::mutex> l(m_lock);
            m_stop = true;
        }
        m_cv.notify_all();
        uint64_t one = 1;
        ssize_t n = write(m_control, &one, sizeof one);
        (void)n;
        m_waker.join();
    }
    if (m_control >= 0) close(m_control);
    if (m_window) SDL_DestroyWindow(m_window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlBackend::Arm(const std::vector<pollfd>& fds) {
    {
        std::lock_guard<std::mutex> l(m_lock);
        m_watch = fds;
        ++m_generation;
    }
    m_cv.notify_all();
    // A waker in poll on the old set starts over.
    uint64_t one = 1;
    ssize_t n = write(m_control, &one, sizeof one);
    (void)n;
}

void SdlBackend::WakerMain() {
    uint64_t seen = 0;
    for (;;) {
        std::vector<pollfd> fds;
        {
            std::unique_lock<std::mutex> l(m_lock);
            m_cv.wait(l, [&] { return m_stop || (!m_watch.empty() && m_generation != seen); });
            if (m_stop) return;
            seen = m_generation;
            fds = m_watch;
        }
        fds.push_back({m_control, POLLIN, 0});
        for (;;) {
            for (auto& p : fds) p.revents = 0;
            if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) return;
            if (fds.back().revents & POLLIN) {
                uint64_t v;
                ssize_t n = read(m_control, &v, sizeof v);
                (void)n;
                std::lock_guard<std::mutex> l(m_lock);
                if (m_stop) return;
                if (m_generation == seen && !m_watch.empty()) continue;  // the same set still
                break;
            }
            bool ready = false;
            for (size_t i = 0; i + 1 < fds.size(); ++i) ready = ready || fds[i].revents != 0;
            if (!ready) continue;
            SDL_Event e{};
            e.type = m_wakeEvent;
            SDL_PushEvent(&e);
            break;  // rests until armed anew
        }
    }
}

bool SdlBackend::Wait(std::vector<pollfd>& fds, int timeoutMs) {
    if (poll(fds.data(), fds.size(), 0) > 0) return true;
    SDL_Event e;
    if (SDL_PollEvent(&e)) {
        if (e.type != m_wakeEvent) m_pending.push_back(e);
        return poll(fds.data(), fds.size(), 0) >= 0 || errno == EINTR;
    }
    Arm(fds);
    int got = SDL_WaitEventTimeout(&e, timeoutMs < 0 ? -1 : timeoutMs);
    Arm({});
    if (got && e.type != m_wakeEvent) m_pending.push_back(e);
    return poll(fds.data(), fds.size(), 0) >= 0 || errno == EINTR;
}

void SdlBackend::Present(const Surface& screen, const PhoneStatus& status, const RECT& dirty,
                         bool stripChanged) {
    SDL_Surface* ws = SDL_GetWindowSurface(m_window);
    if (!ws) return;
    std::vector<SDL_Rect> rects;
    if (SDL_MUSTLOCK(ws)) SDL_LockSurface(ws);
    auto put = [&](const Surface& from, int fx, int fy, int w, int h, int tx, int ty) {
        if (w <= 0 || h <= 0) return;
        const uint32_t* src = from.Pixels() + size_t(fy) * from.Stride() + fx;
        uint8_t* dst = static_cast<uint8_t*>(ws->pixels) + size_t(ty) * ws->pitch +
                       size_t(tx) * ws->format->BytesPerPixel;
        SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_ARGB8888, src, from.Stride() * 4, ws->format->format,
                          dst, ws->pitch);
        rects.push_back({tx, ty, w, h});
    };
    RECT d = {std::max<LONG>(dirty.left, 0), std::max<LONG>(dirty.top, 0),
              std::min<LONG>(dirty.right, kScreenWidth), std::min<LONG>(dirty.bottom, kScreenHeight)};
    put(screen, d.left, d.top, d.right - d.left, d.bottom - d.top, d.left, d.top);
    if (stripChanged) {
        Surface strip(kStripWidth, kScreenHeight);
        DrawStatusStrip(strip, status);
        put(strip, 0, 0, kStripWidth, kScreenHeight, kScreenWidth, 0);
    }
    if (SDL_MUSTLOCK(ws)) SDL_UnlockSurface(ws);
    if (!rects.empty()) SDL_UpdateWindowSurfaceRects(m_window, rects.data(), int(rects.size()));
}

void SdlBackend::PollInput(std::vector<BackendInput>* out) {
    for (const SDL_Event& e : m_pending) Translate(e, out);
    m_pending.clear();
    SDL_Event e;
    while (SDL_PollEvent(&e))
        if (e.type != m_wakeEvent) Translate(e, out);
}

void SdlBackend::Translate(const SDL_Event& e, std::vector<BackendInput>* out) {
        BackendInput in;
        switch (e.type) {
            case SDL_WINDOWEVENT:
                // The window's surface keeps its pixels: showing them again is enough.
                if (e.window.event == SDL_WINDOWEVENT_EXPOSED) SDL_UpdateWindowSurface(m_window);
                break;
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
                // A paste types the clipboard's text, as an input method's commit does.
                const bool paste = (e.key.keysym.sym == SDLK_v && (e.key.keysym.mod & KMOD_CTRL)) ||
                                   (e.key.keysym.sym == SDLK_INSERT && (e.key.keysym.mod & KMOD_SHIFT));
                if (paste) {
                    if (char* clip = SDL_GetClipboardText()) {
                        in.kind = BackendInput::Kind::Text;
                        in.text = clip;
                        SDL_free(clip);
                        if (!in.text.empty()) out->push_back(in);
                    }
                    break;
                }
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
                    default: return;
                }
                out->push_back(in);
                break;
            }
            default:
                break;
        }
}

}  // namespace emu
