/*
 * Connects an app to the screen server over a local socket and carries its window calls, frames
 * and state reports one way, and events and replies the other. Pump is the one place that reads
 * the socket after the handshake: it sorts messages into an event queue, a reply table and the
 * last sync number. Calls that need an answer send a numbered request and pump until its reply
 * turns up, while the others just post. The public calls on a connected client hold one mutex,
 * also through a wait for a reply, and the private helpers rely on it being held. An epoll
 * descriptor joins the socket with an eventfd that mirrors the queue, so events read during a
 * request still wake the app's loop.
 */
#include "emulator/toolkit/screen_client.h"

#include <signal.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>

#include "emulator/device/blocking_wait.h"
#include "emulator/device/device_root.h"
#include "emulator/protocol/process_watch.h"
#include "emulator/protocol/socket_address.h"
#include "platform/toolkit/surface.h"

namespace emu {
namespace {

using screenproto::Kind;

// Handler casts the wire's event number straight to ScreenEvent::Kind, so the two enums must keep
// the same numbers.
static_assert(int(ScreenEvent::Kind::TouchDown) == int(screenproto::EventKind::TouchDown));
static_assert(int(ScreenEvent::Kind::Activated) == int(screenproto::EventKind::Activated));

// Counts from an arbitrary start and ignores changes of the wall clock, so only differences mean
// anything: 12 s and 345678901 ns give 12345.
uint64_t MonotonicMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1000000;
}

// Set once the connection stands and before the hook is installed, so the hook never compares
// against an unset ID.
std::thread::id g_uiThread;

// The UI thread's prescribed waits, told to the server so that the automation counts the
// app idle meanwhile. Other threads' waits hold up nothing the screen shows.
void OnBlockingWait(bool begin, const BlockingWait& wait) {
    if (std::this_thread::get_id() != g_uiThread) return;
    ScreenLink& link = CurrentScreenLink();
    if (begin) link.ReportBlocked(uint32_t(wait.pid), wait.what);
    else link.ReportBusy();
}

}  // namespace

// Must run on the UI thread, since the calling thread is the one whose waits get reported. Returns
// null without a device root or when no connection could be made, and ends the process on a
// refusal.
std::unique_ptr<ScreenLink> ConnectScreenServer() {
    std::optional<std::string> root = DeviceRoot();
    if (!root) return nullptr;
    std::string error;
    bool refused = false;
    auto client = ScreenClient::Connect(*root, &error, &refused);
    // A phone that refuses this app (another user, another protocol) must not see it run
    // on a screen of its own: the reason is on stderr, the app ends.
    if (refused) std::exit(1);
    if (client) {
        g_uiThread = std::this_thread::get_id();
        SetBlockingWaitHook(&OnBlockingWait);
    }
    return client;
}

// Tells two failures apart through refused: it stays false when there is simply no server to
// reach, and becomes true when the socket is untrusted or the handshake fails for whatever reason,
// a missing answer included.
std::unique_ptr<ScreenClient> ScreenClient::Connect(const std::string& deviceRoot,
                                                    std::string* error, bool* refused) {
    if (refused) *refused = false;
    bool untrusted = false;
    std::string why;
    pid_t server = 0;
    int fd = ScreenSocket::Connect(deviceRoot, &why, &untrusted, &server);
    if (fd < 0) {
        if (untrusted) {
            std::fprintf(stderr, "lumenframe: %s\n", why.c_str());
            if (refused) *refused = true;
        }
        if (error) *error = why;
        return nullptr;
    }
    std::unique_ptr<ScreenClient> client(new ScreenClient(fd, server));
    // The constructor leaves m_epoll at -1 if either descriptor could not be made, so this one
    // test covers both.
    if (client->m_epoll < 0) return nullptr;
    if (!client->Handshake(error)) {
        if (refused) *refused = true;
        return nullptr;
    }
    return client;
}

