#include "emulator/screen/screen_server.h"

#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>

#include "emulator/device/utf_text.h"
#include "emulator/screen/control_texts.h"
#include "emulator/screen/wire_reader.h"
#include "emulator/screen/wire_writer.h"
#include "emulator/toolkit/screen_dump.h"

namespace emu {

using screenproto::EventKind;
using screenproto::Kind;

namespace {

void ReadDesc(WireReader& r, ScreenWindow& w) {
    w.className = r.Str16();
    w.title = r.Str16();
    w.rect.left = r.I32();
    w.rect.top = r.I32();
    w.rect.right = r.I32();
    w.rect.bottom = r.I32();
    w.owner = r.U32();
    w.popup = r.U8() != 0;
    w.visible = r.U8() != 0;
}

// The app's name as people know it: the program's file name.
std::string AppName(uint32_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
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

}  // namespace

ScreenServer::~ScreenServer() {
    if (m_listen >= 0) close(m_listen);
    for (auto& [id, c] : m_clients) CloseWait(&c.waitPidfd);
}

bool ScreenServer::Listen(const std::string& deviceRoot, std::string* error) {
    std::string name = screenproto::SocketName(deviceRoot);
    m_listen = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_listen < 0) {
        *error = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path + 1, name.data(), name.size());
    socklen_t len = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (bind(m_listen, reinterpret_cast<sockaddr*>(&addr), len) != 0) {
        *error = errno == EADDRINUSE ? "a phone already runs on the device root " + deviceRoot
                                     : std::string("bind: ") + std::strerror(errno);
        close(m_listen);
        m_listen = -1;
        return false;
    }
    if (listen(m_listen, 16) != 0) {
        *error = std::string("listen: ") + std::strerror(errno);
        return false;
    }
    return true;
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
            bool alive = c.channel->Receive();
            WireMessage m;
            while (m_clients.count(id) && c.channel->Next(&m)) Handle(c, m);
            if (!alive || !c.channel->IsOpen()) gone.push_back(id);
            break;
        }
    }
    for (int id : gone) Drop(id);
}

void ScreenServer::Accept() {
    for (;;) {
        int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) return;
        ucred cred{};
        socklen_t len = sizeof cred;
        if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != geteuid()) {
            // An abstract socket has no file permissions: the peer's user is the check.
            WireWriter w(Kind::HelloReply);
            w.U32(0).U32(screenproto::kVersion)
                .Str("the screen server accepts only processes of its own user");
            const auto& bytes = w.Finish();
            ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            (void)n;
            std::fprintf(stderr, "lumenframe-phone: refused a connection from user %u\n",
                         unsigned(cred.uid));
            close(fd);
            continue;
        }
        Client c;
        c.id = m_nextClient++;
        c.pid = uint32_t(cred.pid);
        c.channel = std::make_unique<MessageChannel>(fd, MessageChannel::Mode::Queueing);
        int id = c.id;
        m_clients.emplace(id, std::move(c));
    }
}

ScreenServer::Client* ScreenServer::FindClient(int id) {
    auto it = m_clients.find(id);
    return it == m_clients.end() ? nullptr : &it->second;
}

void ScreenServer::Drop(int clientId) {
    auto removed = m_stack.RemoveClient(clientId);
    if (std::find(removed.begin(), removed.end(), m_capture) != removed.end()) m_capture = 0;
    if (!removed.empty()) MarkAllDirty();
    if (Client* c = FindClient(clientId)) {
        CloseWait(&c->waitPidfd);
        // An app closes its connection before its process has quite ended: who waits for
        // it is about to go on.
        for (auto& [id, other] : m_clients)
            if (other.blocked && other.waitPid != 0 && other.waitPid == c->pid) other.waitLeft = true;
    }
    m_clients.erase(clientId);
}

void ScreenServer::Reply(Client& c, uint32_t request, int64_t value, const std::string& message) {
    WireWriter w(Kind::Reply);
    w.U32(request).I64(value).Str(message);
    c.channel->Send(w.Finish());
}

void ScreenServer::ReplyCommand(int client, uint32_t request, bool ok, const std::string& message) {
    if (Client* c = FindClient(client)) Reply(*c, request, ok ? 1 : 0, message);
}

void ScreenServer::Greet(Client& c, const WireMessage& m) {
    WireReader r(m.payload.data(), m.payload.size());
    uint32_t version = r.U32();
    uint32_t pid = r.U32();
    WireWriter w(Kind::HelloReply);
    if (!r.Ok() || version != screenproto::kVersion) {
        std::string why = "this app speaks screen protocol version " + std::to_string(version) +
                          ", the screen server speaks version " +
                          std::to_string(screenproto::kVersion) + ": rebuild the app";
        w.U32(0).U32(screenproto::kVersion).Str(why);
        c.channel->Send(w.Finish());
        std::fprintf(stderr, "lumenframe-phone: refused an app (pid %u): %s\n", unsigned(c.pid),
                     why.c_str());
        shutdown(c.channel->Fd(), SHUT_RD);
        return;
    }
    if (c.pid == 0) c.pid = pid;
    c.greeted = true;
    w.U32(1).U32(screenproto::kVersion).Str("");
    c.channel->Send(w.Finish());
}

