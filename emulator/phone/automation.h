// Carries out automation commands against the screen, one at a time, without ever
// blocking the server's loop: a command is started, then stepped from the loop until it
// has finished. A command begins only once the apps have settled (ScreenServer::Settled):
// every app has handled what the commands before it sent, so each command sees what they
// did. The app that holds a command up is waited for while it works: one that uses no
// processor time for kSettleQuietMs (stretched by emu::TimeScale()) while unsettled fails
// the command, named with what it was doing. Gestures are sent as timed touch events, so
// that the apps' toolkit sees real taps, double-taps (two taps 150 ms apart), holds and
// drags. No command reports success without acting: a gesture off the screen or where no
// window takes it, keys with no edit field to reach, a text, label or control that does
// not show (ScreenTexts) fail the command with what it looked for.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "emulator/phone/script_command.h"
#include "emulator/protocol/process_watch.h"
#include "emulator/protocol/protocol.h"

namespace emu {

class ScreenServer;
class ScreenTexts;

// The command lines a modem received (without their line ends), the latest kKeep of them:
// line number first + i is lines[i].
struct ModemLines {
    static constexpr size_t kKeep = 1000;
    uint64_t first = 0;
    std::deque<std::string> lines;
    void Add(std::string line) {
        lines.push_back(std::move(line));
        if (lines.size() > kKeep) {
            lines.pop_front();
            ++first;
        }
    }
};

// The phone's side of the commands that are not about the screen's windows.
class AutomationHost {
public:
    virtual ~AutomationHost() = default;
    virtual bool SetLocked(bool locked, std::string* error) = 0;
    virtual bool SetGate(const std::string& state, std::string* error) = 0;
    virtual bool SaveShot(const std::string& path, std::string* error) = 0;
    // What the emulated modem has received since the phone started; null when COM9: is a
    // real modem, whose traffic the phone does not see.
    virtual const ModemLines* Received() const = 0;
    virtual void Quit() = 0;
};

class Automation {
public:
    static constexpr uint64_t kSettleQuietMs = 10000;
    // scrollto's bound: drags of most of the list's height each.
    static constexpr int kMaxScrollDrags = 100;

    Automation(ScreenServer& server, AutomationHost& host) : m_server(server), m_host(host) {}

    bool Busy() const { return m_busy; }
    void Start(const ScriptCommand& command, uint64_t nowMs);
    // Advances the running command. True when it has just finished; then Ok() and
    // Message() tell how.
    bool Step(uint64_t nowMs);
    bool Ok() const { return m_ok; }
    const std::string& Message() const { return m_message; }
    // When the running command next needs a step (for the loop's poll time-out).
    uint64_t WakeAt() const { return m_wakeAt; }

private:
    struct TouchStep {
        uint64_t at;
        screenproto::EventKind kind;
        int x;
        int y;
    };
    void Begin(uint64_t nowMs);
    void Finish(bool ok, std::string message = {});
    void Tap(int x, int y, uint64_t at, uint64_t downMs = 50);
    bool CheckGesture(const ScreenTexts& screen);
    void ScrollStep(const ScreenTexts& screen, uint64_t nowMs);
    void CheckModem(uint64_t nowMs);

    ScreenServer& m_server;
    AutomationHost& m_host;
    ScriptCommand m_cmd;
    bool m_busy = false;
    bool m_settling = false;  // waiting for the apps before the command begins
    std::optional<ProcessWatch> m_holder;  // the app that holds the command up
    bool m_done = false;
    bool m_ok = true;
    std::string m_message;
    uint64_t m_until = 0;
    uint64_t m_wakeAt = 0;
    std::vector<TouchStep> m_steps;
    size_t m_next = 0;
    // A command of several gestures (scrollto) begins again, once the apps have settled,
    // after each one.
    bool m_again = false;
    int m_drags = 0;
    std::string m_rows;      // the rows on view before the latest drag
    int m_fallback = 1;      // the way to drag while the text's side is not known
    // The modem's lines up to here are taken: each waitmodem looks at what came after
    // the line the one before it found.
    uint64_t m_modemSeen = 0;
};

}  // namespace emu