ScreenClient::ScreenClient(int fd, pid_t server)
    : m_channel(std::make_unique<MessageChannel>(fd, MessageChannel::Mode::Blocking)),
      m_serverPid(server) {
    m_epoll = epoll_create1(EPOLL_CLOEXEC);
    m_signal = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // Only the epoll descriptor is closed here; a valid m_signal is left to the destructor, which
    // still runs for this object.
    if (m_epoll < 0 || m_signal < 0) {
        if (m_epoll >= 0) close(m_epoll);
        m_epoll = -1;
        return;
    }
    // Both descriptors are registered with the same empty data, so a waiter learns that something
    // is ready but not which one. The socket itself belongs to the channel, which is why the
    // destructor does not close it.
    epoll_event ev{};
    ev.events = EPOLLIN;
    epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &ev);
    epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_signal, &ev);
}

ScreenClient::~ScreenClient() {
    if (m_epoll >= 0) close(m_epoll);
    if (m_signal >= 0) close(m_signal);
}

bool ScreenClient::Handshake(std::string* error) {
    // A refusal may come before the hello is read, so a failed send still looks for it.
    m_channel->Send(screenproto::Encode(screenproto::Hello{screenproto::kVersion, uint32_t(getpid())}));
    // The server answers once its loop runs, which on a slow phone may come long after it
    // listens (it prepares the device root in between): waited for while it works.
    ProcessWatch server(m_serverPid, kServerQuietMs, MonotonicMs());
    WireMessage m;
    std::string why;
    for (;;) {
        // Waits one sample at a time, so the server process is checked regularly even while the
        // socket stays silent.
        if (m_channel->WaitReadable(int(ProcessWatch::kSampleMs))) {
            bool alive = m_channel->Receive();
            // Looked at before alive: a server that replies and closes at once still has its reply
            // read. With no whole message yet and the connection open, the loop goes on.
            if (m_channel->Next(&m)) {
                screenproto::HelloReply reply;
                if (m.kind != Kind::HelloReply || !screenproto::Decode(m.payload, &reply)) {
                    why = "its first message was no hello reply";
                    break;
                }
                if (reply.accepted) return true;
                std::string message = reply.message;
                if (message.empty())
                    message = "the screen server (protocol " + std::to_string(reply.version) +
                              ") refused this app (protocol " +
                              std::to_string(screenproto::kVersion) + ")";
                std::fprintf(stderr, "lumenframe: %s\n", message.c_str());
                if (error) *error = message;
                return false;
            }
            if (!alive) {
                // A server that has died also shows up as a closed connection, so the process is
                // asked first to give the more telling reason.
                const uint64_t now = MonotonicMs();
                why = server.Check(now) == ProcessWatch::State::Ended ? server.Why(now)
                                                                      : "it closed the connection";
                break;
            }
        }
        const uint64_t now = MonotonicMs();
        if (server.Check(now) != ProcessWatch::State::Working) {
            why = server.Why(now);
            break;
        }
    }
    const std::string message = "the screen server " + server.Name() +
                                " did not answer this app's hello: " + why;
    if (error) *error = message;
    std::fprintf(stderr, "lumenframe: %s\n", message.c_str());
    return false;
}

// Runs its steps once, however many calls notice the loss; callers may repeat it freely.
void ScreenClient::ConnectionLost() {
    if (m_lost) return;
    m_lost = true;
    // A closed socket stays ready for good, so leaving it registered would make the app's loop
    // spin.
    epoll_ctl(m_epoll, EPOLL_CTL_DEL, m_channel->Fd(), nullptr);
    // The phone has gone: its apps go with it.
    if (m_endOnLoss) kill(getpid(), SIGTERM);
}

// Keeps the eventfd readable exactly while events are queued. m_signalled remembers its state, so
// three events in a row cause one write, and a single read brings the counter back to zero. It
// must run after each change to the queue.
void ScreenClient::SyncEventFd() {
    bool want = !m_events.empty();
    if (want && !m_signalled) {
        uint64_t one = 1;
        if (write(m_signal, &one, sizeof one) == sizeof one) m_signalled = true;
    } else if (!want && m_signalled) {
        uint64_t v;
        if (read(m_signal, &v, sizeof v) == sizeof v) m_signalled = false;
    }
}

