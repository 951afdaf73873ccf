#include "emulator/screen/client/screen_client.h"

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
#include <thread>

#include "emulator/device/blocking_wait.h"
#include "emulator/device/device_root.h"
#include "emulator/screen/wire_reader.h"
#include "platform/toolkit/surface.h"

namespace emu {
namespace {

using screenproto::Kind;

static_assert(int(ScreenEvent::Kind::TouchDown) == int(screenproto::EventKind::TouchDown));
static_assert(int(ScreenEvent::Kind::Activated) == int(screenproto::EventKind::Activated));

uint64_t MonotonicMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1000000;
}

int ConnectSocket(const std::string& name) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    size_t n = std::min(name.size(), sizeof(addr.sun_path) - 1);
    std::memcpy(addr.sun_path + 1, name.data(), n);  // abstract: leading NUL
    socklen_t len = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + n);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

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

std::unique_ptr<ScreenClient> ScreenClient::Connect(const std::string& deviceRoot,
                                                    std::string* error, bool* refused) {
    if (refused) *refused = false;
    int fd = ConnectSocket(screenproto::SocketName(deviceRoot));
    if (fd < 0) {
        if (error) *error = "no screen server listens for this device root";
        return nullptr;
    }
    std::unique_ptr<ScreenClient> client(new ScreenClient(fd));
    if (client->m_epoll < 0) return nullptr;
    if (!client->Handshake(error)) {
        if (refused) *refused = true;
        return nullptr;
    }
    return client;
}

ScreenClient::ScreenClient(int fd)
    : m_channel(std::make_unique<MessageChannel>(fd, MessageChannel::Mode::Blocking)) {
    m_epoll = epoll_create1(EPOLL_CLOEXEC);
    m_signal = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_epoll < 0 || m_signal < 0) {
        if (m_epoll >= 0) close(m_epoll);
        m_epoll = -1;
        return;
    }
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
    WireWriter w(Kind::Hello);
    w.U32(screenproto::kVersion).U32(uint32_t(getpid()));
    // A refusal may come before the hello is read, so a failed send still looks for it.
    m_channel->Send(w.Finish());
    uint64_t deadline = MonotonicMs() + 10000;
    WireMessage m;
    while (MonotonicMs() < deadline) {
        if (!m_channel->WaitReadable(int(deadline - MonotonicMs()))) break;
        bool alive = m_channel->Receive();
        if (!m_channel->Next(&m)) {
            if (!alive) break;
            continue;
        }
        if (m.kind != Kind::HelloReply) break;
        WireReader r(m.payload.data(), m.payload.size());
        uint32_t accepted = r.U32();
        uint32_t serverVersion = r.U32();
        std::string message = r.Str();
        if (accepted && r.Ok()) return true;
        if (message.empty())
            message = "the screen server (protocol " + std::to_string(serverVersion) +
                      ") refused this app (protocol " + std::to_string(screenproto::kVersion) + ")";
        std::fprintf(stderr, "lumenframe: %s\n", message.c_str());
        if (error) *error = message;
        return false;
    }
    if (error) *error = "the screen server did not answer";
    std::fprintf(stderr, "lumenframe: the screen server did not answer\n");
    return false;
}

void ScreenClient::PutDesc(WireWriter& w, const WindowDesc& d) {
    w.Str16(d.className).Str16(d.title);
    w.I32(d.rect.left).I32(d.rect.top).I32(d.rect.right).I32(d.rect.bottom);
    w.U32(d.owner).U8(d.popup ? 1 : 0).U8(d.visible ? 1 : 0);
}

void ScreenClient::ConnectionLost() {
    if (m_lost) return;
    m_lost = true;
    epoll_ctl(m_epoll, EPOLL_CTL_DEL, m_channel->Fd(), nullptr);
    // The phone has gone: its apps go with it.
    if (m_endOnLoss) kill(getpid(), SIGTERM);
}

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

void ScreenClient::Pump() {
    if (m_lost) return;
    bool alive = m_channel->Receive();
    WireMessage m;
    while (m_channel->Next(&m)) {
        WireReader r(m.payload.data(), m.payload.size());
        if (m.kind == Kind::Reply) {
            uint32_t id = r.U32();
            int64_t value = r.I64();
            std::string message = r.Str();
            m_replies[id] = {value, std::move(message)};
        } else if (m.kind == Kind::Event) {
            ScreenEvent e;
            e.kind = static_cast<ScreenEvent::Kind>(r.U32());
            e.window = r.U32();
            e.x = r.I32();
            e.y = r.I32();
            e.timeMs = r.U64();
            e.key = r.I32();
            e.text = r.Str16();
            if (r.Ok()) {
                m_events.push_back(std::move(e));
                ++m_eventsRead;
            }
        } else if (m.kind == Kind::Sync) {
            // Everything the server sent before it is in m_events now.
            uint32_t seq = r.U32();
            if (r.Ok()) {
                m_lastSync = seq;
                m_oweIdle = true;
            }
        }
    }
    if (!alive) ConnectionLost();
    SyncEventFd();
}

bool ScreenClient::Request(WireWriter& w, uint32_t id, int64_t* value, std::string* message,
                           int timeoutMs) {
    if (m_lost || !m_channel->Send(w.Finish())) {
        ConnectionLost();
        return false;
    }
    uint64_t deadline = MonotonicMs() + uint64_t(timeoutMs);
    for (;;) {
        Pump();
        auto it = m_replies.find(id);
        if (it != m_replies.end()) {
            if (value) *value = it->second.first;
            if (message) *message = std::move(it->second.second);
            m_replies.erase(it);
            return true;
        }
        uint64_t now = MonotonicMs();
        if (m_lost || now >= deadline) return false;
        m_channel->WaitReadable(int(deadline - now));
    }
}

