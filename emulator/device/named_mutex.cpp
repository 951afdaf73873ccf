#include "emulator/device/named_mutex.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <map>

#include "emulator/device/device_root.h"
#include "emulator/device/sys_error.h"
#include "emulator/device/utf_text.h"
#include "platform/os/error.h"
#include "platform/os/sync.h"

namespace emu {
namespace {

constexpr off_t kExistence = 0;
constexpr off_t kCreationGate = 1;
constexpr off_t kOwnership = 2;

bool Lock(int fd, off_t at, short type, bool wait) {
    struct flock fl = {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = at;
    fl.l_len = 1;
    int rc;
    do {
        rc = fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl);
    } while (rc != 0 && errno == EINTR && wait);
    return rc == 0;
}

bool HeldByOther(int fd, off_t at) {
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = at;
    fl.l_len = 1;
    return fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
}

std::string FileNameOf(const std::string& name) {
    uint64_t h = 1469598103934665603ull;  // FNV-1a: names map to short, safe file names
    for (unsigned char c : name) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char buf[24];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

// The names this process holds handles to, each with its one state (the handles own it).
std::mutex g_namesLock;
std::map<std::string, std::weak_ptr<NamedMutex::State>>& Names() {
    static auto* names = new std::map<std::string, std::weak_ptr<NamedMutex::State>>;
    return *names;
}

}  // namespace

NamedMutex::State::~State() {
    if (fd >= 0) close(fd);  // drops the existence and any ownership lock
}

std::unique_ptr<NamedMutex> NamedMutex::Create(const char16_t* name, bool initialOwner,
                                               bool* existed) {
    *existed = false;
    if (!name) {
        auto alone = std::make_shared<State>(-1);
        if (initialOwner) Take(*alone);
        return std::unique_ptr<NamedMutex>(new NamedMutex(std::move(alone)));
    }
    const std::u16string_view text(name);
    // A name holds at most MAX_PATH characters and no backslash, which Windows reads as a
    // namespace ("Local\\...") that the phone does not have.
    if (text.empty() || text.size() > MAX_PATH) {
        SetLastError(ERROR_INVALID_NAME);
        return nullptr;
    }
    if (text.find(u'\\') != std::u16string_view::npos) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return nullptr;
    }
    std::optional<std::string> utf8 = ToUtf8(text);
    std::optional<std::string> state = EmulatorStateDir();
    if (!utf8) {
        SetLastError(ERROR_INVALID_NAME);
        return nullptr;
    }
    if (!state) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return nullptr;
    }
    std::string dir = *state + "/mutex";
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        SetLastErrorFromErrno(errno);
        return nullptr;
    }
    std::string path = dir + "/" + FileNameOf(*utf8);

    std::lock_guard<std::mutex> names(g_namesLock);
    if (std::shared_ptr<State> held = Names()[path].lock()) {
        // This process holds the name already: another handle to the same mutex. The
        // platform gives initial ownership only to the creator of the name.
        *existed = true;
        return std::unique_ptr<NamedMutex>(new NamedMutex(std::move(held)));
    }
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        SetLastErrorFromErrno(errno);
        return nullptr;
    }
    auto shared = std::make_shared<State>(fd);
    // The gate makes "does it exist, then hold it" one step between creators.
    if (!Lock(fd, kCreationGate, F_WRLCK, true)) {
        SetLastErrorFromErrno(errno);
        return nullptr;
    }
    *existed = HeldByOther(fd, kExistence);
    bool held = Lock(fd, kExistence, F_RDLCK, false);
    int err = errno;
    if (held && initialOwner && !*existed) Take(*shared);
    Lock(fd, kCreationGate, F_UNLCK, false);
    if (!held) {
        SetLastErrorFromErrno(err);
        return nullptr;
    }
    Names()[path] = shared;
    return std::unique_ptr<NamedMutex>(new NamedMutex(std::move(shared)));
}

NamedMutex::~NamedMutex() {
    // The last handle's state closes the file; the names' lock keeps a Create of the same
    // name from finding it half gone.
    std::lock_guard<std::mutex> names(g_namesLock);
    m_state.reset();
}

bool NamedMutex::Take(State& s) {
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.depth > 0 && s.owner == std::this_thread::get_id()) {
        ++s.depth;
        return true;
    }
    if (s.depth > 0) return false;
    if (s.fd >= 0 && !Lock(s.fd, kOwnership, F_WRLCK, false)) return false;
    s.owner = std::this_thread::get_id();
    s.depth = 1;
    return true;
}

DWORD NamedMutex::Wait(DWORD milliseconds) {
    using namespace std::chrono;
    auto deadline = steady_clock::now() + milliseconds * 1ms;
    auto pause = 1ms;
    while (!Take(*m_state)) {
        if (milliseconds != INFINITE && steady_clock::now() >= deadline) return WAIT_TIMEOUT;
        usleep(static_cast<useconds_t>(duration_cast<microseconds>(pause).count()));
        pause = std::min(pause * 2, 20ms);
    }
    return WAIT_OBJECT_0;
}

bool NamedMutex::Release() {
    State& s = *m_state;
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.depth == 0 || s.owner != std::this_thread::get_id()) {
        SetLastError(ERROR_NOT_OWNER);
        return false;
    }
    if (--s.depth == 0) {
        s.owner = std::thread::id();
        if (s.fd >= 0) Lock(s.fd, kOwnership, F_UNLCK, false);
    }
    return true;
}

}  // namespace emu
