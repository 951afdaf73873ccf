// The screen server's connections and window protocol: apps connect over the socket in
// their device root's private folder, create and present their top-level windows, search
// and bring forward any app's windows, and receive the input routed to theirs.
//
// Everything is answered from the server's own state, never by asking another app, so an
// app whose thread is blocked holds up nobody: searches, shows and bring-forward requests
// are carried out here and the window's app is told by an event; the dump and the text
// searches (ScreenTexts, over Windows()) read the latest control trees that apps presented
// with their frames.
//
// Only processes of the server's own user are accepted (the peer's credentials), and a
// client of another protocol version is refused with a message saying so. A client that
// sends a malformed message, a value out of range, an unknown kind or anything before its
// Hello is disconnected with one line on stderr; the others are served on. An operation
// on a window already removed (its owner destroyed, say) is a race and is ignored. Single-threaded:
// the owner polls the descriptors from AddPollFds and hands the results to OnPoll.
//
// What the server holds for its clients is bounded (the limits below): the connections,
// the bytes of messages not yet complete (one message of kMaxHelloPayload before a
// client's Hello, of kMaxPayload after it; all clients together kMaxPending), and what
// windows keep (frames of at most the screen, dumps, titles). A client over a limit of its
// own is disconnected; when all together pass a total, the one holding the most is. Lines
// about bad clients are rate-limited: a burst, then one a second, the rest counted.
#pragma once

#include <poll.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "emulator/protocol/message_channel.h"
#include "emulator/protocol/protocol.h"
#include "emulator/protocol/socket_address.h"
#include "emulator/screen/screen_window.h"

namespace emu {

class ScreenServer {
public:
    ScreenServer() = default;
    ~ScreenServer();
    ScreenServer(const ScreenServer&) = delete;
    ScreenServer& operator=(const ScreenServer&) = delete;

    // Listens on the device root's socket. False (reason in *error) when another server
    // already serves that root or the socket cannot be made.
    bool Listen(const std::string& deviceRoot, std::string* error);

    void AddPollFds(std::vector<pollfd>& fds) const;
    void OnPoll(const std::vector<pollfd>& fds);

    // Input from the backend or the automation, in screen pixels. A touch goes to the
    // front-most visible window under its first point and stays with it until released;
    // keys and text go to the front-most visible window.
    void Touch(screenproto::EventKind kind, int x, int y, uint64_t timeMs);
    void Key(int code, uint64_t timeMs);
    void Text(const std::u16string& text, uint64_t timeMs);

    WindowStack& Windows() { return m_stack; }
    // True once after anything visible changed.
    bool TakeDirty();
    // What changed on the screen since the last call (screen pixels; empty for nothing).
    RECT TakeDirtyRect();
    // Whether the process pid (0: any app) has presented a frame of a visible window.
    bool HasShownFrame(uint32_t pid) const;

    // The processes of the apps on the screen (those with windows or that took part in the
    // idle handshake), without tools that only drive the phone.
    std::vector<uint32_t> AppPids() const;

    // The dump: {"windows": [...]}, front window first.
    std::string DumpJson() const;
    // The automation's handshake. Sends a Sync to every app that was sent events since its
    // last one, then tells whether every app has handled all it was sent: idle with its
    // frames presented, or blocked where the platform prescribes with no input queued for
    // it (waiting for a started app that is itself settled, or sleeping). When not,
    // *busy says which app is still at work and on what, and *pid (when given) names its
    // process.
    bool Settled(std::string* busy, uint32_t* pid = nullptr);

