#include "emulator/protocol/socket_address.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace emu {
namespace {

std::string Errno(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// The private folder, opened without following a link planted in its place. `create`
// makes it (0700) when missing. -1 with *error when it is not this user's alone.
int OpenPrivateFolder(const std::string& root, bool create, std::string* error) {
    int rootFd = open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (rootFd < 0) {
        *error = Errno(("cannot open the device root " + root).c_str());
        return -1;
    }
    if (create && mkdirat(rootFd, ScreenSocket::kFolder, 0700) != 0 && errno != EEXIST) {
        *error = Errno("cannot make the emulator's folder");
        close(rootFd);
        return -1;
    }
    int dir = openat(rootFd, ScreenSocket::kFolder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    close(rootFd);
    if (dir < 0) {
        *error = Errno("cannot open the emulator's folder");
        return -1;
    }
    struct stat st {};
    if (fstat(dir, &st) != 0 || st.st_uid != geteuid()) {
        *error = root + "/" + ScreenSocket::kFolder + " belongs to another user";
        close(dir);
        return -1;
    }
    if ((st.st_mode & 077) != 0) {
        // Ours but open to others (an older phone made it so): the server closes it, a
        // client refuses to talk through it.
        if (!create || fchmod(dir, 0700) != 0) {
            *error = root + "/" + ScreenSocket::kFolder + " is open to other users";
            close(dir);
            return -1;
        }
    }
    return dir;
}

// The socket's address: the plain path when it fits, else through the folder's descriptor.
bool Address(const std::string& root, int dir, sockaddr_un* addr, socklen_t* len) {
    std::string path = root + "/" + ScreenSocket::kFolder + "/" + ScreenSocket::kSocket;
    if (path.size() >= sizeof addr->sun_path)
        path = "/proc/self/fd/" + std::to_string(dir) + "/" + ScreenSocket::kSocket;
    if (path.size() >= sizeof addr->sun_path) return false;
    *addr = {};
    addr->sun_family = AF_UNIX;
    std::memcpy(addr->sun_path, path.c_str(), path.size() + 1);
    *len = socklen_t(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    return true;
}

}  // namespace

int ScreenSocket::Listen(const std::string& deviceRoot, std::string* error) {
    Close();
    m_dir = OpenPrivateFolder(deviceRoot, true, error);
    if (m_dir < 0) return -1;
    m_lock = openat(m_dir, kLock, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_lock < 0) {
        *error = Errno("cannot open the screen lock");
        Close();
        return -1;
    }
    if (flock(m_lock, LOCK_EX | LOCK_NB) != 0) {
        *error = errno == EWOULDBLOCK ? "a phone already runs on the device root " + deviceRoot
                                      : Errno("cannot lock the screen");
        Close();
        return -1;
    }
    // Whatever is left under the name belongs to a phone that has ended.
    if (unlinkat(m_dir, kSocket, 0) != 0 && errno != ENOENT) {
        *error = Errno("cannot remove the old screen socket");
        Close();
        return -1;
    }
    m_listen = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un addr;
    socklen_t len = 0;
    if (m_listen < 0 || !Address(deviceRoot, m_dir, &addr, &len)) {
        *error = m_listen < 0 ? Errno("socket") : "the device root's path is too long";
        Close();
        return -1;
    }
    mode_t old = umask(077);
    int bound = bind(m_listen, reinterpret_cast<sockaddr*>(&addr), len);
    umask(old);
    if (bound != 0 || listen(m_listen, 16) != 0) {
        *error = Errno("cannot listen on the screen socket");
        Close();
        return -1;
    }
    return m_listen;
}

void ScreenSocket::Close() {
    if (m_listen >= 0) {
        close(m_listen);
        m_listen = -1;
        // Only the lock holder removes the name: it is ours.
        if (m_dir >= 0) unlinkat(m_dir, kSocket, 0);
    }
    if (m_lock >= 0) close(m_lock);
    if (m_dir >= 0) close(m_dir);
    m_lock = m_dir = -1;
}

int ScreenSocket::Connect(const std::string& deviceRoot, std::string* error, bool* refused,
                          pid_t* serverPid) {
    if (refused) *refused = false;
    if (serverPid) *serverPid = 0;
    std::string why;
    int dir = OpenPrivateFolder(deviceRoot, false, &why);
    if (dir < 0) {
        // No folder, or one that others could use: no phone to trust here. The app then
        // runs on no phone's screen, which a listening server (that makes the folder
        // private) never lets happen.
        if (error) *error = why;
        return -1;
    }
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr;
    socklen_t len = 0;
    bool ok = fd >= 0 && Address(deviceRoot, dir, &addr, &len) &&
              connect(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0;
    close(dir);
    if (!ok) {
        if (fd >= 0) close(fd);
        if (error) *error = "no screen server listens for this device root";
        return -1;
    }
    ucred cred{};
    socklen_t credLen = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &credLen) != 0 || cred.uid != geteuid()) {
        close(fd);
        if (refused) *refused = true;
        if (error)
            *error = "the screen socket is served by another user (uid " +
                     std::to_string(cred.uid) + "); not connecting";
        return -1;
    }
    if (serverPid) *serverPid = cred.pid;
    return fd;
}

}  // namespace emu
