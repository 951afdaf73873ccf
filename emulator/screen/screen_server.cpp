#include "emulator/screen/screen_server.h"

#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>

#include "emulator/device/utf_text.h"
#include "emulator/protocol/dump_document.h"
#include "platform/toolkit/win_api.h"

namespace emu {

using screenproto::EventKind;
using screenproto::Kind;

namespace {

// The app's name as people know it: the program's file name. A kernel before 6.14 names
// a program started through its descriptor (as the device starts programs) by the
// descriptor's number: the file's own name is taken then.
std::string AppName(uint32_t pid) {
    const std::string proc = "/proc/" + std::to_string(pid);
    std::ifstream in(proc + "/comm");
    std::string name;
    std::getline(in, name);
    if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos) {
        char exe[4096];
        ssize_t n = readlink((proc + "/exe").c_str(), exe, sizeof exe - 1);
        if (n > 0) {
            std::string path(exe, size_t(n));
            name = path.substr(path.find_last_of('/') + 1);
        }
    }
    return (name.empty() ? std::string("an app") : name) + " (pid " + std::to_string(pid) + ")";
}

// Whether the process behind a pidfd has ended (or cannot be watched at all).
bool HasEnded(int pidfd) {
    if (pidfd < 0) return true;
    pollfd p = {pidfd, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

void CloseWait(int* pidfd) {
    if (*pidfd >= 0) close(*pidfd);
    *pidfd = -1;
}

constexpr int kMessagesPerPoll = 256;

uint64_t NowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1000000;
}

}  // namespace

ScreenServer::~ScreenServer() {
    for (auto& [id, c] : m_clients) CloseWait(&c.waitPidfd);
}

bool ScreenServer::Listen(const std::string& deviceRoot, std::string* error) {
    m_listen = m_socket.Listen(deviceRoot, error);
    return m_listen >= 0;
}

void ScreenServer::AddPollFds(std::vector<pollfd>& fds) const {
    if (m_listen >= 0) fds.push_back({m_listen, POLLIN, 0});
    for (const auto& [id, c] : m_clients) {
        short events = POLLIN;
        if (c.channel->HasQueued()) events |= POLLOUT;
        fds.push_back({c.channel->Fd(), events, 0});
    }
}

void ScreenServer::OnPoll(const std::vector<pollfd>& fds) {
    std::vector<int> gone;
    for (const pollfd& p : fds) {
        if (p.revents == 0) continue;
        if (p.fd == m_listen) {
            Accept();
            continue;
        }
        for (auto& [id, c] : m_clients) {
            if (c.channel->Fd() != p.fd) continue;
            if (p.revents & POLLOUT) c.channel->Flush();
            // Each read stops at the end of a message, which is handled before the next. A
            // client that sends without pause leaves the rest in its socket for the next
            // poll, once what was read is handled, so that the others are served too.
            bool alive = true;
            WireMessage m;
            for (int n = 0; !c.dropped; ++n) {
                if (n < kMessagesPerPoll) alive = c.channel->Receive();
                if (!c.channel->Next(&m)) break;
                Handle(c, m);
            }
            if (c.channel->Oversized())
                Disconnect(c, "a message larger than " + std::to_string(c.channel->MaxPayload()) +
                                  " bytes" + (c.greeted ? "" : " before its Hello"));
            if (!alive || !c.channel->IsOpen() || c.dropped) gone.push_back(id);
            // Checked after every client's read, so that the total never passes by more
            // than one message.
            std::map<int, size_t> pending;
            for (const auto& [otherId, other] : m_clients)
                if (!other.dropped) pending[otherId] = other.channel->Held();
            CutOffLargest(pending, kMaxPending, "messages not yet complete");
            break;
        }
    }
    for (int id : gone) Drop(id);
}

void ScreenServer::CutOffLargest(std::map<int, size_t> held, size_t limit, const std::string& what) {
    size_t total = 0;
    for (const auto& [id, bytes] : held) total += bytes;
    while (total > limit && !held.empty()) {
        auto largest = std::max_element(held.begin(), held.end(),
                                        [](const auto& a, const auto& b) { return a.second < b.second; });
        if (Client* c = FindClient(largest->first))
            Disconnect(*c, "the " + what + " of all apps passed " + std::to_string(limit) +
                               " bytes, and it held the most (" + std::to_string(largest->second) + ")");
        total -= largest->second;
        held.erase(largest);
    }
}

void ScreenServer::LogBadClient(const std::string& line) {
    const uint64_t now = NowMs();
    if (m_logAt != 0)
        m_logTokens = std::min<double>(kLogBurst, m_logTokens + double(now - m_logAt) / 1000.0);
    m_logAt = now;
    if (m_logTokens < 1) {
        ++m_logLeftOut;
        return;
    }
    m_logTokens -= 1;
    if (m_logLeftOut > 0) {
        std::fprintf(stderr, "lumenframe-phone: %llu more lines about bad apps left out\n",
                     static_cast<unsigned long long>(m_logLeftOut));
        m_logLeftOut = 0;
    }
    std::fprintf(stderr, "lumenframe-phone: %s\n", line.c_str());
}

void ScreenServer::Accept() {
    for (;;) {
        int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) return;
        ucred cred{};
        socklen_t len = sizeof cred;
        if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != geteuid()) {
            // The folder's permissions keep others out; the peer's user is checked anyway.
            const auto bytes = screenproto::Encode(screenproto::HelloReply{
                false, screenproto::kVersion,
                "the screen server accepts only processes of its own user"});
            ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            (void)n;
            LogBadClient("refused a connection from user " + std::to_string(cred.uid));
            close(fd);
            continue;
        }
        const uint64_t now = NowMs();
        size_t open = 0, ungreeted = 0;
        Client* oldest = nullptr;
        for (auto& [id, other] : m_clients) {
            if (other.dropped) continue;
            ++open;
            if (other.greeted) continue;
            ++ungreeted;
            if (!oldest || other.acceptedMs < oldest->acceptedMs) oldest = &other;
        }
        if (open >= kMaxClients || ungreeted >= kMaxUngreeted) {
            // A connection that has long had the chance to greet gives way; else the new
            // one is refused.
            if (oldest && now - oldest->acceptedMs >= kHelloWaitMs) {
                Disconnect(*oldest, "no Hello within " + std::to_string(kHelloWaitMs) + " ms");
            } else {
                LogBadClient("refused a connection (pid " + std::to_string(cred.pid) + "): " +
                             (open >= kMaxClients
                                  ? std::to_string(open) + " apps are connected already"
                                  : std::to_string(ungreeted) + " connections are waiting for their Hello"));
                close(fd);
                continue;
            }
        }
        Client c;
        c.id = m_nextClient++;
        c.pid = uint32_t(cred.pid);
        c.acceptedMs = now;
        c.channel = std::make_unique<MessageChannel>(fd, MessageChannel::Mode::Queueing);
        c.channel->SetMaxPayload(screenproto::kMaxHelloPayload);
        int id = c.id;
        m_clients.emplace(id, std::move(c));
    }
}

