// The phone in an SDL2 window: the 480 x 720 screen with a status strip to its right.
//
// The mouse is the finger: press, move while pressed, release (a double-click is two
// quick taps, a hold is a press kept down). Typing goes to the focused field;
// Backspace, Enter, Tab, Escape, Delete and the arrows are keys. The emulator's own keys:
//   F1 lock / unlock      F2 gate open     F3 gate closed     F4 gate absent
//   F9 screenshot         F10 or closing the window: quit
#pragma once

#include <memory>

#include "emulator/screen/display_backend.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace emu {

class SdlBackend : public DisplayBackend {
public:
    // Null when SDL finds no display (the reason in *error).
    static std::unique_ptr<SdlBackend> Open(std::string* error);
    ~SdlBackend() override;

    void Present(const Surface& screen, const PhoneStatus& status) override;
    void PollInput(std::vector<BackendInput>* out) override;
    bool IsHeadless() const override { return false; }

    static constexpr int kStripWidth = 260;

private:
    SdlBackend() = default;

    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    SDL_Texture* m_screen = nullptr;
    SDL_Texture* m_strip = nullptr;
    bool m_pressed = false;
};

}  // namespace emu