    // Connections served at once, and of them those that have not said Hello yet. At the
    // limit a new connection displaces one that has waited kHelloWaitMs for its Hello, or
    // is refused.
    static constexpr size_t kMaxClients = 32;
    static constexpr size_t kMaxUngreeted = 8;
    static constexpr uint64_t kHelloWaitMs = 2000;
    // Bytes held for messages not yet complete, all clients together: twice what the
    // settings program's largest frame and the home screen's together take.
    static constexpr size_t kMaxPending = 24u << 20;
    // A client's windows, and what they hold (frames, dumps, titles), one app's and all
    // apps' together. The settings program at its most, its longest picture list open
    // under a pop-up, holds under 20 MB (the list's dump 7.3 MB and its tree 5.2 MB, and
    // a frame of at most 1.4 MB a window); the home screen 1.4 MB.
    static constexpr size_t kMaxWindowsPerClient = 64;
    static constexpr size_t kMaxHeldPerClient = 48u << 20;
    static constexpr size_t kMaxHeld = 64u << 20;
    // Lines about bad clients: a burst of this many, then one a second.
    static constexpr int kLogBurst = 20;

    // Automation lines sent on the socket; answer each with ReplyCommand.
    std::function<void(int client, uint32_t request, const std::string& line)> onCommand;
    void ReplyCommand(int client, uint32_t request, bool ok, const std::string& message);

private:
    struct Client {
        int id = 0;
        uint32_t pid = 0;
        bool greeted = false;
        bool dropped = false;  // sent something it must not; goes after this poll
        uint64_t acceptedMs = 0;
        std::unique_ptr<MessageChannel> channel;
        // The idle handshake (see Settled).
        bool reported = false;    // has sent its state at least once
        bool unsynced = false;    // events sent since the latest Sync
        uint32_t syncSent = 0;    // the latest Sync sent
        uint32_t eventsSent = 0;
        uint32_t inputAt = 0;     // eventsSent at the latest input (moves and releases of a
                                  // press under way are no new input)
        uint32_t taken = 0;       // events taken from its queue when it blocked
        int64_t acked = -1;       // the Sync its latest Idle named
        bool busy = false;        // left a wait, not idle again yet
        bool blocked = false;
        uint32_t waitPid = 0;
        int waitPidfd = -1;       // the waited-for process, to see it end
        bool waitLeft = false;    // the waited-for app has left the screen: it is ending
        std::string what;
    };
    struct Handler;
    friend struct Handler;

    void Accept();
    void Handle(Client& c, const WireMessage& m);
    void Disconnect(Client& c, const std::string& why);
    // A line about a bad client, rate-limited.
    void LogBadClient(const std::string& line);
    // While the bytes held (by client) together pass `limit`, disconnects the client
    // holding the most, saying `what` they hold.
    void CutOffLargest(std::map<int, size_t> held, size_t limit, const std::string& what);
    size_t WindowBytes(int clientId) const;  // what the client's windows hold (0: every client's)
    size_t WindowCount(int clientId) const;
    // Disconnects the client when its windows, or all windows, hold more than allowed.
    void CheckWindowBytes(Client& c);
    void Drop(int clientId);
    void Removed(const std::vector<uint32_t>& ids);
    ScreenWindow* Window(uint32_t id) { return AsScreenWindow(m_stack.Find(id)); }
    void Reply(Client& c, uint32_t request, int64_t value, const std::string& message = {});
    void SendEvent(uint32_t window, screenproto::EventKind kind, int x = 0, int y = 0,
                   uint64_t timeMs = 0, int key = 0, const std::u16string& text = {});
    void BringForward(uint32_t window);
    Client* FindClient(int id);
    void OnAppState(Client& c, const screenproto::AppState& m);
    bool ClientSettled(const Client& c, int depth, std::string* busy, uint32_t* pid) const;

    double m_logTokens = kLogBurst;
    uint64_t m_logAt = 0;
    uint64_t m_logLeftOut = 0;
    ScreenSocket m_socket;
    int m_listen = -1;
    int m_nextClient = 1;
    std::map<int, Client> m_clients;
    WindowStack m_stack;
    uint32_t m_capture = 0;  // window holding the touch in progress
    bool m_dirty = true;
    RECT m_dirtyRect = {0, 0, screenproto::kScreenWidth, screenproto::kScreenHeight};
    void MarkDirty(const RECT& r);
    void MarkAllDirty() { MarkDirty({0, 0, screenproto::kScreenWidth, screenproto::kScreenHeight}); }
};

}  // namespace emu