ScreenServer::Client* ScreenServer::FindClient(int id) {
    auto it = m_clients.find(id);
    return it == m_clients.end() ? nullptr : &it->second;
}

void ScreenServer::Removed(const std::vector<uint32_t>& ids) {
    if (ids.empty()) return;
    if (std::find(ids.begin(), ids.end(), m_capture) != ids.end()) m_capture = 0;
    MarkAllDirty();
}

void ScreenServer::Drop(int clientId) {
    Removed(m_stack.RemoveClient(clientId));
    if (Client* c = FindClient(clientId)) {
        CloseWait(&c->waitPidfd);
        // An app closes its connection before its process has quite ended: who waits for
        // it is about to go on.
        for (auto& [id, other] : m_clients)
            if (other.blocked && other.waitPid != 0 && other.waitPid == c->pid) other.waitLeft = true;
    }
    m_clients.erase(clientId);
}

void ScreenServer::Disconnect(Client& c, const std::string& why) {
    if (c.dropped) return;
    c.dropped = true;
    LogBadClient("disconnected an app (pid " + std::to_string(c.pid) + "): " + why);
    shutdown(c.channel->Fd(), SHUT_RDWR);
    c.channel->StopReading();
}

size_t ScreenServer::WindowBytes(int clientId) const {
    size_t bytes = 0;
    for (const auto& w : m_stack.BackToFront())
        if (clientId == 0 || w->client == clientId) bytes += AsScreenWindow(w.get())->Held();
    return bytes;
}

