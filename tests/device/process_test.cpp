#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "emulator/device/device_controls.h"
#include "emulator/device/modem_pty.h"
#include "emulator/device/utf_text.h"
#include "platform/os/error.h"
#include "platform/os/file.h"
#include "platform/os/process.h"
#include "platform/os/registry.h"
#include "platform/os/sync.h"
#include "tests/common/link_swapper.h"
#include "tests/common/test_env.h"

namespace {

class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The probe installed in the device like a deliverable: it must find the
        // emulator's libraries from there by its RUNPATH.
        m_program = m_root.Host("widgets/photo/probe.exe");
        std::filesystem::copy_file(LUMENFRAME_DEVICE_PROBE, m_program);
    }

    // Starts the probe; returns the process handle (thread handle closed), or null.
    HANDLE Start(const char16_t* commandLine) {
        std::u16string line = commandLine ? commandLine : u"";
        PROCESS_INFORMATION pi = {};
        if (!CreateProcessW(u"\\Widgets\\PHOTO\\probe.exe", commandLine ? line.data() : nullptr,
                            nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &pi))
            return nullptr;
        EXPECT_NE(pi.dwProcessId, 0u);
        EXPECT_TRUE(CloseHandle(pi.hThread));
        return pi.hProcess;
    }

    testenv::TempDeviceRoot m_root;
    std::filesystem::path m_program;
};

TEST_F(ProcessTest, StartsWithoutCommandLineAndPassesTheRootOn) {
    HANDLE process = Start(nullptr);
    ASSERT_NE(process, nullptr) << GetLastError();
    EXPECT_EQ(WaitForSingleObject(process, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(process, &code));
    EXPECT_EQ(code, 17u);
    EXPECT_EQ(WaitForSingleObject(process, 0), WAIT_OBJECT_0);  // stays signalled
    EXPECT_TRUE(CloseHandle(process));
    std::ifstream in(m_root.Path() / "probe-report.txt");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), m_root.Path().string());
}

TEST_F(ProcessTest, TimedWaitAndExitCodeWhileRunning) {
    HANDLE process = Start(u"waitfile \\go.txt");
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(WaitForSingleObject(process, 30), WAIT_TIMEOUT);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(process, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    std::ofstream(m_root.Path() / "go.txt") << "go";
    EXPECT_EQ(WaitForSingleObject(process, DWORD(testenv::ScaledMs(60000))), WAIT_OBJECT_0);
    ASSERT_TRUE(GetExitCodeProcess(process, &code));
    EXPECT_EQ(code, 0u);
    CloseHandle(process);

    process = Start(u"exit 42");
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(WaitForSingleObject(process, INFINITE), WAIT_OBJECT_0);
    ASSERT_TRUE(GetExitCodeProcess(process, &code));
    EXPECT_EQ(code, 42u);
    CloseHandle(process);
}

// Whatever the device services hold open here (file and its lock descriptor, mutex,
// registry, serial port, device, another child's process handle) stays out of a child.
TEST_F(ProcessTest, NothingOpenHereLeaksIntoTheChild) {
    auto descriptorsOfChild = [&] {
        HANDLE process = Start(u"fds");
        EXPECT_NE(process, nullptr);
        WaitForSingleObject(process, INFINITE);
        DWORD code = 999;
        GetExitCodeProcess(process, &code);
        CloseHandle(process);
        return code;
    };
    DWORD baseline = descriptorsOfChild();

    std::ofstream(m_root.Path() / "held.txt") << "x";
    HANDLE file = CreateFileW(u"\\held.txt", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    HANDLE mutex = CreateMutexW(nullptr, TRUE, u"leak-check");
    ASSERT_NE(mutex, nullptr);
    ASSERT_TRUE(emu::SetShellLocked(true));
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"System", 0, KEY_READ, &key), ERROR_SUCCESS);
    auto modem = emu::ModemPty::Create();
    ASSERT_NE(modem, nullptr);
    ASSERT_TRUE(emu::SetSerialPortPath(u"COM9:", modem->SlavePath()));
    HANDLE port = CreateFileW(u"COM9:", 0xC0000000, 3, nullptr, OPEN_EXISTING, 0x80, nullptr);
    ASSERT_NE(port, INVALID_HANDLE_VALUE);
    HANDLE gate = CreateFileW(u"SWG1:", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(gate, INVALID_HANDLE_VALUE);
    HANDLE waiting = Start(u"waitfile \\never.txt");
    ASSERT_NE(waiting, nullptr);

    EXPECT_EQ(descriptorsOfChild(), baseline);

    std::ofstream(m_root.Path() / "never.txt") << "now";
    WaitForSingleObject(waiting, INFINITE);
    for (HANDLE h : {waiting, gate, port, mutex, file}) CloseHandle(h);
    RegCloseKey(key);
}

TEST_F(ProcessTest, MissingAndNonExecutableProgramsFail) {
    std::ofstream(m_root.Host("widgets/photo/text.exe")) << "just text";
    chmod((m_root.Path() / "widgets/photo/text.exe").c_str(), 0644);
    std::ofstream(m_root.Host("widgets/photo/garbage.exe")) << "\x01\x02\x03 not a program";
    chmod((m_root.Path() / "widgets/photo/garbage.exe").c_str(), 0755);
    std::filesystem::copy_file(LUMENFRAME_DEVICE_PROBE, m_root.Path() / "widgets/photo/noexec.exe");
    chmod((m_root.Path() / "widgets/photo/noexec.exe").c_str(), 0644);
    struct Case {
        const char16_t* path;
        DWORD error;
    } cases[] = {
        {u"\\widgets\\photo\\config.exe", ERROR_FILE_NOT_FOUND},
        {u"\\nowhere\\config.exe", ERROR_PATH_NOT_FOUND},
        {u"\\widgets\\photo\\text.exe", ERROR_BAD_EXE_FORMAT},  // no program, whatever its mode
        {u"\\widgets\\photo\\noexec.exe", ERROR_ACCESS_DENIED},  // a program the host may not run
        {u"\\widgets\\photo", ERROR_ACCESS_DENIED},
        {u"\\widgets\\photo\\garbage.exe", ERROR_BAD_EXE_FORMAT},
        {u"widgets\\photo\\probe.exe", ERROR_BAD_PATHNAME},
        {u"\\widgets\\..\\photo\\probe.exe", ERROR_BAD_PATHNAME},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(emu::ToUtf8(c.path).value_or("?"));
        PROCESS_INFORMATION pi = {};
        EXPECT_FALSE(CreateProcessW(c.path, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                    nullptr, &pi));
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(pi.hProcess, nullptr);
    }
}

// Each argument the phone does not take, set alone, refuses the start; no child runs.
// A link put in the program's place, and taken out again, over and over while the
// program is started: what runs is the program the start checked, never the link's
// target (a host program that leaves a mark). The starts meet both the program and the
// link in its place.
TEST_F(ProcessTest, ALinkSwappedInAndOutOfTheProgramsPlaceNeverStartsAHostProgram) {
    testenv::TempFolder outside("lfhost");
    const std::filesystem::path marker = outside.Path() / "host-program-ran";
    const std::filesystem::path script = outside.Path() / "host.sh";
    std::ofstream(script) << "#!/bin/sh\necho ran >> '" << marker.string() << "'\n";
    chmod(script.c_str(), 0755);
    const int starts = testenv::RepeatCount("LUMENFRAME_SWAP_STARTS", 300);
    int started = 0, refused = 0;
    {
        testenv::LinkSwapper swapper(m_program, {script});
        for (int i = 0; i < starts; ++i) {
            HANDLE process = Start(u"exit 3");
            if (!process) {
                EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
                ++refused;
                continue;
            }
            ++started;
            EXPECT_EQ(WaitForSingleObject(process, INFINITE), WAIT_OBJECT_0);
            DWORD code = 0;
            EXPECT_TRUE(GetExitCodeProcess(process, &code));
            EXPECT_EQ(code, 3u);  // the probe's own answer
            CloseHandle(process);
        }
    }
    std::ifstream ran(marker);
    std::string lines((std::istreambuf_iterator<char>(ran)), {});
    EXPECT_TRUE(lines.empty()) << "a host program ran " << std::count(lines.begin(), lines.end(), '\n')
                               << " times in " << started << " starts";
    EXPECT_GT(started, 0);
    EXPECT_GT(refused, 0);
}

TEST_F(ProcessTest, ArgumentsThePhoneDoesNotTakeAreRefused) {
    int record = 0;
    char16_t folder[] = u"\\widgets";
    struct Case {
        const char* what;
        void* processAttributes;
        void* threadAttributes;
        BOOL inheritHandles;
        DWORD creationFlags;
        void* environment;
        LPCWSTR currentDirectory;
        void* startupInfo;
    } cases[] = {
        {"process attributes", &record, nullptr, FALSE, 0, nullptr, nullptr, nullptr},
        {"thread attributes", nullptr, &record, FALSE, 0, nullptr, nullptr, nullptr},
        {"inherited handles", nullptr, nullptr, TRUE, 0, nullptr, nullptr, nullptr},
        {"suspended", nullptr, nullptr, FALSE, 0x4, nullptr, nullptr, nullptr},
        {"environment", nullptr, nullptr, FALSE, 0, &record, nullptr, nullptr},
        {"current folder", nullptr, nullptr, FALSE, 0, nullptr, folder, nullptr},
        {"start-up record", nullptr, nullptr, FALSE, 0, nullptr, nullptr, &record},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PROCESS_INFORMATION pi = {};
        SetLastError(0);
        EXPECT_FALSE(CreateProcessW(u"\\widgets\\photo\\probe.exe", nullptr, c.processAttributes,
                                    c.threadAttributes, c.inheritHandles, c.creationFlags,
                                    c.environment, c.currentDirectory, c.startupInfo, &pi));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
        EXPECT_EQ(pi.hProcess, nullptr);
    }
    EXPECT_FALSE(std::filesystem::exists(m_root.Path() / "probe-report.txt"));
}

TEST(ProcessInfoTest, OwnIdentity) {
    EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(getpid()));
    EXPECT_NE(GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(GetCommandLineW(), nullptr);
    EXPECT_EQ(GetCommandLineW()[0], u'\0');
}

}  // namespace
