#include "emulator/phone/device_links.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

#include "emulator/device/ascii_case.h"
#include "emulator/device/device_path.h"
#include "emulator/device/device_root.h"
#include "emulator/device/folder_entries.h"
#include "emulator/device/utf_text.h"

namespace emu {
namespace {

const char16_t* const kTrees[] = {u"\\Disk\\photo", u"\\widgets\\photo"};
constexpr int kMaxDepth = 16;
constexpr uint32_t kEvents = IN_CREATE | IN_MOVED_TO | IN_ONLYDIR;

int OpenFolderAt(int dir, const std::string& name) {
    return openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
}

std::vector<std::u16string> Components(std::u16string_view path) {
    std::vector<std::u16string> parts;
    size_t i = 0;
    while (i < path.size()) {
        size_t end = path.find(u'\\', i);
        if (end == std::u16string_view::npos) end = path.size();
        if (end > i) parts.emplace_back(path.substr(i, end - i));
        i = end + 1;
    }
    return parts;
}

// How deep below its tree's top (\Disk\photo, \widgets\photo) an entry is: 0 for one of
// the top's own.
int DepthInTree(const std::u16string& path) {
    return std::max(0, static_cast<int>(Components(path).size()) - 3);
}

}  // namespace

DeviceLinkWatch::~DeviceLinkWatch() {
    if (m_fd >= 0) close(m_fd);
}

std::vector<DeviceLink> DeviceLinkWatch::Start() {
    if (m_fd < 0) m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    return LookAgain();
}

std::vector<DeviceLink> DeviceLinkWatch::LookAgain() {
    std::vector<DeviceLink> found;
    m_budget = kMaxEntries;
    for (const char16_t* tree : kTrees) LookAt(tree, &found);
    return found;
}

void DeviceLinkWatch::LookAt(const std::u16string& tree, std::vector<DeviceLink>* found) {
    std::optional<std::string> root = DeviceRoot();
    if (!root) return;
    int rootFd = open(root->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (rootFd < 0) return;
    Watch(rootFd, u"", Kind::Way);
    close(rootFd);
    const std::vector<std::u16string> parts = Components(tree);
    std::u16string asked, shown;  // the path asked for, and as the root spells it
    for (size_t i = 0; i < parts.size(); ++i) {
        asked += u"\\" + parts[i];
        int err = 0;
        // A link on the way (ELOOP) was told at the step before.
        std::optional<DevicePath> p = DevicePath::Resolve(asked, DevicePath::Lock::kNone, &err);
        struct stat st;
        if (!p || p->Stat(&st) != 0) return;
        if (S_ISLNK(st.st_mode)) {
            Report(p->Folder(), shown, p->Name(), found);
            return;
        }
        if (!S_ISDIR(st.st_mode)) return;
        shown += u"\\" + ToUtf16(p->Name());
        int dir = OpenFolderAt(p->Folder(), p->Name());
        if (dir < 0) return;
        const bool last = i + 1 == parts.size();
        Watch(dir, shown, last ? Kind::Tree : Kind::Way);
        if (last) Walk(dir, shown, 0, found);
        close(dir);
    }
}

void DeviceLinkWatch::Walk(int dir, const std::u16string& path, int depth,
                           std::vector<DeviceLink>* found) {
    ForEachEntry(dir, [&](const std::string& name) {
        if (m_budget == 0) {
            m_bounded = true;
            return false;
        }
        --m_budget;
        LookAtEntry(dir, path, name, depth, found);
        return true;
    });
}

void DeviceLinkWatch::LookAtEntry(int dir, const std::u16string& path, const std::string& name,
                                  int depth, std::vector<DeviceLink>* found) {
    struct stat st;
    if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return;
    if (S_ISLNK(st.st_mode)) {
        Report(dir, path, name, found);
    } else if (S_ISDIR(st.st_mode)) {
        if (depth >= kMaxDepth) {
            m_bounded = true;
            return;
        }
        int sub = OpenFolderAt(dir, name);
        if (sub < 0) return;
        const std::u16string subPath = path + u"\\" + ToUtf16(name);
        Watch(sub, subPath, Kind::Tree);
        Walk(sub, subPath, depth + 1, found);
        close(sub);
    }
}

void DeviceLinkWatch::Watch(int dir, const std::u16string& path, Kind kind) {
    if (m_fd < 0) return;
    if (m_watches.size() >= kMaxFolders) {
        m_bounded = true;
        return;
    }
    // Through the open folder itself, so the watch is on what was looked at.
    const std::string self = "/proc/self/fd/" + std::to_string(dir);
    int wd = inotify_add_watch(m_fd, self.c_str(), kEvents);
    if (wd >= 0) m_watches[wd] = {path, kind};
}

void DeviceLinkWatch::Report(int dir, const std::u16string& path, const std::string& name,
                             std::vector<DeviceLink>* found) {
    DeviceLink link;
    link.devicePath = path + u"\\" + ToUtf16(name);
    if (!m_told.insert(FoldAscii(link.devicePath)).second) return;
    char target[PATH_MAX];
    ssize_t n = readlinkat(dir, name.c_str(), target, sizeof target - 1);
    if (n > 0) link.target.assign(target, size_t(n));
    found->push_back(std::move(link));
}

std::vector<DeviceLink> DeviceLinkWatch::OnReadable() {
    std::vector<DeviceLink> found;
    if (m_fd < 0) return found;
    alignas(inotify_event) char buf[16384];
    bool again = false;
    std::vector<std::u16string> entries;  // new names inside a tree
    for (;;) {
        ssize_t n = read(m_fd, buf, sizeof buf);
        if (n <= 0) break;
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
            at += ssize_t(sizeof(inotify_event) + e->len);
            if (e->mask & IN_Q_OVERFLOW) {
                again = true;
                continue;
            }
            auto w = m_watches.find(e->wd);
            if (w == m_watches.end()) continue;
            if (e->mask & IN_IGNORED) {
                m_watches.erase(w);
                continue;
            }
            if (e->len == 0) continue;
            const std::u16string path = w->second.devicePath + u"\\" + ToUtf16(e->name);
            if (w->second.kind == Kind::Tree) {
                entries.push_back(path);
                continue;
            }
            // On the way: only a name on the way to a tree counts, and it is looked at anew.
            const std::u16string folded = FoldAscii(path) + u"\\";
            for (const char16_t* tree : kTrees)
                again = again || (FoldAscii(std::u16string(tree)) + u"\\").rfind(folded, 0) == 0;
        }
    }
    m_budget = kMaxEntries;
    for (const std::u16string& path : entries) {
        int err = 0;
        std::optional<DevicePath> p = DevicePath::Resolve(path, DevicePath::Lock::kNone, &err);
        if (!p) continue;
        const size_t slash = path.rfind(u'\\');
        LookAtEntry(p->Folder(), path.substr(0, slash), p->Name(), DepthInTree(path), &found);
    }
    if (again) {
        std::vector<DeviceLink> more = LookAgain();
        found.insert(found.end(), more.begin(), more.end());
    }
    return found;
}

}  // namespace emu