// What the server sends an app. A message out of range is dropped: the server is this
// user's own, so it is a bug to report rather than a reason to end the app.
struct ScreenClient::Handler {
    ScreenClient& c;
    bool On(const screenproto::HelloReply&) { return false; }  // only once, in Handshake
    bool On(const screenproto::Reply& m) {
        // Kept by request number until the Request that waits for it collects it, so a reply is
        // matched by number and not by order of arrival.
        c.m_replies[m.request] = {m.value, m.message};
        return true;
    }
    bool On(const screenproto::Event& m) {
        // Checked before the cast below, so no number beyond the last known kind gets into the
        // queue.
        if (m.kind > uint32_t(screenproto::EventKind::Last)) return false;
        ScreenEvent e;
        e.kind = static_cast<ScreenEvent::Kind>(m.kind);
        e.window = m.window;
        e.x = m.x;
        e.y = m.y;
        e.timeMs = m.time;
        e.key = m.key;
        e.text = m.text;
        c.m_events.push_back(std::move(e));
        // Counts events read off the socket, whether or not the app has taken them; SendState
        // derives the taken ones from it.
        ++c.m_eventsRead;
        return true;
    }
    bool On(const screenproto::Sync& m) {
        // Everything the server sent before it is in m_events now.
        c.m_lastSync = m.sequence;
        // A sync asks for an answer, but it is sent only by a later ReportIdle, once the events
        // queued ahead of it are gone.
        c.m_oweIdle = true;
        return true;
    }
};

// Never blocks for input by design of its callers, who wait beforehand where they need to.
// Messages already received are handled before a loss is declared, so the last events and replies
// before a hang-up still count.
void ScreenClient::Pump() {
    if (m_lost) return;
    bool alive = m_channel->Receive();
    WireMessage m;
    Handler h{*this};
    while (m_channel->Next(&m))
        if (screenproto::DispatchToClient(m.kind, m.payload, h) != screenproto::Dispatched::Handled)
            std::fprintf(stderr, "lumenframe: dropped a %s message from the screen server\n",
                         screenproto::KindName(uint32_t(m.kind)).c_str());
    if (!alive) ConnectionLost();
    SyncEventFd();
}

// Sends without expecting an answer. A failed send is reported to no caller; it only marks the
// connection lost.
void ScreenClient::Post(const std::vector<uint8_t>& bytes) {
    if (!m_channel->Send(bytes)) ConnectionLost();
}

// Sends one request and pumps until the reply with its ID arrives. A negative timeoutMs means no
// fixed limit: the wait lasts as long as the server process is seen working. Events that come in
// meanwhile are queued, not delivered, so no app code runs inside the wait.
bool ScreenClient::Request(const std::vector<uint8_t>& bytes, uint32_t id, int64_t* value,
                           std::string* message, int timeoutMs) {
    if (m_lost || !m_channel->Send(bytes)) {
        ConnectionLost();
        return false;
    }
    const uint64_t start = MonotonicMs();
    // Without a bound of the caller's the server answers at once from its loop: waited
    // for while it works.
    std::optional<ProcessWatch> server;
    if (timeoutMs < 0) server.emplace(m_serverPid, kServerQuietMs, start);
    for (;;) {
        Pump();
        auto it = m_replies.find(id);
        // Tested before m_lost, so a reply that arrived just ahead of the hang-up is still a
        // success.
        if (it != m_replies.end()) {
            if (value) *value = it->second.first;
            if (message) *message = std::move(it->second.second);
            m_replies.erase(it);
            return true;
        }
        if (m_lost) return false;
        const uint64_t now = MonotonicMs();
        if (server && server->Check(now) != ProcessWatch::State::Working) {
            std::fprintf(stderr, "lumenframe: the screen server %s did not answer a request: %s\n",
                         server->Name().c_str(), server->Why(now).c_str());
            return false;
        }
        if (!server && now - start >= uint64_t(timeoutMs)) {
            if (message)
                *message = "the screen server gave no answer within " + std::to_string(timeoutMs) +
                           " ms";
            return false;
        }
        // With a 500 ms limit and 200 ms gone, 300 ms are left, cut to one sample if that is
        // shorter. The subtraction cannot wrap, as the limit was tested just above.
        const uint64_t left = server ? ProcessWatch::kSampleMs : uint64_t(timeoutMs) - (now - start);
        m_channel->WaitReadable(int(std::min<uint64_t>(left, ProcessWatch::kSampleMs)));
    }
}

