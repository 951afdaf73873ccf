// The numeric soft keypad of UiSingleLineEdit (SIP_MODE_NUMERIC): one per process.
//
// It is a pop-up window of its own (class "MzSip"), owned by the window of the field it
// serves, as wide as that window, with its bottom edge 65 pixels above that window's
// bottom edge, so that the window's toolbar stays free. Keys: 1-9, *, 0, #, +, backspace
// ("⌫") and hide ("收起", which closes the keypad; the field keeps its focus). No key
// shows "完成", so a script tapping a window's own Done button never hits the keypad.
// A field that the keypad would cover, inside a UiScrollWin, is scrolled up above it
// while the keypad shows. A field in this mode takes only what these keys type, from a
// keyboard too (KeypadChar).
#pragma once

#include <memory>
#include <vector>

#include "platform/types.h"

class CMzWnd;
class UiScrollWin;
class UiSingleLineEdit;

namespace emu {

class SoftKeypadWnd;

class SoftKeypad {
public:
    static SoftKeypad& Instance();

    // Shows the keypad for a focused field (it follows the field when already open).
    void Open(UiSingleLineEdit* target);
    // Hides it; nothing when closed.
    void Close();
    // The field goes away or loses focus: closes when it is the one served.
    void Forget(UiSingleLineEdit* target);

    bool IsOpen() const { return m_wnd != nullptr; }
    UiSingleLineEdit* Target() const { return m_target; }
    CMzWnd* Window() const;
    // The keypad's rectangle for a window rectangle (screen coordinates).
    static RECT PlaceFor(const RECT& servedWindow);
    // The character a key of the keypad types for c: c itself for a key's character, the
    // key's for its full-width form (what an input method in full-width mode commits),
    // else 0: the keypad has no such key.
    static char16_t KeypadChar(char16_t c);

    // Closes the keypad when the field lost its focus or its window was hidden (the
    // keypad window's timer calls it).
    void Watch();
    // A key of the keypad was tapped: a character for the field, 8 for backspace, 0 for done.
    void KeyTapped(char16_t key);

private:
    SoftKeypad();
    ~SoftKeypad();
    void Reap();
    // Scrolls the field above the keypad when the keypad covers it, and back.
    void Reveal(const RECT& pad);
    void Unreveal();
    std::unique_ptr<SoftKeypadWnd> m_wnd;
    std::vector<std::unique_ptr<SoftKeypadWnd>> m_retired;  // closed from their own handler
    UiSingleLineEdit* m_target = nullptr;
    UiScrollWin* m_revealed = nullptr;  // the scroll window given room below its content
    bool m_inHandler = false;
};

}  // namespace emu
