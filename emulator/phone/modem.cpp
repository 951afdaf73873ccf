#include "emulator/phone/modem.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace emu {

Modem::~Modem() {
    if (m_master >= 0) close(m_master);
    if (m_keepOpen >= 0) close(m_keepOpen);
    if (m_log >= 0) close(m_log);
}

bool Modem::Open(const std::string& logPath, std::string* error) {
    auto fail = [&](const char* what) {
        if (error) *error = std::string(what) + ": " + std::strerror(errno);
        return false;
    };
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (m_master < 0) return fail("posix_openpt");
    if (grantpt(m_master) != 0 || unlockpt(m_master) != 0) return fail("unlockpt");
    char name[128];
    if (ptsname_r(m_master, name, sizeof name) != 0) return fail("ptsname");
    m_portPath = name;
    m_keepOpen = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (m_keepOpen < 0) return fail("open port");
    termios tio;
    if (tcgetattr(m_keepOpen, &tio) == 0) {
        cfmakeraw(&tio);
        tcsetattr(m_keepOpen, TCSANOW, &tio);
    }
    m_log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (m_log < 0) return fail("open modem log");
    return true;
}

void Modem::OnReadable() {
    char buf[4096];
    for (;;) {
        ssize_t n = read(m_master, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(m_log, buf + done, size_t(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) break;
            done += w;
        }
        for (ssize_t i = 0; i < n; ++i) {
            char c = buf[i];
            if (c == '\r' || c == '\n') {
                if (!m_line.empty()) HandleLine(m_line);
                m_line.clear();
            } else if (m_line.size() < 4096) {
                // A new command: replies nobody read since the last one must not reach
                // the app that sends this one.
                if (m_line.empty()) tcflush(m_keepOpen, TCIFLUSH);
                m_line += c;
            }
        }
    }
}

void Modem::HandleLine(const std::string& line) {
    static const char ok[] = "OK\r\n";
    ssize_t w = write(m_master, ok, sizeof ok - 1);
    (void)w;
    if (onLine) onLine(line);
    if (line.size() > 3 && (line[0] == 'A' || line[0] == 'a') && (line[1] == 'T' || line[1] == 't') &&
        (line[2] == 'D' || line[2] == 'd')) {
        std::string number = line.substr(3);
        if (!number.empty() && number.back() == ';') number.pop_back();
        if (onDial) onDial(number);
    }
}

}  // namespace emu
