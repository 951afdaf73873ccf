#include "emulator/device/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>

#include "emulator/device/ascii_case.h"
#include "emulator/device/device_controls.h"
#include "emulator/device/sys_error.h"

namespace emu {
namespace {

constexpr int64_t kNoDeadline = -1;
// Products of MAXDWORD fields run to about 2^64 ms; anything past this is never reached.
constexpr uint64_t kFarMs = uint64_t{1} << 60;
constexpr int kLongestPollMs = 3600 * 1000;

int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The deadline of a total time-out of multiplier x count + constant from start, or
// kNoDeadline when both are 0 (the time-out is not used).
int64_t TotalDeadline(int64_t start, DWORD multiplier, DWORD constant, DWORD count) {
    if (multiplier == 0 && constant == 0) return kNoDeadline;
    const uint64_t ms = uint64_t{multiplier} * count + constant;  // below 2^64
    return ms >= kFarMs ? kNoDeadline : start + static_cast<int64_t>(ms);
}

// Waits until fd shows `events` (or a hang-up or error, which the next call reports) or
// the deadline passes. True when it showed them.
bool WaitFor(int fd, short events, int64_t deadline) {
    for (;;) {
        int wait = -1;
        if (deadline != kNoDeadline) {
            const int64_t left = std::max<int64_t>(deadline - NowMs(), 0);
            wait = static_cast<int>(std::min<int64_t>(left, kLongestPollMs));
        } else {
            wait = kLongestPollMs;
        }
        pollfd p = {fd, events, 0};
        const int ready = poll(&p, 1, wait);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return false;
        if (ready > 0) return true;
        if (deadline != kNoDeadline && NowMs() >= deadline) return false;
    }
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
    std::unique_ptr<SerialPort> port(new SerialPort(fd, SerialPortDefaultTimeouts(deviceName)));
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
    // With VMIN 1 a read of an empty line says EAGAIN and 0 means the line is gone.
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &tio) != 0) {
        SetLastErrorFromErrno(errno);
        return nullptr;
    }
    return port;
}

SerialPort::~SerialPort() { close(m_fd); }

long SerialPort::ReadAvailable(char* out, DWORD size) {
    for (;;) {
        const ssize_t n = read(m_fd, out, size);
        if (n > 0) return static_cast<long>(n);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return 0;
        return -1;  // end of line or an error: the other end went away
    }
}

bool SerialPort::Read(void* buffer, DWORD size, DWORD* done) {
    if (done) *done = 0;
    if (size == 0) return true;
    char* out = static_cast<char*>(buffer);
    const COMMTIMEOUTS t = m_timeouts;
    const int64_t start = NowMs();
    DWORD got = 0;

    const bool interval = t.ReadIntervalTimeout == MAXDWORD;
    if (interval && t.ReadTotalTimeoutMultiplier == 0 && t.ReadTotalTimeoutConstant == 0) {
        // What has arrived, at once.
        got = static_cast<DWORD>(std::max<long>(ReadAvailable(out, size), 0));
    } else if (interval && t.ReadTotalTimeoutMultiplier == MAXDWORD &&
               t.ReadTotalTimeoutConstant > 0 && t.ReadTotalTimeoutConstant < MAXDWORD) {
        // What is there; else the first bytes to come within the constant.
        long n = ReadAvailable(out, size);
        if (n == 0 && WaitFor(m_fd, POLLIN, start + t.ReadTotalTimeoutConstant))
            n = ReadAvailable(out, size);
        got = static_cast<DWORD>(std::max<long>(n, 0));
    } else {
        const int64_t total = TotalDeadline(start, t.ReadTotalTimeoutMultiplier,
                                            t.ReadTotalTimeoutConstant, size);
        int64_t lastByte = 0;
        while (got < size) {
            const long n = ReadAvailable(out + got, size - got);
            if (n < 0) break;
            if (n > 0) {
                got += static_cast<DWORD>(n);
                lastByte = NowMs();
                continue;
            }
            int64_t until = total;
            // CE counts the interval from the start of the read until the first byte, then
            // between bytes (desktop Windows waits for the first byte before it counts).
            if (t.ReadIntervalTimeout != 0) {
                const int64_t gap = (got > 0 ? lastByte : start) + t.ReadIntervalTimeout;
                until = until == kNoDeadline ? gap : std::min(until, gap);
            }
            if (!WaitFor(m_fd, POLLIN, until)) break;
        }
    }
    if (done) *done = got;
    return true;
}

bool SerialPort::Write(const void* buffer, DWORD size, DWORD* done) {
    if (done) *done = 0;
    const COMMTIMEOUTS t = m_timeouts;
    const int64_t deadline = TotalDeadline(NowMs(), t.WriteTotalTimeoutMultiplier,
                                           t.WriteTotalTimeoutConstant, size);
    const char* in = static_cast<const char*>(buffer);
    DWORD sent = 0;
    while (sent < size) {
        const ssize_t n = write(m_fd, in + sent, size - sent);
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
        if (!WaitFor(m_fd, POLLOUT, deadline)) break;  // timed out: what went is the count
    }
    if (done) *done = sent;
    return true;
}

bool SerialPort::Flush() {
    tcdrain(m_fd);
    return true;
}

}  // namespace emu
