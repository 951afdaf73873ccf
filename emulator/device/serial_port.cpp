#include "emulator/device/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "emulator/device/ascii_case.h"
#include "emulator/device/device_controls.h"
#include "emulator/device/sys_error.h"

namespace emu {
namespace {

constexpr int kReadBoundMs = 100;
constexpr int kReadSettleMs = 10;  // a reply still arriving continues the read
constexpr int kWriteBoundMs = 3000;

int MsSince(std::chrono::steady_clock::time_point start) {
    using namespace std::chrono;
    return static_cast<int>(duration_cast<milliseconds>(steady_clock::now() - start).count());
}

}  // namespace

std::optional<std::string> SerialPort::PortNameOf(std::u16string_view name) {
    if (name.size() < 5 || name.back() != u':') return std::nullopt;
    if (!EqualsIgnoringAsciiCase(name.substr(0, 3), u"COM")) return std::nullopt;
    std::string port = "COM";
    for (size_t i = 3; i + 1 < name.size(); ++i) {
        if (name[i] < u'0' || name[i] > u'9') return std::nullopt;
        port += static_cast<char>(name[i]);
    }
    return port.size() > 3 && port.size() < 7 ? std::optional<std::string>(port) : std::nullopt;
}

std::unique_ptr<SerialPort> SerialPort::Open(std::u16string_view deviceName) {
    std::optional<std::string> tty = SerialPortPath(deviceName);
    if (!tty) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    int fd = open(tty->c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        int err = errno;
        SetLastError(err == ENOENT || err == ENXIO || err == EIO ? ERROR_FILE_NOT_FOUND
                                                                 : ErrorFromErrno(err));
        return nullptr;
    }
    std::unique_ptr<SerialPort> port(new SerialPort(fd));
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        SetLastError(errno == EWOULDBLOCK ? ERROR_SHARING_VIOLATION : ErrorFromErrno(errno));
        return nullptr;
    }
    struct termios tio;
    if (tcgetattr(fd, &tio) != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);  // not a tty: no port there
        return nullptr;
    }
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &tio) != 0) {
        SetLastErrorFromErrno(errno);
        return nullptr;
    }
    return port;
}

SerialPort::~SerialPort() { close(m_fd); }

bool SerialPort::Read(void* buffer, DWORD size, DWORD* done) {
    if (done) *done = 0;
    auto start = std::chrono::steady_clock::now();
    DWORD got = 0;
    char* out = static_cast<char*>(buffer);
    while (got < size) {
        int left = kReadBoundMs - MsSince(start);
        if (left <= 0) break;
        pollfd p = {m_fd, POLLIN, 0};
        int ready = poll(&p, 1, got ? std::min(left, kReadSettleMs) : left);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0 || !(p.revents & POLLIN)) break;
        ssize_t n = read(m_fd, out + got, size - got);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) break;  // the other end went away: what came so far is the answer
        got += static_cast<DWORD>(n);
    }
    if (done) *done = got;
    return true;
}

bool SerialPort::Write(const void* buffer, DWORD size, DWORD* done) {
    if (done) *done = 0;
    auto start = std::chrono::steady_clock::now();
    const char* in = static_cast<const char*>(buffer);
    DWORD sent = 0;
    while (sent < size) {
        ssize_t n = write(m_fd, in + sent, size - sent);
        if (n > 0) {
            sent += static_cast<DWORD>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) {
            if (done) *done = sent;
            SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        int left = kWriteBoundMs - MsSince(start);
        pollfd p = {m_fd, POLLOUT, 0};
        if (left <= 0 || poll(&p, 1, left) <= 0) {
            if (done) *done = sent;
            SetLastError(ERROR_TIMEOUT);
            return false;
        }
    }
    if (done) *done = sent;
    return true;
}

bool SerialPort::Flush() {
    tcdrain(m_fd);
    return true;
}

}  // namespace emu
