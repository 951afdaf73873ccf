// Links where the phone keeps its pictures and the widget its files. The phone's file
// system has no links, so the device layer follows none (emulator/device/device_path.h):
// a \Disk\photo that is a link shows no pictures ("没有图片" in the file browser), and a
// linked photo is neither listed by the browser nor drawn as a thumbnail. Nothing on the
// phone says why, so the phone looks for them at its start and while it runs, and tells
// the user once per path.
//
// Looked through: \Disk\photo and \widgets\photo with everything below them, and the
// folders on the way to them (the root, \Disk, \widgets), found as the device layer finds
// them (letter case aside). Bounded: at most kMaxEntries entries a look, kMaxFolders
// folders watched (inotify, so nothing is read while nothing changes there).
#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace emu {

struct DeviceLink {
    std::u16string devicePath;  // as spelled in the root: \Disk\photo\a.jpg
    std::string target;         // what the link holds
};

class DeviceLinkWatch {
public:
    static constexpr size_t kMaxEntries = 20000;
    static constexpr size_t kMaxFolders = 256;

    DeviceLinkWatch() = default;
    ~DeviceLinkWatch();
    DeviceLinkWatch(const DeviceLinkWatch&) = delete;
    DeviceLinkWatch& operator=(const DeviceLinkWatch&) = delete;

    // Looks through the device root set for this process and starts watching it. Returns
    // the links found. Without inotify it only looks (Fd() is then -1).
    std::vector<DeviceLink> Start();
    // Readable when a watched folder got a new name; -1 when nothing is watched.
    int Fd() const { return m_fd; }
    // Once Fd() is readable: the links that appeared since, none told before.
    std::vector<DeviceLink> OnReadable();
    // True when a look stopped at its bound, so links beyond it were not looked for.
    bool Bounded() const { return m_bounded; }

private:
    enum class Kind { Way, Tree };  // a folder on the way to a tree, or inside one
    struct Watched {
        std::u16string devicePath;
        Kind kind;
    };
    // Looks at one of the two trees from the root down, watching what it passes.
    void LookAt(const std::u16string& tree, std::vector<DeviceLink>* found);
    // Looks at entry `name` of folder `dir` (device path `path`) inside a tree.
    void LookAtEntry(int dir, const std::u16string& path, const std::string& name, int depth,
                     std::vector<DeviceLink>* found);
    void Walk(int dir, const std::u16string& path, int depth, std::vector<DeviceLink>* found);
    void Watch(int dir, const std::u16string& path, Kind kind);
    void Report(int dir, const std::u16string& path, const std::string& name,
                std::vector<DeviceLink>* found);
    std::vector<DeviceLink> LookAgain();

    int m_fd = -1;
    std::map<int, Watched> m_watches;  // by inotify watch descriptor
    std::set<std::u16string> m_told;   // device paths, letter case folded
    size_t m_budget = 0;               // entries left for the current look
    bool m_bounded = false;
};

}  // namespace emu