// Returns the window ID the server chose, or 0 when no answer came.
uint32_t ScreenClient::CreateWindow(const WindowDesc& desc) {
    std::lock_guard<std::mutex> lock(m_mutex);
    uint32_t id = m_nextRequest++;
    int64_t value = 0;
    return Request(screenproto::Encode(screenproto::CreateWindow{id, desc}), id, &value)
               ? uint32_t(value) : 0;
}

void ScreenClient::DestroyWindow(uint32_t window) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Forgotten so that a later window under the same ID would start with a full frame.
    m_presentedSize.erase(window);
    Post(screenproto::Encode(screenproto::DestroyWindow{window}));
}

void ScreenClient::SetWindowState(uint32_t window, const WindowDesc& desc) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Post(screenproto::Encode(screenproto::SetWindowState{window, desc}));
}

void ScreenClient::BringToFront(uint32_t window) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Post(screenproto::Encode(screenproto::BringToFront{window}));
}

// Sends the changed part of a window as tightly packed rows, four bytes to a pixel, with the whole
// frame's size beside it. An empty surface becomes a frame of 0 by 0 without pixels.
void ScreenClient::Present(uint32_t window, const Surface& pixels, const RECT& dirty,
                           std::string_view controlsJson) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // No more of a window than the screen can ever show: a larger window's frame is its
    // top-left part.
    int width = pixels.IsEmpty() ? 0 : std::min(pixels.Width(), screenproto::kMaxFrameWidth);
    int height = pixels.IsEmpty() ? 0 : std::min(pixels.Height(), screenproto::kMaxFrameHeight);
    RECT d = dirty;
    auto& last = m_presentedSize[window];
    // A new window's entry starts at 0 by 0, so its first frame, like any frame after a change of
    // size, is sent whole whatever dirty says.
    if (last.first != width || last.second != height) d = {0, 0, width, height};
    // Each far edge is clamped against the near edge already clamped, so sizes cannot go negative:
    // in a frame 240 wide, left 300 and right 310 both become 240, which leaves a width of 0.
    d.left = std::clamp<LONG>(d.left, 0, width);
    d.right = std::clamp<LONG>(d.right, d.left, width);
    d.top = std::clamp<LONG>(d.top, 0, height);
    d.bottom = std::clamp<LONG>(d.bottom, d.top, height);
    last = {width, height};
    int dw = d.right - d.left, dh = d.bottom - d.top;
    std::vector<uint8_t> part(size_t(dw) * size_t(dh) * 4);
    // Copied row by row because the surface's stride may exceed the part's width. A part of 50 by
    // 20 takes 4000 bytes, its second row starting at byte 200.
    for (int y = d.top; y < d.bottom; ++y)
        std::memcpy(part.data() + size_t(y - d.top) * dw * 4,
                    pixels.Pixels() + size_t(y) * pixels.Stride() + d.left, size_t(dw) * 4);
    Post(screenproto::Encode(screenproto::Present{window, width, height, d.left, d.top, dw, dh,
                                                  part, std::string(controlsJson)}));
}