void ScreenServer::Handle(Client& c, const WireMessage& m) {
    if (!c.greeted) {
        if (m.kind == Kind::Hello) Greet(c, m);
        else shutdown(c.channel->Fd(), SHUT_RDWR);
        return;
    }
    WireReader r(m.payload.data(), m.payload.size());
    switch (m.kind) {
        case Kind::CreateWindow: {
            uint32_t req = r.U32();
            ScreenWindow w;
            ReadDesc(r, w);
            if (!r.Ok()) return Reply(c, req, 0);
            w.client = c.id;
            w.pid = c.pid;
            ScreenWindow* made = m_stack.Create(std::move(w));
            MarkDirty(made->rect);
            return Reply(c, req, made->id);
        }
        case Kind::DestroyWindow: {
            uint32_t id = r.U32();
            ScreenWindow* w = m_stack.Find(id);
            if (!w || w->client != c.id) return;
            auto removed = m_stack.Destroy(id);
            if (std::find(removed.begin(), removed.end(), m_capture) != removed.end()) m_capture = 0;
            MarkAllDirty();
            return;
        }
        case Kind::SetWindowState: {
            uint32_t id = r.U32();
            ScreenWindow desc;
            ReadDesc(r, desc);
            ScreenWindow* w = m_stack.Find(id);
            if (!r.Ok() || !w || w->client != c.id) return;
            bool shown = desc.visible && !w->visible;
            MarkDirty(w->rect);
            MarkDirty(desc.rect);
            w->className = desc.className;
            w->title = desc.title;
            w->rect = desc.rect;
            w->owner = desc.owner;
            w->popup = desc.popup;
            w->visible = desc.visible;
            if (shown) BringForward(id);
            return;
        }
        case Kind::BringToFront: {
            uint32_t id = r.U32();
            if (ScreenWindow* w = m_stack.Find(id); w && w->client == c.id) BringForward(id);
            return;
        }
        case Kind::Present: {
            uint32_t id = r.U32();
            int width = r.I32(), height = r.I32();
            int dx = r.I32(), dy = r.I32(), dw = r.I32(), dh = r.I32();
            ScreenWindow* w = m_stack.Find(id);
            if (!r.Ok() || !w || w->client != c.id || width < 0 || height < 0 ||
                width > 4096 || height > 4096 || dx < 0 || dy < 0 || dw < 0 || dh < 0 ||
                dx + dw > width || dy + dh > height)
                return;
            const uint8_t* px = r.Raw(size_t(dw) * dh * 4);
            std::string controls = r.Str();
            if (!r.Ok()) return;
            if (w->width != width || w->height != height) {
                w->width = width;
                w->height = height;
                w->pixels.assign(size_t(width) * height, 0);
            }
            for (int y = 0; y < dh; ++y)
                std::memcpy(w->pixels.data() + size_t(dy + y) * width + dx,
                            px + size_t(y) * dw * 4, size_t(dw) * 4);
            auto parsed = JsonValue::Parse(controls);
            w->controls = parsed && parsed->IsArray()
                              ? std::make_shared<const JsonValue>(std::move(*parsed)) : nullptr;
            w->controlsJson = w->controls ? std::move(controls) : "[]";
            w->presented = true;
            MarkDirty({w->rect.left + dx, w->rect.top + dy, w->rect.left + dx + dw, w->rect.top + dy + dh});
            return;
        }
        case Kind::FindWindow: {
            uint32_t req = r.U32();
            bool hasClass = r.U8() != 0;
            std::u16string cls = r.Str16();
            bool hasTitle = r.U8() != 0;
            std::u16string title = r.Str16();
            ScreenWindow* w = m_stack.Search(hasClass ? &cls : nullptr, hasTitle ? &title : nullptr);
            return Reply(c, req, w ? w->id : 0);
        }
        case Kind::IsWindowVisible: {
            uint32_t req = r.U32();
            ScreenWindow* w = m_stack.Find(r.U32());
            return Reply(c, req, w && w->visible ? 1 : 0);
        }
        case Kind::ShowWindow: {
            uint32_t req = r.U32();
            uint32_t id = r.U32();
            int cmd = r.I32();
            ScreenWindow* w = m_stack.Find(id);
            if (!w) return Reply(c, req, 0);
            bool was = w->visible;
            w->visible = cmd != 0;
            MarkDirty(w->rect);
            if (w->visible && !was) BringForward(id);
            if (w->visible != was && w->client != c.id)
                SendEvent(id, w->visible ? EventKind::Shown : EventKind::Hidden);
            return Reply(c, req, was ? 1 : 0);
        }
        case Kind::SetForeground: {
            uint32_t req = r.U32();
            uint32_t id = r.U32();
            if (!m_stack.Find(id)) return Reply(c, req, 0);
            BringForward(id);
            return Reply(c, req, 1);
        }
        case Kind::AppState:
            return OnAppState(c, r);
        case Kind::Command: {
            uint32_t req = r.U32();
            std::string line = r.Str();
            if (!r.Ok()) return;
            if (onCommand) onCommand(c.id, req, line);
            else Reply(c, req, 0, "this screen server takes no commands");
            return;
        }
        default:
            return;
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
    ScreenWindow* w = m_stack.Find(window);
    if (!w) return;
    Client* c = FindClient(w->client);
    if (!c) return;
    WireWriter msg(Kind::Event);
    msg.U32(uint32_t(kind)).U32(window).I32(x).I32(y).U64(timeMs).I32(key).Str16(text);
    c->channel->Send(msg.Finish());
    c->unsynced = true;
    ++c->eventsSent;
    if (kind != EventKind::TouchMove && kind != EventKind::TouchUp) c->inputAt = c->eventsSent;
}

void ScreenServer::OnAppState(Client& c, WireReader& r) {
    uint32_t kind = r.U32();
    uint32_t sync = r.U32();
    uint32_t taken = r.U32();
    uint32_t pid = r.U32();
    std::string what = r.Str();
    if (!r.Ok() || kind > uint32_t(screenproto::AppStateKind::Busy)) return;
    c.reported = true;
    CloseWait(&c.waitPidfd);
    c.blocked = false;
    c.busy = false;
    c.waitPid = 0;
    c.waitLeft = false;
    switch (screenproto::AppStateKind(kind)) {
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

bool ScreenServer::ClientSettled(const Client& c, int depth, std::string* busy) const {
    auto say = [&](const std::string& why) {
        if (busy) *busy = AppName(c.pid) + " " + why;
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
                return ClientSettled(other, depth + 1, busy);
        return true;
    }
    if (!c.reported) return say("has not finished starting");
    if (c.busy) return say("left a wait (" + c.what + ") and has not finished its work");
    if (c.acked != int64_t(c.syncSent)) return say("is handling its input");
    return true;
}

bool ScreenServer::Settled(std::string* busy) {
    for (auto& [id, c] : m_clients) {
        if (!c.greeted || !c.unsynced) continue;
        c.unsynced = false;
        ++c.syncSent;
        WireWriter w(Kind::Sync);
        w.U32(c.syncSent);
        c.channel->Send(w.Finish());
    }
    // Apps with windows, and those that took part before (a closing app still saving);
    // clients that only drive the phone take no part.
    std::set<int> withWindows;
    for (const auto& w : m_stack.BackToFront()) withWindows.insert(w->client);
    for (const auto& [id, c] : m_clients) {
        if (!c.greeted || (!c.reported && !withWindows.count(id))) continue;
        if (!ClientSettled(c, 0, busy)) return false;
    }
    return true;
}

void ScreenServer::Touch(EventKind kind, int x, int y, uint64_t timeMs) {
    if (kind == EventKind::TouchDown) {
        ScreenWindow* w = m_stack.VisibleAt(x, y);
        m_capture = w ? w->id : 0;
    }
    ScreenWindow* w = m_stack.Find(m_capture);
    if (!w) return;
    SendEvent(w->id, kind, x - w->rect.left, y - w->rect.top, timeMs);
    if (kind == EventKind::TouchUp) m_capture = 0;
}

void ScreenServer::Key(int code, uint64_t timeMs) {
    if (ScreenWindow* w = m_stack.FrontVisible()) SendEvent(w->id, EventKind::Key, 0, 0, timeMs, code);
}

void ScreenServer::Text(const std::u16string& text, uint64_t timeMs) {
    if (ScreenWindow* w = m_stack.FrontVisible())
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
    for (const auto& w : m_stack.BackToFront())
        if (w->visible && w->presented && (pid == 0 || w->pid == pid)) return true;
    return false;
}

std::string ScreenServer::DumpJson() const {
    std::vector<DumpWindow> windows;
    const auto& ws = m_stack.BackToFront();
    for (auto it = ws.rbegin(); it != ws.rend(); ++it) {
        const ScreenWindow& w = **it;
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

bool ScreenServer::ScreenShowsText(std::string_view text) const {
    for (const auto& w : m_stack.BackToFront()) {
        if (!w->visible) continue;
        if (Utf8(w->title).find(text) != std::string::npos) return true;
        if (!w->controls) continue;
        std::vector<std::string> texts;
        ControlTexts::Collect(*w->controls, &texts);
        for (const auto& t : texts)
            if (t.find(text) != std::string::npos) return true;
    }
    return false;
}

bool ScreenServer::FindTextTarget(std::string_view text, int* x, int* y) const {
    const auto& ws = m_stack.BackToFront();
    for (auto it = ws.rbegin(); it != ws.rend(); ++it) {
        const ScreenWindow& w = **it;
        // Only a place this window shows on top: a tap there must reach it.
        auto reachable = [&](int px, int py) {
            return m_stack.VisibleAt(px, py) == &w;
        };
        if (w.visible && w.controls && ControlTexts::FindTarget(*w.controls, text, x, y, reachable))
            return true;
    }
    return false;
}

}  // namespace emu
