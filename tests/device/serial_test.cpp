#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "emulator/device/device_controls.h"
#include "emulator/device/modem_pty.h"
#include "platform/os/error.h"
#include "platform/os/file.h"
#include "platform/os/serial.h"
#include "tests/common/test_env.h"
#include "tests/device/probe_process.h"

namespace {

// Opens the port exactly as the widget's dialer does.
HANDLE OpenModem(LPCWSTR name = u"COM9:") {
    return CreateFileW(name, 0xC0000000, 3, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

class SerialTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_modem = emu::ModemPty::Create();
        ASSERT_NE(m_modem, nullptr);
        ASSERT_TRUE(emu::SetSerialPortPath(u"COM9:", m_modem->SlavePath()));
    }

    // What the modem end receives, waiting up to 10 s (stretched) for `count` bytes.
    std::string ModemReceives(size_t count) {
        std::string got;
        char buf[256];
        while (got.size() < count) {
            pollfd p = {m_modem->MasterFd(), POLLIN, 0};
            if (poll(&p, 1, testenv::ScaledMs(10000)) <= 0) break;
            ssize_t n = read(m_modem->MasterFd(), buf, sizeof buf);
            if (n > 0) got.append(buf, static_cast<size_t>(n));
        }
        return got;
    }

    testenv::TempDeviceRoot m_root;
    std::unique_ptr<emu::ModemPty> m_modem;
};

// Puts the terminal back into the host's cooked defaults (echo, CR/LF translation), so
// that only the port's own raw setting can make the bytes pass unchanged.
void MakeCooked(const std::string& ttyPath) {
    int fd = open(ttyPath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    termios tio;
    ASSERT_EQ(tcgetattr(fd, &tio), 0);
    tio.c_iflag |= ICRNL;
    tio.c_oflag |= OPOST | ONLCR;
    tio.c_lflag |= ECHO | ICANON | ISIG;
    ASSERT_EQ(tcsetattr(fd, TCSANOW, &tio), 0);
    close(fd);
}

TEST_F(SerialTest, BytesPassUnchangedBothWays) {
    MakeCooked(m_modem->SlavePath());
    HANDLE port = OpenModem();
    ASSERT_NE(port, INVALID_HANDLE_VALUE) << GetLastError();
    const std::string dial = std::string("ATD+861234567;\r\n") + '\x11' + '\n' + '\r';
    DWORD done = 0;
    ASSERT_TRUE(WriteFile(port, dial.data(), static_cast<DWORD>(dial.size()), &done, nullptr));
    EXPECT_EQ(done, dial.size());
    EXPECT_EQ(ModemReceives(dial.size()), dial);  // no CR/LF translation, no echo

    const std::string reply = "\r\nOK\r\n\x03";
    ASSERT_EQ(write(m_modem->MasterFd(), reply.data(), reply.size()), ssize_t(reply.size()));
    // What has come, as soon as it is there (the default read would wait for all 512).
    COMMTIMEOUTS firstBytes = {MAXDWORD, MAXDWORD, 5000, 0, 0};
    ASSERT_TRUE(SetCommTimeouts(port, &firstBytes));
    char buf[512] = {};
    ASSERT_TRUE(ReadFile(port, buf, sizeof buf, &done, nullptr));
    EXPECT_EQ(std::string(buf, done), reply);
    EXPECT_TRUE(CloseHandle(port));
    // Nothing was echoed back to the modem.
    pollfd p = {m_modem->MasterFd(), POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 50), 0);
}

// A driver whose defaults bound the read (the port setting gives one): a read that nothing
// answers comes back empty.
TEST_F(SerialTest, ReadWithoutAnswerReturnsPromptlyOnABoundingDriver) {
    ASSERT_TRUE(emu::SetSerialPortDefaultTimeouts(u"COM9:", COMMTIMEOUTS{10, 0, 100, 0, 3000}));
    HANDLE port = OpenModem();
    ASSERT_NE(port, INVALID_HANDLE_VALUE);
    char buf[512];
    DWORD done = 77;
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(ReadFile(port, buf, sizeof buf, &done, nullptr));
    // Bounded, not a speed goal: a hang would be minutes, this allows a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              std::chrono::milliseconds(testenv::ScaledMs(5000)));
    EXPECT_EQ(done, 0u);
    CloseHandle(port);
}

TEST_F(SerialTest, PortIsExclusiveWhateverTheShareMode) {
    HANDLE first = OpenModem();
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    EXPECT_EQ(OpenModem(u"com9:"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    testenv::ProbeProcess other({"open", "COM9:", std::to_string(0xC0000000u), "3", "3"});
    EXPECT_EQ(other.Wait(), static_cast<int>(ERROR_SHARING_VIOLATION));
    CloseHandle(first);
    // Closed: the next dial opens it again, here and elsewhere.
    testenv::ProbeProcess later({"open", "COM9:", std::to_string(0xC0000000u), "3", "3"});
    EXPECT_EQ(later.Wait(), 0);
    HANDLE again = OpenModem();
    EXPECT_NE(again, INVALID_HANDLE_VALUE);
    CloseHandle(again);
}

TEST_F(SerialTest, MissingPortsFail) {
    EXPECT_EQ(OpenModem(u"COM8:"), INVALID_HANDLE_VALUE);  // never set up
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    ASSERT_TRUE(emu::SetSerialPortPath(u"COM7:", (m_root.Path() / "no-such-tty").string()));
    EXPECT_EQ(OpenModem(u"COM7:"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    ASSERT_TRUE(emu::SetSerialPortPath(u"COM9:", ""));  // removed
    EXPECT_FALSE(emu::SerialPortPath(u"COM9:"));
    EXPECT_EQ(OpenModem(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(emu::SetSerialPortPath(u"LPT1:", "/dev/null"));
    EXPECT_EQ(OpenModem(u"XYZ1:"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_DEV_NOT_EXIST);
}

TEST_F(SerialTest, ModemEndSurvivesThePortClosingBetweenDials) {
    for (int dial = 0; dial < 3; ++dial) {
        HANDLE port = OpenModem();
        ASSERT_NE(port, INVALID_HANDLE_VALUE);
        std::string cmd = "ATD" + std::to_string(dial) + ";\r\n";
        DWORD done = 0;
        ASSERT_TRUE(WriteFile(port, cmd.data(), static_cast<DWORD>(cmd.size()), &done, nullptr));
        CloseHandle(port);
        EXPECT_EQ(ModemReceives(cmd.size()), cmd);
    }
}

// ---- Time-outs ----

using Clock = std::chrono::steady_clock;

int64_t MsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Runs f, which may block on the port, and fails the whole run when it does not come back:
// a hung call cannot be joined.
template <class F>
auto Bounded(F f) {
    auto result = std::async(std::launch::async, f);
    if (result.wait_for(std::chrono::milliseconds(testenv::ScaledMs(30000))) !=
        std::future_status::ready) {
        ADD_FAILURE() << "a port call did not return";
        std::_Exit(1);
    }
    return result.get();
}

// The modem's side of a conversation: chunks sent after delays from the start, on a
// thread of their own.
struct Chunk {
    int atMs;
    std::string bytes;
};

class ModemTalk {
public:
    ModemTalk(int fd, std::vector<Chunk> chunks) : m_thread([fd, chunks] {
        const auto start = Clock::now();
        for (const Chunk& c : chunks) {
            std::this_thread::sleep_until(start + std::chrono::milliseconds(c.atMs));
            if (write(fd, c.bytes.data(), c.bytes.size()) != ssize_t(c.bytes.size())) return;
        }
    }) {}
    ~ModemTalk() { m_thread.join(); }

private:
    std::thread m_thread;
};

struct ReadResult {
    BOOL ok;
    std::string bytes;
    int64_t ms;
};

ReadResult ReadPort(HANDLE port, DWORD count) {
    return Bounded([port, count] {
        std::string buf(count, '\0');
        DWORD done = 12345;
        const auto start = Clock::now();
        const BOOL ok = ReadFile(port, buf.data(), count, &done, nullptr);
        const int64_t ms = MsSince(start);
        buf.resize(done <= count ? done : 0);
        return ReadResult{ok, buf, ms};
    });
}

TEST_F(SerialTest, ReadsKeepTheTimeoutsSet) {
    // Each case: time-outs, what the modem sends when, the count asked; then what the read
    // returns and the time it must at least have waited (the time-out at work). A read that
    // returns early on bytes it was told to wait for would cut the reply short.
    constexpr DWORD M = MAXDWORD;
    const struct Case {
        const char* what;
        COMMTIMEOUTS timeouts;
        std::vector<Chunk> modem;
        DWORD count;
        std::string expected;
        int64_t atLeastMs;
        int64_t beforeMs;  // the read came back before this (a wait it must not make)
    } cases[] = {
        {"nothing used: waits for the whole count", {0, 0, 0, 0, 0},
         {{0, "AB"}, {300, "CD"}}, 4, "ABCD", 250, 20000},
        {"nothing used: more than asked stays for the next read", {0, 0, 0, 0, 0},
         {{0, "ABCDEF"}}, 3, "ABC", 0, 20000},
        {"interval: a gap ends the read", {100, 0, 0, 0, 0},
         {{0, "AB"}, {600, "CD"}}, 4, "AB", 80, 550},
        {"interval: counted from the start of the read, as CE counts it", {100, 0, 0, 0, 0},
         {{400, "AB"}}, 4, "", 80, 350},
        {"interval: bounds the whole read too", {100, 0, 0, 0, 0},
         {{50, "A"}, {100, "B"}, {400, "CD"}}, 4, "AB", 120, 350},
        {"total constant: none arrives", {0, 0, 300, 0, 0}, {}, 4, "", 250, 20000},
        {"total constant: part arrives", {0, 0, 300, 0, 0}, {{50, "AB"}}, 4, "AB", 250, 20000},
        {"total multiplier: per byte asked", {0, 100, 0, 0, 0}, {}, 4, "", 350, 20000},
        {"total: the count arrives before the bound", {0, 0, 10000, 0, 0},
         {{50, "ABCD"}}, 4, "ABCD", 0, 9000},
        {"interval MAXDWORD, rest 0: nothing there", {M, 0, 0, 0, 0}, {}, 512, "", 0, 150},
        {"interval MAXDWORD, rest 0: what is there", {M, 0, 0, 0, 0},
         {{0, "OK\r\n"}}, 512, "OK\r\n", 0, 150},
        {"first byte within the constant", {M, M, 5000, 0, 0},
         {{200, "X"}}, 512, "X", 150, 4500},
        {"first byte: none within the constant", {M, M, 300, 0, 0}, {}, 512, "", 250, 20000},
        {"first byte: bytes already there", {M, M, 5000, 0, 0},
         {{0, "OK"}}, 512, "OK", 0, 4500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HANDLE port = OpenModem();
        ASSERT_NE(port, INVALID_HANDLE_VALUE);
        COMMTIMEOUTS t = c.timeouts;
        ASSERT_TRUE(SetCommTimeouts(port, &t));
        ReadResult r;
        {
            // Bytes "already there" are sent before the read starts.
            const bool first = !c.modem.empty() && c.modem[0].atMs == 0;
            if (first) {
                ASSERT_EQ(write(m_modem->MasterFd(), c.modem[0].bytes.data(), c.modem[0].bytes.size()),
                          ssize_t(c.modem[0].bytes.size()));
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            ModemTalk talk(m_modem->MasterFd(),
                           std::vector<Chunk>(c.modem.begin() + (first ? 1 : 0), c.modem.end()));
            r = ReadPort(port, c.count);
        }
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.bytes, c.expected);
        EXPECT_GE(r.ms, c.atLeastMs);
        EXPECT_LT(r.ms, c.beforeMs);
        // Take what is left over, so the next case starts from an empty line.
        COMMTIMEOUTS drain = {M, 0, 0, 0, 0};
        ASSERT_TRUE(SetCommTimeouts(port, &drain));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ReadPort(port, 512);
        CloseHandle(port);
    }
}

TEST_F(SerialTest, WritesKeepTheirBound) {
    HANDLE port = OpenModem();
    ASSERT_NE(port, INVALID_HANDLE_VALUE);
    // More than the line holds while the modem reads nothing.
    const std::string big(4 << 20, 'x');
    COMMTIMEOUTS bounded = {0, 0, 0, 0, 300};
    ASSERT_TRUE(SetCommTimeouts(port, &bounded));
    auto start = Clock::now();
    DWORD done = 0;
    const BOOL ok = Bounded([&] {
        return WriteFile(port, big.data(), static_cast<DWORD>(big.size()), &done, nullptr);
    });
    EXPECT_GE(MsSince(start), 250);
    // A write time-out is no failure: the count says how much went.
    EXPECT_TRUE(ok);
    EXPECT_GT(done, 0u);
    EXPECT_LT(done, big.size());
    const size_t first = done;

    // Unbounded: the write waits for the modem to take every byte.
    COMMTIMEOUTS none = {0, 0, 0, 0, 0};
    ASSERT_TRUE(SetCommTimeouts(port, &none));
    std::string got;
    std::thread modem([&] {
        char buf[65536];
        while (got.size() < first + big.size()) {
            pollfd p = {m_modem->MasterFd(), POLLIN, 0};
            if (poll(&p, 1, testenv::ScaledMs(10000)) <= 0) break;
            const ssize_t n = read(m_modem->MasterFd(), buf, sizeof buf);
            if (n > 0) got.append(buf, static_cast<size_t>(n));
        }
    });
    const BOOL all = Bounded([&] {
        return WriteFile(port, big.data(), static_cast<DWORD>(big.size()), &done, nullptr);
    });
    modem.join();
    EXPECT_TRUE(all);
    EXPECT_EQ(done, big.size());
    EXPECT_EQ(got.size(), first + big.size());
    CloseHandle(port);
}

TEST_F(SerialTest, TimeoutsBelongToTheOpenPort) {
    // The port setting's defaults, then the built-in ones: the strictest driver.
    ASSERT_TRUE(emu::SetSerialPortDefaultTimeouts(u"COM9:", COMMTIMEOUTS{10, 0, 100, 0, 3000}));
    HANDLE port = OpenModem();
    ASSERT_NE(port, INVALID_HANDLE_VALUE);
    COMMTIMEOUTS t = {};
    ASSERT_TRUE(GetCommTimeouts(port, &t));
    EXPECT_EQ(t.ReadIntervalTimeout, 10u);
    EXPECT_EQ(t.ReadTotalTimeoutConstant, 100u);
    EXPECT_EQ(t.WriteTotalTimeoutConstant, 3000u);
    COMMTIMEOUTS mine = {MAXDWORD, 0, 0, 7, 500};
    ASSERT_TRUE(SetCommTimeouts(port, &mine));
    ASSERT_TRUE(GetCommTimeouts(port, &t));
    EXPECT_EQ(t.ReadIntervalTimeout, MAXDWORD);
    EXPECT_EQ(t.WriteTotalTimeoutMultiplier, 7u);
    EXPECT_EQ(t.WriteTotalTimeoutConstant, 500u);
    CloseHandle(port);

    ASSERT_TRUE(emu::SetSerialPortDefaultTimeouts(u"COM9:", std::nullopt));
    port = OpenModem();  // a new open starts from the driver's defaults again
    ASSERT_NE(port, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(GetCommTimeouts(port, &t));
    EXPECT_EQ(t.ReadIntervalTimeout, 0u);
    EXPECT_EQ(t.ReadTotalTimeoutConstant, 0u);
    EXPECT_EQ(t.WriteTotalTimeoutConstant, 0u);
    // A blocking driver: the read waits for its count.
    ASSERT_EQ(write(m_modem->MasterFd(), "AB", 2), 2);
    ReadResult r;
    {
        ModemTalk talk(m_modem->MasterFd(), {{300, "CD"}});
        r = ReadPort(port, 4);
    }
    EXPECT_EQ(r.bytes, "ABCD");
    EXPECT_GE(r.ms, 250);
    CloseHandle(port);

    for (const char* bad : {"10 0 100", "x y z w v", "1 2 3 4 5 6", "-1 0 0 0 0"}) {
        std::ofstream(m_root.Path() / ".emulator/ports/COM9.timeouts") << bad;
        const COMMTIMEOUTS d = emu::SerialPortDefaultTimeouts(u"COM9:");
        EXPECT_EQ(d.ReadIntervalTimeout + d.ReadTotalTimeoutMultiplier +
                      d.ReadTotalTimeoutConstant + d.WriteTotalTimeoutMultiplier +
                      d.WriteTotalTimeoutConstant,
                  0u)
            << bad << " must count as the strictest driver";
    }
    ASSERT_TRUE(emu::SetSerialPortDefaultTimeouts(u"COM9:", COMMTIMEOUTS{10, 0, 100, 0, 3000}));
    EXPECT_EQ(emu::SerialPortDefaultTimeouts(u"COM9:").ReadTotalTimeoutConstant, 100u);
    ASSERT_TRUE(emu::SetSerialPortDefaultTimeouts(u"COM9:", std::nullopt));
    EXPECT_EQ(emu::SerialPortDefaultTimeouts(u"COM9:").ReadTotalTimeoutConstant, 0u);
}

TEST_F(SerialTest, TimeoutsAreRefusedWhereTheyMeanNothing) {
    HANDLE port = OpenModem();
    ASSERT_NE(port, INVALID_HANDLE_VALUE);
    COMMTIMEOUTS before = {7, 0, 100, 0, 0};
    ASSERT_TRUE(SetCommTimeouts(port, &before));
    COMMTIMEOUTS all = {MAXDWORD, MAXDWORD, MAXDWORD, 0, 0};
    EXPECT_FALSE(SetCommTimeouts(port, &all));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(SetCommTimeouts(port, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(GetCommTimeouts(port, nullptr));
    COMMTIMEOUTS t = {};
    ASSERT_TRUE(GetCommTimeouts(port, &t));
    EXPECT_EQ(t.ReadIntervalTimeout, 7u);  // the refused call changed nothing
    EXPECT_EQ(t.ReadTotalTimeoutConstant, 100u);
    CloseHandle(port);

    // Not a serial port.
    std::ofstream(m_root.Path() / "note.txt") << "x";
    HANDLE file = CreateFileW(u"\\note.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    COMMTIMEOUTS some = {MAXDWORD, 0, 0, 0, 0};
    EXPECT_FALSE(SetCommTimeouts(file, &some));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(GetCommTimeouts(file, &t));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    CloseHandle(file);
    EXPECT_FALSE(SetCommTimeouts(INVALID_HANDLE_VALUE, &some));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace
