#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>

#include "emulator/device/device_controls.h"
#include "emulator/device/modem_pty.h"
#include "platform/os/error.h"
#include "platform/os/file.h"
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

    // What the modem end receives, waiting up to 10 s for `count` bytes.
    std::string ModemReceives(size_t count) {
        std::string got;
        char buf[256];
        while (got.size() < count) {
            pollfd p = {m_modem->MasterFd(), POLLIN, 0};
            if (poll(&p, 1, 10000) <= 0) break;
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
    char buf[512] = {};
    ASSERT_TRUE(ReadFile(port, buf, sizeof buf, &done, nullptr));
    EXPECT_EQ(std::string(buf, done), reply);
    EXPECT_TRUE(CloseHandle(port));
    // Nothing was echoed back to the modem.
    pollfd p = {m_modem->MasterFd(), POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 50), 0);
}

TEST_F(SerialTest, ReadWithoutAnswerReturnsPromptly) {
    HANDLE port = OpenModem();
    ASSERT_NE(port, INVALID_HANDLE_VALUE);
    char buf[512];
    DWORD done = 77;
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(ReadFile(port, buf, sizeof buf, &done, nullptr));
    // Bounded, not a speed goal: a hang would be minutes, this allows a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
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

}  // namespace
