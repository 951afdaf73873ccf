// The emulated phone running: the screen server's loop with its backend, the modem, the
// automation (a script and commands sent on the socket) and the app it started (the home
// screen). Ends everything it started before Run returns.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "emulator/phone/automation.h"
#include "emulator/phone/device_links.h"
#include "emulator/phone/modem.h"
#include "emulator/phone/script.h"
#include "emulator/screen/display_backend.h"
#include "emulator/screen/phone_status.h"
#include "emulator/screen/screen.h"
#include "emulator/screen/screen_server.h"

namespace emu {

struct PhoneOptions {
    std::string deviceRoot;           // absolute; set up already
    bool headless = false;
    std::optional<Script> script;     // runs once the app has shown its first frame
    int seconds = 0;                  // > 0: run that long, then save a screenshot
    int shotEverySeconds = 0;         // > 0: save a screenshot that often
    std::vector<std::string> app;     // program and arguments to start; empty for none
    std::string modemDevice;          // a real serial device for COM9:; empty: the emulated modem
    // Prepares the device root once the phone holds its socket (so that a second phone on
    // the same root touches nothing). False stops the start; the reason goes to *error.
    std::function<bool(std::string* error)> prepare;
};

class Phone : public AutomationHost {
public:
    Phone() = default;
    ~Phone() override;

    // Runs until quit (script end, `quit`, the quit key, SIGINT or SIGTERM, or the time
    // given). Returns the exit status: the script's when there is one, else 0; 1 when the
    // phone could not start.
    int Run(PhoneOptions options);
    // What the status strip shows (status_strip.h), window or not.
    const PhoneStatus& Status() const { return m_status; }

private:
    bool Start(std::string* error);
    void Loop();
    void HandleInput(const BackendInput& in, uint64_t now);
    void NextCommand(uint64_t now);
    std::string ShotPath(const std::string& stem) const;
    std::string NewShotPath() const;
    void StartApp();
    void StopApps();
    // Tells of links the phone ignores: on the terminal and in the strip.
    void TellLinks(const std::vector<DeviceLink>& links);

    bool SetLocked(bool locked, std::string* error) override;
    bool SetGate(const std::string& state, std::string* error) override;
    bool SaveShot(const std::string& path, std::string* error) override;
    const ModemLines* Received() const override { return m_opt.modemDevice.empty() ? &m_modemLines : nullptr; }
    void Quit() override { m_quit = true; }

    struct SocketCommand {
        int client;
        uint32_t request;
        ScriptCommand command;
    };

    PhoneOptions m_opt;
    ScreenServer m_server;
    Screen m_screen;
    PhoneStatus m_status;
    Modem m_modem;
    DeviceLinkWatch m_links;
    ModemLines m_modemLines;  // for the automation's waitmodem
    std::unique_ptr<DisplayBackend> m_backend;
    std::unique_ptr<Automation> m_automation;
    std::vector<SocketCommand> m_socketQueue;
    bool m_runningSocket = false;
    SocketCommand m_current{};
    size_t m_scriptNext = 0;
    bool m_scriptStarted = false;
    int m_exitCode = 0;
    bool m_quit = false;
    bool m_statusChanged = false;  // the status bar or strip must be shown anew
    bool m_clockChanged = false;   // the status bar's clock shows another minute
    pid_t m_app = -1;
    int m_appPidfd = -1;           // readable once the started app has ended
    uint64_t m_startMs = 0;
    uint64_t m_lastShotMs = 0;
};

}  // namespace emu