size_t ScreenServer::WindowCount(int clientId) const {
    size_t n = 0;
    for (const auto& w : m_stack.BackToFront()) n += w->client == clientId;
    return n;
}

void ScreenServer::CheckWindowBytes(Client& c) {
    if (size_t mine = WindowBytes(c.id); mine > kMaxHeldPerClient) {
        Disconnect(c, "its windows hold " + std::to_string(mine) + " bytes, more than " +
                          std::to_string(kMaxHeldPerClient));
        return;
    }
    if (WindowBytes(0) <= kMaxHeld) return;
    std::map<int, size_t> held;
    for (const auto& w : m_stack.BackToFront())
        if (const Client* owner = FindClient(w->client); owner && !owner->dropped)
            held[w->client] += AsScreenWindow(w.get())->Held();
    CutOffLargest(held, kMaxHeld, "windows");
}

void ScreenServer::Reply(Client& c, uint32_t request, int64_t value, const std::string& message) {
    c.channel->Send(screenproto::Encode(screenproto::Reply{request, value, message}));
}

void ScreenServer::ReplyCommand(int client, uint32_t request, bool ok, const std::string& message) {
    if (Client* c = FindClient(client)) Reply(*c, request, ok ? 1 : 0, message);
}

// One typed handler per message a client sends. False: the message is out of range and
// its client is disconnected.
struct ScreenServer::Handler {
    ScreenServer& s;
    Client& c;

    // A window this client may act on; null (the message ignored) when it has gone
    // meanwhile or is another app's. *ok turns false for an ID never handed out.
    ScreenWindow* Own(uint32_t id, bool* ok) {
        if (!s.m_stack.WasIssued(id)) {
            *ok = false;
            return nullptr;
        }
        ScreenWindow* w = s.Window(id);
        return w && w->client == c.id ? w : nullptr;
    }

    bool On(const screenproto::Hello& m) {
        if (c.greeted) return false;
        if (m.version != screenproto::kVersion) {
            std::string why = "this app speaks screen protocol version " +
                              std::to_string(m.version) + ", the screen server speaks version " +
                              std::to_string(screenproto::kVersion) + ": rebuild the app";
            c.channel->Send(screenproto::Encode(
                screenproto::HelloReply{false, screenproto::kVersion, why}));
            s.LogBadClient("refused an app (pid " + std::to_string(c.pid) + "): " + why);
            shutdown(c.channel->Fd(), SHUT_RD);
            return true;
        }
        if (c.pid == 0) c.pid = m.pid;
        c.greeted = true;
        c.channel->SetMaxPayload(screenproto::kMaxPayload);
        c.channel->Send(screenproto::Encode(screenproto::HelloReply{true, screenproto::kVersion, ""}));
        return true;
    }

    bool On(const screenproto::CreateWindow& m) {
        // Past its share an app's creation fails, as when a phone runs out of windows.
        if (s.WindowCount(c.id) >= kMaxWindowsPerClient) {
            s.Reply(c, m.request, 0);
            return true;
        }
        auto w = std::make_unique<ScreenWindow>();
        static_cast<WindowDesc&>(*w) = m.desc;
        w->client = c.id;
        w->pid = c.pid;
        // An owner gone meanwhile fails the creation, as on the phone.
        StackWindow* made = s.m_stack.Create(std::move(w));
        if (made) s.MarkDirty(made->rect);
        s.Reply(c, m.request, made ? made->id : 0);
        s.CheckWindowBytes(c);
        return true;
    }

    bool On(const screenproto::DestroyWindow& m) {
        bool ok = true;
        if (Own(m.window, &ok)) s.Removed(s.m_stack.Destroy(m.window));
        return ok;
    }

