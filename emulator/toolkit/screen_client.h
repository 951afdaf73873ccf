// The app side of the screen server: a ScreenLink over the server's socket.
//
// Requests that need an answer (window creation, search, show, foreground) wait for the
// server's reply; events that arrive meanwhile are queued. EventFd() is readable while
// events are queued or the socket has data, so a message loop that polls it misses
// nothing. When the server goes away the app ends (SIGTERM to itself): an app has no life
// without its phone's screen. ConnectScreenServer (the toolkit's hook) ends an app that a
// listening server refuses, with status 1, rather than let it run on a screen of its own.
#pragma once

#include <sys/types.h>

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "emulator/protocol/message_channel.h"
#include "emulator/protocol/protocol.h"
#include "emulator/toolkit/screen_link.h"

namespace emu {

class ScreenClient : public ScreenLink {
public:
    // Connects to the server of deviceRoot. Null when none listens, or when the server
    // refuses this client or does not answer (then *refused is set; the reason goes to
    // *error, and to stderr). The hello's answer is waited for while the server works
    // (kServerQuietMs); one that ended or stopped working is named with what was awaited.
    static std::unique_ptr<ScreenClient> Connect(const std::string& deviceRoot,
                                                 std::string* error, bool* refused = nullptr);
    ~ScreenClient() override;

    uint32_t CreateWindow(const WindowDesc& desc) override;
    void DestroyWindow(uint32_t window) override;
    void SetWindowState(uint32_t window, const WindowDesc& desc) override;
    void BringToFront(uint32_t window) override;
    void Present(uint32_t window, const Surface& pixels, const RECT& dirty,
                 std::string_view controlsJson) override;

    uint32_t FindWindow(const std::u16string* className, const std::u16string* title) override;
    bool IsWindowVisible(uint32_t window) override;
    bool ShowWindow(uint32_t window, int cmdShow) override;
    bool SetForegroundWindow(uint32_t window) override;

    int EventFd() override { return m_epoll; }
    bool PollEvent(ScreenEvent* event) override;

    void ReportIdle() override;
    void ReportBlocked(uint32_t pid, const std::string& what) override;
    void ReportBusy() override;

    // Whether losing the server ends this process (default true; tools that only drive
    // the phone turn it off).
    void SetEndOnLoss(bool end) { m_endOnLoss = end; }

    // Sends one automation command line and waits for its result (up to timeoutMs: a
    // command may wait on the apps, or for as long as it says). True when it succeeded;
    // *message holds the server's message, or says that no answer came in time.
    bool RunCommand(const std::string& line, std::string* message, int timeoutMs);

    // How long the server may do no work at all while an answer is due (stretched by
    // emu::TimeScale()); a server that works is waited for however slow it is.
    static constexpr uint64_t kServerQuietMs = 10000;

private:
    ScreenClient(int fd, pid_t server);
    bool Handshake(std::string* error);
    // Sends a request and waits for its reply: within timeoutMs, or (-1) while the server
    // lives and works. False on a broken link or when it gave up (the reason on stderr,
    // or in *message for a bound of the caller's).
    bool Request(const std::vector<uint8_t>& bytes, uint32_t id, int64_t* value,
                 std::string* message = nullptr, int timeoutMs = -1);
    // Sends a message that has no reply.
    void Post(const std::vector<uint8_t>& bytes);
    // Reads what arrived and sorts it: events into the queue, replies into m_replies.
    void Pump();
    void ConnectionLost();
    void SyncEventFd();
    struct Handler;
    friend struct Handler;

    std::mutex m_mutex;
    std::unique_ptr<MessageChannel> m_channel;
    pid_t m_serverPid = 0;  // from the socket's peer credentials
    int m_epoll = -1;
    int m_signal = -1;  // eventfd: readable while events are queued
    bool m_signalled = false;
    bool m_lost = false;
    bool m_endOnLoss = true;
    uint32_t m_nextRequest = 1;
    uint32_t m_lastSync = 0;  // the latest Sync read
    bool m_oweIdle = true;    // an Idle is due at the next idle moment
    uint32_t m_eventsRead = 0;
    void SendState(screenproto::AppStateKind kind, uint32_t sync, uint32_t pid,
                   const std::string& what);
    std::deque<ScreenEvent> m_events;
    std::map<uint32_t, std::pair<int64_t, std::string>> m_replies;
    std::map<uint32_t, std::pair<int, int>> m_presentedSize;
};

}  // namespace emu
