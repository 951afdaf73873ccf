// The phone in an SDL2 window: the 480 x 720 screen with a status strip to its right.
//
// The mouse is the finger: press, move while pressed, release (a double-click is two
// quick taps, a hold is a press kept down). Typing goes to the focused field, and so does a
// paste (Ctrl+V, Shift+Insert); Backspace, Enter, Tab, Escape, Delete and the arrows are keys. The emulator's own keys:
//   F1 lock / unlock      F2 gate open     F3 gate closed     F4 gate absent
//   F9 screenshot         F10 or closing the window: quit
//
// Asleep while nothing happens: SDL waits for its own events, and a helper thread waits on
// the phone's descriptors and wakes SDL with an event of ours when one is ready. Only the
// changed rectangles of the window are presented.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "emulator/screen/display_backend.h"

struct SDL_Window;
union SDL_Event;

namespace emu {

class SdlBackend : public DisplayBackend {
public:
    // Null when SDL finds no display (the reason in *error).
    static std::unique_ptr<SdlBackend> Open(std::string* error);
    ~SdlBackend() override;

    void Present(const Surface& screen, const PhoneStatus& status, const RECT& dirty,
                 bool stripChanged) override;
    bool Wait(std::vector<pollfd>& fds, int timeoutMs) override;
    void PollInput(std::vector<BackendInput>* out) override;
    bool IsHeadless() const override { return false; }

private:
    SdlBackend() = default;
    void Translate(const SDL_Event& e, std::vector<BackendInput>* out);
    void WakerMain();
    // Hands the waker the descriptors to watch (none: it rests).
    void Arm(const std::vector<pollfd>& fds);

    SDL_Window* m_window = nullptr;
    bool m_pressed = false;
    uint32_t m_wakeEvent = 0;
    std::vector<SDL_Event> m_pending;  // taken while waiting, handed out by PollInput

    std::thread m_waker;
    std::mutex m_lock;
    std::condition_variable m_cv;
    std::vector<pollfd> m_watch;
    uint64_t m_generation = 0;
    bool m_stop = false;
    int m_control = -1;  // eventfd: the watched set changed
};

}  // namespace emu