    bool On(const screenproto::SetWindowState& m) {
        bool ok = true;
        ScreenWindow* w = Own(m.window, &ok);
        if (!w) return ok;
        RECT before = w->rect;
        bool shown = false;
        if (s.m_stack.SetState(m.window, m.desc, &shown)) {
            s.MarkDirty(before);
            s.MarkDirty(m.desc.rect);
        }
        if (shown) s.SendEvent(m.window, EventKind::Activated);
        s.CheckWindowBytes(c);
        return true;
    }

    bool On(const screenproto::BringToFront& m) {
        bool ok = true;
        if (Own(m.window, &ok)) s.BringForward(m.window);
        return ok;
    }

    bool On(const screenproto::Present& m) {
        // Each bound checked alone first, so that no sum below can overflow.
        if (m.width < 0 || m.height < 0 || m.width > screenproto::kMaxFrameWidth ||
            m.height > screenproto::kMaxFrameHeight || m.x < 0 || m.y < 0 || m.w < 0 || m.h < 0 ||
            m.x > m.width || m.y > m.height || m.w > m.width - m.x || m.h > m.height - m.y ||
            m.pixels.size() != size_t(m.w) * size_t(m.h) * 4 ||
            m.controls.size() > screenproto::kMaxControlsBytes)
            return false;
        bool ok = true;
        ScreenWindow* w = Own(m.window, &ok);
        if (!w) return ok;
        if (w->width != m.width || w->height != m.height) {
            w->width = m.width;
            w->height = m.height;
            w->pixels.assign(size_t(m.width) * m.height, 0);
        }
        for (int y = 0; y < m.h; ++y)
            std::memcpy(w->pixels.data() + size_t(m.y + y) * m.width + m.x,
                        m.pixels.data() + size_t(y) * m.w * 4, size_t(m.w) * 4);
        auto parsed = ControlTree::Parse(m.controls);
        w->controls = parsed && parsed->IsArray()
                          ? std::make_shared<const ControlTree>(std::move(*parsed)) : nullptr;
        w->controlsJson = w->controls ? m.controls : "[]";
        w->presented = true;
        s.MarkDirty({w->rect.left + m.x, w->rect.top + m.y, w->rect.left + m.x + m.w,
                     w->rect.top + m.y + m.h});
        s.CheckWindowBytes(c);
        return true;
    }

    bool On(const screenproto::FindWindow& m) {
        StackWindow* w = s.m_stack.Search(m.hasClass ? &m.className : nullptr,
                                          m.hasTitle ? &m.title : nullptr);
        s.Reply(c, m.request, w ? w->id : 0);
        return true;
    }

    bool On(const screenproto::IsWindowVisible& m) {
        const StackWindow* w = s.m_stack.Find(m.window);
        s.Reply(c, m.request, w && w->visible ? 1 : 0);
        return true;
    }

    bool On(const screenproto::ShowWindow& m) {
        std::optional<bool> was = s.m_stack.Show(m.window, m.cmdShow != SW_HIDE);
        if (!was) {
            s.Reply(c, m.request, 0);
            return true;
        }
        bool now = m.cmdShow != SW_HIDE;
        if (const StackWindow* w = s.m_stack.Find(m.window)) s.MarkDirty(w->rect);
        if (now && !*was) s.SendEvent(m.window, EventKind::Activated);
        // The window's own app learns of it too, whoever asked: its toolkit keeps the state.
        if (now != *was) s.SendEvent(m.window, now ? EventKind::Shown : EventKind::Hidden);
        s.Reply(c, m.request, *was ? 1 : 0);
        return true;
    }

    bool On(const screenproto::SetForeground& m) {
        bool found = s.m_stack.Find(m.window) != nullptr;
        if (found) s.BringForward(m.window);
        s.Reply(c, m.request, found ? 1 : 0);
        return true;
    }

    bool On(const screenproto::AppState& m) {
        if (m.kind > uint32_t(screenproto::AppStateKind::Busy)) return false;
        s.OnAppState(c, m);
        return true;
    }

    bool On(const screenproto::Command& m) {
        if (s.onCommand) s.onCommand(c.id, m.request, m.line);
        else s.Reply(c, m.request, 0, "this screen server takes no commands");
        return true;
    }
};