uint32_t ScreenClient::CreateWindow(const WindowDesc& desc) {
    std::lock_guard<std::mutex> lock(m_mutex);
    uint32_t id = m_nextRequest++;
    WireWriter w(Kind::CreateWindow);
    w.U32(id);
    PutDesc(w, desc);
    int64_t value = 0;
    return Request(w, id, &value) ? uint32_t(value) : 0;
}

void ScreenClient::DestroyWindow(uint32_t window) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_presentedSize.erase(window);
    WireWriter w(Kind::DestroyWindow);
    w.U32(window);
    if (!m_channel->Send(w.Finish())) ConnectionLost();
}

void ScreenClient::SetWindowState(uint32_t window, const WindowDesc& desc) {
    std::lock_guard<std::mutex> lock(m_mutex);
    WireWriter w(Kind::SetWindowState);
    w.U32(window);
    PutDesc(w, desc);
    if (!m_channel->Send(w.Finish())) ConnectionLost();
}

void ScreenClient::BringToFront(uint32_t window) {
    std::lock_guard<std::mutex> lock(m_mutex);
    WireWriter w(Kind::BringToFront);
    w.U32(window);
    if (!m_channel->Send(w.Finish())) ConnectionLost();
}

void ScreenClient::Present(uint32_t window, const Surface& pixels, const RECT& dirty,
                           std::string_view controlsJson) {
    std::lock_guard<std::mutex> lock(m_mutex);
    int width = pixels.IsEmpty() ? 0 : pixels.Width();
    int height = pixels.IsEmpty() ? 0 : pixels.Height();
    RECT d = dirty;
    auto& last = m_presentedSize[window];
    if (last.first != width || last.second != height) d = {0, 0, width, height};
    d.left = std::clamp<LONG>(d.left, 0, width);
    d.right = std::clamp<LONG>(d.right, d.left, width);
    d.top = std::clamp<LONG>(d.top, 0, height);
    d.bottom = std::clamp<LONG>(d.bottom, d.top, height);
    last = {width, height};
    int dw = d.right - d.left, dh = d.bottom - d.top;
    WireWriter w(Kind::Present);
    w.U32(window).I32(width).I32(height).I32(d.left).I32(d.top).I32(dw).I32(dh);
    for (int y = d.top; y < d.bottom; ++y)
        w.Raw(pixels.Pixels() + size_t(y) * pixels.Stride() + d.left, size_t(dw) * 4);
    w.Str(controlsJson);
    if (!m_channel->Send(w.Finish())) ConnectionLost();
}

uint32_t ScreenClient::FindWindow(const std::u16string* className, const std::u16string* title) {
    std::lock_guard<std::mutex> lock(m_mutex);
    uint32_t id = m_nextRequest++;
    WireWriter w(Kind::FindWindow);
    w.U32(id);
    w.U8(className ? 1 : 0).Str16(className ? *className : std::u16string());
    w.U8(title ? 1 : 0).Str16(title ? *title : std::u16string());
    int64_t value = 0;
    return Request(w, id, &value) ? uint32_t(value) : 0;
}

bool ScreenClient::IsWindowVisible(uint32_t window) {
    std::lock_guard<std::mutex> lock(m_mutex);
    uint32_t id = m_nextRequest++;
    WireWriter w(Kind::IsWindowVisible);
    w.U32(id).U32(window);
    int64_t value = 0;
    return Request(w, id, &value) && value != 0;
}

bool ScreenClient::ShowWindow(uint32_t window, int cmdShow) {
    std::lock_guard<std::mutex> lock(m_mutex);
    uint32_t id = m_nextRequest++;
    WireWriter w(Kind::ShowWindow);
    w.U32(id).U32(window).I32(cmdShow);
    int64_t value = 0;
    return Request(w, id, &value) && value != 0;
}

bool ScreenClient::SetForegroundWindow(uint32_t window) {
    std::lock_guard<std::mutex> lock(m_mutex);
    uint32_t id = m_nextRequest++;
    WireWriter w(Kind::SetForeground);
    w.U32(id).U32(window);
    int64_t value = 0;
    return Request(w, id, &value) && value != 0;
}

bool ScreenClient::RunCommand(const std::string& line, std::string* message, int timeoutMs) {
    std::lock_guard<std::mutex> lock(m_mutex);
    uint32_t id = m_nextRequest++;
    WireWriter w(Kind::Command);
    w.U32(id).Str(line);
    int64_t value = 0;
    return Request(w, id, &value, message, timeoutMs) && value != 0;
}

void ScreenClient::SendState(screenproto::AppStateKind kind, uint32_t sync, uint32_t pid,
                             const std::string& what) {
    WireWriter w(Kind::AppState);
    w.U32(uint32_t(kind)).U32(sync).U32(m_eventsRead - uint32_t(m_events.size())).U32(pid).Str(what);
    if (!m_channel->Send(w.Finish())) ConnectionLost();
}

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
    Pump();
    // The events still queued are not taken: the server counts those that are input.
    SendState(screenproto::AppStateKind::Blocked, m_lastSync, pid, what);
    m_oweIdle = true;
}

void ScreenClient::ReportBusy() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_lost) return;
    SendState(screenproto::AppStateKind::Busy, m_lastSync, 0, {});
    m_oweIdle = true;
}

bool ScreenClient::PollEvent(ScreenEvent* event) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_events.empty()) Pump();
    if (m_events.empty()) return false;
    *event = std::move(m_events.front());
    m_events.pop_front();
    SyncEventFd();
    return true;
}

}  // namespace emu