uint32_t ScreenClient::FindWindow(const std::u16string* className, const std::u16string* title) {
    std::lock_guard<std::mutex> lock(m_mutex);
    uint32_t id = m_nextRequest++;
    // The flags carry what the strings cannot: a null name means it is not to be matched, while an
    // empty one is a real value to compare.
    screenproto::FindWindow m{id, className != nullptr, className ? *className : u"",
                              title != nullptr, title ? *title : u""};
    int64_t value = 0;
    return Request(screenproto::Encode(m), id, &value) ? uint32_t(value) : 0;
}

bool ScreenClient::IsWindowVisible(uint32_t window) {
    std::lock_guard<std::mutex> lock(m_mutex);
    uint32_t id = m_nextRequest++;
    int64_t value = 0;
    return Request(screenproto::Encode(screenproto::IsWindowVisible{id, window}), id, &value) &&
           value != 0;
}

bool ScreenClient::ShowWindow(uint32_t window, int cmdShow) {
    std::lock_guard<std::mutex> lock(m_mutex);
    uint32_t id = m_nextRequest++;
    int64_t value = 0;
    return Request(screenproto::Encode(screenproto::ShowWindow{id, window, cmdShow}), id, &value) &&
           value != 0;
}

bool ScreenClient::SetForegroundWindow(uint32_t window) {
    std::lock_guard<std::mutex> lock(m_mutex);
    uint32_t id = m_nextRequest++;
    int64_t value = 0;
    return Request(screenproto::Encode(screenproto::SetForeground{id, window}), id, &value) &&
           value != 0;
}

bool ScreenClient::RunCommand(const std::string& line, std::string* message, int timeoutMs) {
    std::lock_guard<std::mutex> lock(m_mutex);
    uint32_t id = m_nextRequest++;
    int64_t value = 0;
    // A negative limit becomes 0 here, as Request would take it for an unlimited wait. With 0 it
    // pumps once and gives up unless the reply is already there.
    return Request(screenproto::Encode(screenproto::Command{id, line}), id, &value, message,
                   std::max(timeoutMs, 0)) &&
           value != 0;
}

// Along with the state goes the number of events the app has taken: 7 read with 2 still queued
// gives 5. The caller must hold the mutex.
void ScreenClient::SendState(screenproto::AppStateKind kind, uint32_t sync, uint32_t pid,
                             const std::string& what) {
    Post(screenproto::Encode(screenproto::AppState{
        uint32_t(kind), sync, m_eventsRead - uint32_t(m_events.size()), pid, what}));
}

// May be called on every turn of the app's loop: it sends only when an idle report is owed, after
// a sync, a block or a busy report, and then once.
void ScreenClient::ReportIdle() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_lost) return;
    Pump();
    // What arrived meanwhile is handled first; the loop sees it through EventFd.
    if (!m_events.empty() || !m_oweIdle) return;
    m_oweIdle = false;
    SendState(screenproto::AppStateKind::Idle, m_lastSync, 0, {});
}

void ScreenClient::ReportBlocked(uint32_t pid, const std::string& what) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_lost) return;
    // Reads first, so the report carries the newest sync number and an up-to-date count of events.
    Pump();
    // The events still queued are not taken: the server counts those that are input.
    SendState(screenproto::AppStateKind::Blocked, m_lastSync, pid, what);
    // The wait ends some time, and this makes the next ReportIdle speak even if no new sync has
    // come.
    m_oweIdle = true;
}

void ScreenClient::ReportBusy() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_lost) return;
    SendState(screenproto::AppStateKind::Busy, m_lastSync, 0, {});
    m_oweIdle = true;
}

// Takes one event without waiting. The socket is read only when the queue is empty, so queued
// events come out first and in order of arrival.
bool ScreenClient::PollEvent(ScreenEvent* event) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_events.empty()) Pump();
    if (m_events.empty()) return false;
    *event = std::move(m_events.front());
    m_events.pop_front();
    // Lowers the signal once the last event is taken; otherwise the loop would keep waking for an
    // empty queue.
    SyncEventFd();
    return true;
}

}  // namespace emu