void ScreenServer::Handle(Client& c, const WireMessage& m) {
    if (!c.greeted && m.kind != Kind::Hello)
        return Disconnect(c, screenproto::KindName(uint32_t(m.kind)) + " before Hello");
    Handler h{*this, c};
    switch (screenproto::DispatchToServer(m.kind, m.payload, h)) {
        case screenproto::Dispatched::Handled: return;
        case screenproto::Dispatched::Malformed:
            return Disconnect(c, "malformed " + screenproto::KindName(uint32_t(m.kind)) + " message");
        case screenproto::Dispatched::Refused:
            return Disconnect(c, "a value out of range in " + screenproto::KindName(uint32_t(m.kind)));
        case screenproto::Dispatched::Unknown:
            return Disconnect(c, "unknown message " + screenproto::KindName(uint32_t(m.kind)));
    }
}

void ScreenServer::BringForward(uint32_t window) {
    if (!m_stack.BringToFront(window)) return;
    // The window comes with the windows it owns: all of them may show anew.
    MarkAllDirty();
    SendEvent(window, EventKind::Activated);
}

void ScreenServer::SendEvent(uint32_t window, EventKind kind, int x, int y, uint64_t timeMs,
                             int key, const std::u16string& text) {
    StackWindow* w = m_stack.Find(window);
    if (!w) return;
    Client* c = FindClient(w->client);
    if (!c) return;
    c->channel->Send(screenproto::Encode(screenproto::Event{
        uint32_t(kind), window, int32_t(x), int32_t(y), timeMs, int32_t(key), text}));
    c->unsynced = true;
    ++c->eventsSent;
    if (kind != EventKind::TouchMove && kind != EventKind::TouchUp) c->inputAt = c->eventsSent;
}

void ScreenServer::OnAppState(Client& c, const screenproto::AppState& m) {
    uint32_t sync = m.sync, taken = m.taken, pid = m.pid;
    const std::string& what = m.what;
    c.reported = true;
    CloseWait(&c.waitPidfd);
    c.blocked = false;
    c.busy = false;
    c.waitPid = 0;
    c.waitLeft = false;
    switch (screenproto::AppStateKind(m.kind)) {
        case screenproto::AppStateKind::Idle:
            c.acked = sync;
            break;
        case screenproto::AppStateKind::Blocked:
            c.blocked = true;
            c.taken = taken;
            c.waitPid = pid;
            c.what = what;
            if (pid != 0) {
                // Opened now: should it have ended already, the open fails and HasEnded says so.
                c.waitPidfd = int(syscall(SYS_pidfd_open, pid_t(pid), 0));
            }
            break;
        case screenproto::AppStateKind::Busy:
            c.busy = true;
            break;
    }
}

bool ScreenServer::ClientSettled(const Client& c, int depth, std::string* busy,
                                 uint32_t* pid) const {
    auto say = [&](const std::string& why) {
        if (busy) *busy = AppName(c.pid) + " " + why;
        if (pid) *pid = c.pid;
        return false;
    };
    if (c.unsynced) return say("has events not yet followed by a sync");
    if (c.blocked) {
        if (c.taken < c.inputAt) return say("has input queued while " + c.what);
        if (c.waitPid == 0) return true;
        if (c.waitLeft || HasEnded(c.waitPidfd)) return say("is leaving a wait (" + c.what + ")");
        // The app it waits for is on screen: that one must be settled too.
        for (const auto& [id, other] : m_clients)
            if (other.pid == c.waitPid && other.greeted && depth < 8)
                return ClientSettled(other, depth + 1, busy, pid);
        return true;
    }
    if (!c.reported) return say("has not finished starting");
    if (c.busy) return say("left a wait (" + c.what + ") and has not finished its work");
    if (c.acked != int64_t(c.syncSent)) return say("is handling its input");
    return true;
}

