// A device path resolved beneath the device root, the one way every device service names a
// host file. '\' and '/' both separate components; each component is matched without regard
// to ASCII case; '..' is refused. Every folder on the way is opened from the root descriptor
// with O_NOFOLLOW, so a symbolic link (inside the root or out of it) is never followed: the
// phone's file system has none.
//
// The resolved path can also hold the device's namespace lock, a flock on the root folder:
// shared by whoever opens a name, exclusive by whoever deletes or moves one, so that a delete
// never races an open of the same name.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>

namespace emu {

class DevicePath {
public:
    enum class Lock { kNone, kShared, kExclusive };

    // nullopt with *err an errno: EINVAL for a bad path (or no root set), ENOTDIR for a
    // folder on the way that is missing or not a folder (ENOENT: the root itself is missing),
    // ELOOP for a link on the way. A missing last component is no error here.
    static std::optional<DevicePath> Resolve(std::u16string_view devicePath, Lock lock, int* err);

    DevicePath(DevicePath&& other) noexcept;
    DevicePath& operator=(DevicePath&&) = delete;
    DevicePath(const DevicePath&) = delete;
    ~DevicePath();

    // The folder that holds the last component, and the component's host name ("." for the
    // root itself). Valid while this object lives.
    int Folder() const { return m_folder; }
    const std::string& Name() const { return m_name; }
    // <root>/matched/components, for host calls that take only a name (loader, spawn).
    const std::string& HostPath() const { return m_host; }

    // The last component itself, not followed: 0 or -1 with errno.
    int Stat(struct stat* st) const;
    // Opens the last component as a regular file, without following a link and without ever
    // blocking (O_NONBLOCK until it is known to be a regular file). `flags` are open(2) access
    // and creation flags. -1 with errno: ENOENT, EEXIST, EACCES for anything but a regular file.
    int OpenRegular(int flags, mode_t mode = 0644) const;

private:
    DevicePath() = default;
    int m_root = -1;
    int m_folder = -1;
    std::string m_name;
    std::string m_host;
    bool m_haveStat = false;  // m_stat holds the last component as the lookup found it
    struct stat m_stat = {};
};

}  // namespace emu