bool ScreenServer::Settled(std::string* busy, uint32_t* pid) {
    for (auto& [id, c] : m_clients) {
        if (!c.greeted || !c.unsynced) continue;
        c.unsynced = false;
        ++c.syncSent;
        c.channel->Send(screenproto::Encode(screenproto::Sync{c.syncSent}));
    }
    // Apps with windows, and those that took part before (a closing app still saving);
    // clients that only drive the phone take no part.
    std::set<int> withWindows;
    for (const auto& w : m_stack.BackToFront()) withWindows.insert(w->client);
    for (const auto& [id, c] : m_clients) {
        if (!c.greeted || (!c.reported && !withWindows.count(id))) continue;
        if (!ClientSettled(c, 0, busy, pid)) return false;
    }
    return true;
}

void ScreenServer::Touch(EventKind kind, int x, int y, uint64_t timeMs) {
    if (kind == EventKind::TouchDown) {
        StackWindow* w = m_stack.VisibleAt(x, y);
        m_capture = w ? w->id : 0;
    }
    StackWindow* w = m_stack.Find(m_capture);
    if (!w) return;
    SendEvent(w->id, kind, x - w->rect.left, y - w->rect.top, timeMs);
    if (kind == EventKind::TouchUp) m_capture = 0;
}

void ScreenServer::Key(int code, uint64_t timeMs) {
    if (StackWindow* w = m_stack.FrontVisible()) SendEvent(w->id, EventKind::Key, 0, 0, timeMs, code);
}

void ScreenServer::Text(const std::u16string& text, uint64_t timeMs) {
    if (StackWindow* w = m_stack.FrontVisible())
        SendEvent(w->id, EventKind::Text, 0, 0, timeMs, 0, text);
}

std::vector<uint32_t> ScreenServer::AppPids() const {
    std::set<int> withWindows;
    for (const auto& w : m_stack.BackToFront()) withWindows.insert(w->client);
    std::vector<uint32_t> pids;
    for (const auto& [id, c] : m_clients)
        if (c.pid != 0 && (c.reported || withWindows.count(id))) pids.push_back(c.pid);
    std::sort(pids.begin(), pids.end());
    pids.erase(std::unique(pids.begin(), pids.end()), pids.end());
    return pids;
}

bool ScreenServer::TakeDirty() {
    bool d = m_dirty;
    m_dirty = false;
    return d;
}

void ScreenServer::MarkDirty(const RECT& r) {
    RECT c = {std::max<LONG>(r.left, 0), std::max<LONG>(r.top, 0),
              std::min<LONG>(r.right, screenproto::kScreenWidth),
              std::min<LONG>(r.bottom, screenproto::kScreenHeight)};
    if (c.left >= c.right || c.top >= c.bottom) return;
    m_dirty = true;
    if (m_dirtyRect.left >= m_dirtyRect.right || m_dirtyRect.top >= m_dirtyRect.bottom) {
        m_dirtyRect = c;
        return;
    }
    m_dirtyRect = {std::min(m_dirtyRect.left, c.left), std::min(m_dirtyRect.top, c.top),
                   std::max(m_dirtyRect.right, c.right), std::max(m_dirtyRect.bottom, c.bottom)};
}

RECT ScreenServer::TakeDirtyRect() {
    RECT r = m_dirtyRect;
    m_dirtyRect = {0, 0, 0, 0};
    m_dirty = false;
    return r;
}

bool ScreenServer::HasShownFrame(uint32_t pid) const {
    for (const auto& sw : m_stack.BackToFront())
        if (const ScreenWindow* w = AsScreenWindow(sw.get());
            w->visible && w->presented && (pid == 0 || w->pid == pid))
            return true;
    return false;
}

std::string ScreenServer::DumpJson() const {
    std::vector<DumpWindow> windows;
    const auto& ws = m_stack.BackToFront();
    for (auto it = ws.rbegin(); it != ws.rend(); ++it) {
        const ScreenWindow& w = *AsScreenWindow(it->get());
        DumpWindow d;
        d.pid = int(w.pid);
        d.className = w.className;
        d.title = w.title;
        d.rect = w.rect;
        d.visible = w.visible;
        d.controlsJson = w.controlsJson;
        windows.push_back(std::move(d));
    }
    return DocumentJson(windows);
}

}  // namespace emu
