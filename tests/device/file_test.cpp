#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "emulator/device/device_controls.h"
#include "emulator/device/device_root.h"
#include "emulator/device/utf_text.h"
#include "platform/os/error.h"
#include "platform/os/file.h"
#include "platform/os/library.h"
#include "platform/os/process.h"
#include "tests/common/test_env.h"
#include "tests/device/probe_process.h"

namespace {

constexpr DWORD kRW = GENERIC_READ | GENERIC_WRITE;
constexpr DWORD kShareBoth = FILE_SHARE_READ | FILE_SHARE_WRITE;

std::string ReadHost(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteHost(const std::filesystem::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

HANDLE Open(LPCWSTR path, DWORD access, DWORD share, DWORD disp) {
    return CreateFileW(path, access, share, nullptr, disp, FILE_ATTRIBUTE_NORMAL, nullptr);
}

class FileTest : public ::testing::Test {
protected:
    testenv::TempDeviceRoot m_root;
};

TEST_F(FileTest, DevicePathsMatchComponentsWithoutCase) {
    WriteHost(m_root.Host("widgets/Photo/Config.ini"), "x");
    auto host = emu::HostPathOf(u"\\WIDGETS\\photo\\CONFIG.INI");
    ASSERT_TRUE(host);
    EXPECT_EQ(*host, (m_root.Path() / "widgets/Photo/Config.ini").string());
    // A missing last component keeps its spelling, beneath the matched folders.
    EXPECT_EQ(*emu::HostPathOf(u"\\widgets\\PHOTO\\New.txt"),
              (m_root.Path() / "widgets/Photo/New.txt").string());
    EXPECT_EQ(*emu::HostPathOf(u"/widgets//photo/./config.ini"), *host);
    EXPECT_EQ(*emu::HostPathOf(u"\\"), m_root.Path().string());
}

TEST_F(FileTest, BadPathsFailCleanly) {
    const std::u16string bad[] = {u"", u"widgets\\photo", u"\\widgets\\..\\..\\etc\\passwd",
                                  u"\\..", std::u16string(u"\\a\0b", 4), u"\\a\xD800z"};
    for (const auto& path : bad) {
        EXPECT_FALSE(emu::HostPathOf(path)) << emu::HostPathOf(path).value_or("");
        HANDLE h = Open(path.c_str(), GENERIC_READ, 0, OPEN_EXISTING);
        EXPECT_EQ(h, INVALID_HANDLE_VALUE);
        if (path.find(u'\0') == std::u16string::npos && !path.empty()) {
            EXPECT_EQ(GetLastError(), ERROR_BAD_PATHNAME);
        }
    }
    unsetenv("LUMENFRAME_DEVICE_ROOT");
    EXPECT_FALSE(emu::HostPathOf(u"\\a.txt"));
    EXPECT_FALSE(emu::EmulatorStateDir());
    EXPECT_EQ(Open(u"\\a.txt", GENERIC_READ, 0, OPEN_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    emu::SetDeviceRoot(m_root.Path().string());
}

TEST_F(FileTest, DispositionsCreateTruncateAndReport) {
    struct Case {
        DWORD disposition;
        bool exists;
        bool opens;
        DWORD error;
        std::string contentAfter;  // "-" when the file must not exist
    } cases[] = {
        {CREATE_NEW, false, true, 0, ""},
        {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
        {CREATE_ALWAYS, false, true, 0, ""},
        {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
        {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, "-"},
        {OPEN_EXISTING, true, true, 0, "old"},
        {OPEN_ALWAYS, false, true, 0, ""},
        {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
        {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, "-"},
        {TRUNCATE_EXISTING, true, true, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "disposition " << c.disposition << " exists " << c.exists);
        // An existing file is found in another letter case; a created one takes the
        // spelling asked for.
        auto host = m_root.Path() / (c.exists ? "F.BIN" : "f.bin");
        std::filesystem::remove(m_root.Path() / "F.BIN");
        std::filesystem::remove(m_root.Path() / "f.bin");
        if (c.exists) WriteHost(host, "old");
        HANDLE h = Open(u"\\f.bin", kRW, 0, c.disposition);
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens);
        EXPECT_EQ(GetLastError(), c.error);
        if (h != INVALID_HANDLE_VALUE) {
            EXPECT_TRUE(CloseHandle(h));
        }
        if (c.contentAfter == "-") {
            EXPECT_FALSE(std::filesystem::exists(host));
        } else {
            EXPECT_EQ(ReadHost(host), c.contentAfter);
        }
    }
    // Emptying does not depend on asking for write access; writing still does.
    WriteHost(m_root.Path() / "f.bin", "old");
    HANDLE reader = Open(u"\\f.bin", GENERIC_READ, 0, CREATE_ALWAYS);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    DWORD done = 0;
    EXPECT_FALSE(WriteFile(reader, "x", 1, &done, nullptr));
    CloseHandle(reader);
    EXPECT_EQ(ReadHost(m_root.Path() / "f.bin"), "");
    EXPECT_EQ(Open(u"\\f.bin", GENERIC_READ, 0, TRUNCATE_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(Open(u"\\f.bin", GENERIC_READ, 0, 99), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(Open(u"\\nofolder\\f.bin", kRW, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(FileTest, ReadWriteSizeFlushAndAccessChecks) {
    HANDLE w = Open(u"\\data.bin", GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(w, INVALID_HANDLE_VALUE);
    std::string payload(70000, '\0');
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i * 7);
    DWORD done = 0;
    ASSERT_TRUE(WriteFile(w, payload.data(), static_cast<DWORD>(payload.size()), &done, nullptr));
    EXPECT_EQ(done, payload.size());
    EXPECT_TRUE(FlushFileBuffers(w));
    DWORD high = 99;
    EXPECT_EQ(GetFileSize(w, &high), payload.size());
    EXPECT_EQ(high, 0u);
    char byte;
    EXPECT_FALSE(ReadFile(w, &byte, 1, &done, nullptr));  // opened for writing only
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(CloseHandle(w));
    EXPECT_FALSE(CloseHandle(w));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

    HANDLE r = Open(u"\\data.bin", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(r, INVALID_HANDLE_VALUE);
    std::string back(payload.size() + 10, 'x');
    ASSERT_TRUE(ReadFile(r, back.data(), static_cast<DWORD>(back.size()), &done, nullptr));
    EXPECT_EQ(done, payload.size());
    EXPECT_EQ(back.substr(0, done), payload);
    EXPECT_FALSE(WriteFile(r, "x", 1, &done, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    ASSERT_TRUE(ReadFile(r, back.data(), 10, &done, nullptr));  // at the end
    EXPECT_EQ(done, 0u);
    CloseHandle(r);
    EXPECT_EQ(GetFileSize(r, nullptr), INVALID_FILE_SIZE);
}

// Access and share mode of a first open against a second, by the platform's rule: the
// second succeeds only when each one's share mode allows the other's access.
struct ShareCase {
    DWORD access1, share1, access2, share2;
};

bool Compatible(const ShareCase& c) {
    auto allows = [](DWORD share, DWORD access) {
        return (!(access & GENERIC_READ) || (share & FILE_SHARE_READ)) &&
               (!(access & GENERIC_WRITE) || (share & FILE_SHARE_WRITE));
    };
    return allows(c.share1, c.access2) && allows(c.share2, c.access1);
}

std::vector<ShareCase> AllShareCases() {
    const DWORD accesses[] = {GENERIC_READ, GENERIC_WRITE, kRW};
    const DWORD shares[] = {0, FILE_SHARE_READ, FILE_SHARE_WRITE, kShareBoth};
    std::vector<ShareCase> all;
    for (DWORD a1 : accesses)
        for (DWORD s1 : shares)
            for (DWORD a2 : accesses)
                for (DWORD s2 : shares) all.push_back({a1, s1, a2, s2});
    return all;
}

TEST_F(FileTest, SharingRuleWithinOneProcess) {
    WriteHost(m_root.Host("shared.txt"), "abc");
    for (const ShareCase& c : AllShareCases()) {
        SCOPED_TRACE(testing::Message() << std::hex << c.access1 << "/" << c.share1 << " then "
                                        << c.access2 << "/" << c.share2);
        HANDLE first = Open(u"\\shared.txt", c.access1, c.share1, OPEN_EXISTING);
        ASSERT_NE(first, INVALID_HANDLE_VALUE);
        HANDLE second = Open(u"\\SHARED.TXT", c.access2, c.share2, OPEN_EXISTING);
        EXPECT_EQ(second != INVALID_HANDLE_VALUE, Compatible(c));
        if (second == INVALID_HANDLE_VALUE) {
            EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
        } else {
            CloseHandle(second);
        }
        CloseHandle(first);
    }
    // Closing the holder frees the file at once.
    HANDLE excl = Open(u"\\shared.txt", kRW, 0, OPEN_EXISTING);
    CloseHandle(excl);
    HANDLE again = Open(u"\\shared.txt", kRW, 0, OPEN_EXISTING);
    EXPECT_NE(again, INVALID_HANDLE_VALUE);
    CloseHandle(again);
}

TEST_F(FileTest, SharingRuleAcrossProcesses) {
    WriteHost(m_root.Host("shared.txt"), "abc");
    for (const ShareCase& c : AllShareCases()) {
        SCOPED_TRACE(testing::Message() << std::hex << c.access1 << "/" << c.share1 << " then "
                                        << c.access2 << "/" << c.share2);
        HANDLE first = Open(u"\\shared.txt", c.access1, c.share1, OPEN_EXISTING);
        ASSERT_NE(first, INVALID_HANDLE_VALUE);
        testenv::ProbeProcess other({"open", "\\Shared.txt", std::to_string(c.access2),
                                     std::to_string(c.share2), std::to_string(OPEN_EXISTING)});
        int code = other.Wait();
        EXPECT_EQ(code, Compatible(c) ? 0 : static_cast<int>(ERROR_SHARING_VIOLATION));
        CloseHandle(first);
    }
}

// Exclusive opens racing from several processes: the check and the hold of the locks
// must act as one step, so two openers are never inside together.
TEST_F(FileTest, ExclusiveOpensNeverOverlapAcrossProcesses) {
    std::vector<std::unique_ptr<testenv::ProbeProcess>> racers;
    for (int i = 0; i < 4; ++i)
        racers.push_back(std::make_unique<testenv::ProbeProcess>(
            std::vector<std::string>{"race", "\\contended.bin", "300"}));
    for (auto& racer : racers) EXPECT_EQ(racer->Wait(), 0);
}

TEST_F(FileTest, RefusedOpenLeavesTheFileUntouched) {
    WriteHost(m_root.Host("keep.txt"), "precious");
    testenv::ProbeProcess holder({"hold", "\\keep.txt", std::to_string(GENERIC_READ),
                                  std::to_string(FILE_SHARE_READ), std::to_string(OPEN_EXISTING)});
    ASSERT_EQ(holder.ReadLine(), "0");
    EXPECT_EQ(Open(u"\\keep.txt", GENERIC_WRITE, kShareBoth, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(ReadHost(m_root.Path() / "keep.txt"), "precious");
    // The holder killed outright: its locks go with it.
    holder.Kill();
    HANDLE h = Open(u"\\keep.txt", GENERIC_WRITE, 0, CREATE_ALWAYS);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
}

TEST_F(FileTest, MoveDeleteAttributesAndFolders) {
    EXPECT_TRUE(CreateDirectoryW(u"\\Disk", nullptr));
    EXPECT_FALSE(CreateDirectoryW(u"\\disk", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(CreateDirectoryW(u"\\none\\deeper", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(GetFileAttributesW(u"\\DISK"), FILE_ATTRIBUTE_DIRECTORY);

    WriteHost(m_root.Host("Disk/a.txt"), "A");
    WriteHost(m_root.Host("Disk/b.txt"), "B");
    EXPECT_EQ(GetFileAttributesW(u"\\disk\\A.TXT"), FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_FALSE(MoveFileW(u"\\disk\\a.txt", u"\\disk\\b.txt"));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(ReadHost(m_root.Path() / "Disk/b.txt"), "B");
    EXPECT_TRUE(DeleteFileW(u"\\Disk\\B.txt"));
    EXPECT_TRUE(MoveFileW(u"\\disk\\a.txt", u"\\disk\\b.txt"));
    EXPECT_EQ(ReadHost(m_root.Path() / "Disk/b.txt"), "A");
    EXPECT_FALSE(MoveFileW(u"\\disk\\a.txt", u"\\disk\\c.txt"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    EXPECT_TRUE(DeleteFileW(u"\\Disk\\B.txt"));
    EXPECT_FALSE(DeleteFileW(u"\\Disk\\B.txt"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(GetFileAttributesW(u"\\Disk\\B.txt"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(GetFileAttributesW(u"\\nope\\B.txt"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(Open(u"\\Disk", GENERIC_READ, kShareBoth, OPEN_EXISTING), INVALID_HANDLE_VALUE);
}

TEST_F(FileTest, DescriptorsAreCloseOnExec) {
    WriteHost(m_root.Host("x.txt"), "x");
    HANDLE h = Open(u"\\x.txt", GENERIC_WRITE, 0, OPEN_EXISTING);  // takes a lock descriptor too
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        int fd = std::stoi(entry.path().filename().string());
        std::error_code ec;
        auto target = std::filesystem::read_symlink(entry.path(), ec);
        if (ec || target.filename() != "x.txt") continue;
        EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC) << fd;
        ++checked;
    }
    EXPECT_EQ(checked, 2);
    CloseHandle(h);
}

}  // namespace

namespace {

// The two rules for moving a file that is open: by default it stays (32), as on Windows for
// a file opened without FILE_SHARE_DELETE; with the device setting it moves, its handles
// following it. Deleting an open file is refused (5) under either rule.
class MoveRuleTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        ASSERT_TRUE(emu::SetOpenFilesMayMove(GetParam()));
        WriteHost(m_root.Host("widgets/photo/other.ini"), "other");
    }
    bool OpenFilesMove() const { return GetParam(); }
    // Moves the open file (or does not), then checks where its text is.
    void ExpectMoveOfOpenFile(bool moved, DWORD error) {
        EXPECT_EQ(moved, OpenFilesMove());
        if (!moved) {
            EXPECT_EQ(error, ERROR_SHARING_VIOLATION);
            EXPECT_EQ(ReadHost(m_root.Path() / kHost), "settings");
            EXPECT_FALSE(std::filesystem::exists(m_root.Path() / kMovedHost));
        } else {
            EXPECT_FALSE(std::filesystem::exists(m_root.Path() / kHost));
            EXPECT_EQ(ReadHost(m_root.Path() / kMovedHost), "settings");
        }
    }
    static constexpr const char16_t* kFile = u"\\widgets\\photo\\config.ini";
    static constexpr const char16_t* kMoved = u"\\widgets\\photo\\config.ini.old";
    static constexpr const char* kHost = "widgets/photo/config.ini";
    static constexpr const char* kMovedHost = "widgets/photo/config.ini.old";
    testenv::TempDeviceRoot m_root;
};

TEST_P(MoveRuleTest, FileOpenInThisProcess) {
    const DWORD holds[][2] = {{GENERIC_READ, FILE_SHARE_READ}, {kRW, 0}, {GENERIC_WRITE, kShareBoth}};
    for (const auto& hold : holds) {
        SCOPED_TRACE(testing::Message() << std::hex << hold[0] << "/" << hold[1]);
        std::filesystem::remove(m_root.Path() / kMovedHost);
        WriteHost(m_root.Path() / kHost, "settings");
        HANDLE h = Open(kFile, hold[0], hold[1], OPEN_EXISTING);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        // An open of another file in the folder stops nothing.
        HANDLE other = Open(u"\\widgets\\photo\\other.ini", GENERIC_READ, 0, OPEN_EXISTING);
        ASSERT_NE(other, INVALID_HANDLE_VALUE);
        SetLastError(0);
        const bool moved = MoveFileW(kFile, kMoved) != 0;
        ExpectMoveOfOpenFile(moved, GetLastError());
        EXPECT_FALSE(DeleteFileW(moved ? kMoved : kFile));
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
        if (moved && (hold[0] & GENERIC_WRITE)) {
            // The handle followed the file.
            DWORD done = 0;
            ASSERT_TRUE(WriteFile(h, "!", 1, &done, nullptr));
            EXPECT_EQ(ReadHost(m_root.Path() / kMovedHost), "!ettings");
        }
        CloseHandle(h);
        // Closed, the file moves and goes under either rule, the other file still open.
        if (!moved) {
            EXPECT_TRUE(MoveFileW(kFile, kMoved));
        }
        EXPECT_TRUE(DeleteFileW(kMoved));
        CloseHandle(other);
    }
}

TEST_P(MoveRuleTest, FileOpenInAnotherProcess) {
    for (DWORD share : {DWORD{0}, FILE_SHARE_READ, kShareBoth}) {
        SCOPED_TRACE(share);
        std::filesystem::remove(m_root.Path() / kMovedHost);
        WriteHost(m_root.Path() / kHost, "settings");
        testenv::ProbeProcess holder({"hold", "\\widgets\\photo\\config.ini",
                                      std::to_string(GENERIC_READ), std::to_string(share),
                                      std::to_string(OPEN_EXISTING)});
        ASSERT_EQ(holder.ReadLine(), "0");
        SetLastError(0);
        const bool moved = MoveFileW(kFile, kMoved) != 0;
        ExpectMoveOfOpenFile(moved, GetLastError());
        EXPECT_FALSE(DeleteFileW(moved ? kMoved : kFile));
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
        if (moved) {
            ASSERT_TRUE(MoveFileW(kMoved, kFile));
        }
        holder.Kill();  // its handle goes with it: the file moves under either rule
        EXPECT_TRUE(MoveFileW(kFile, kMoved));
        EXPECT_TRUE(MoveFileW(kMoved, kFile));
    }
    // The other way round, and the setting seen by another process of the device.
    HANDLE h = Open(kFile, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    testenv::ProbeProcess mover({"move", "\\widgets\\photo\\config.ini",
                                 "\\widgets\\photo\\config.ini.old"});
    const int code = mover.Wait();
    ExpectMoveOfOpenFile(code == 0, static_cast<DWORD>(code));
    CloseHandle(h);
}

INSTANTIATE_TEST_SUITE_P(BothRules, MoveRuleTest, ::testing::Bool(),
                         testenv::MoveRuleName);

// Only the word "allow" lets open files move; anything else is the stricter rule.
TEST(MoveRuleSetting, AnythingButAllowKeepsOpenFilesInPlace) {
    testenv::TempDeviceRoot root;
    const std::filesystem::path setting = root.Path() / ".emulator/files/move-open-files";
    EXPECT_FALSE(emu::OpenFilesMayMove());
    const struct {
        const char* text;
        bool moves;
    } cases[] = {{"allow\n", true}, {"allow", true}, {"yes\n", false}, {"", false},
                 {"allow open files\n", false}, {"refuse\n", false}};
    std::filesystem::create_directories(setting.parent_path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        WriteHost(setting, c.text);
        EXPECT_EQ(emu::OpenFilesMayMove(), c.moves);
    }
    ASSERT_TRUE(emu::SetOpenFilesMayMove(true));
    EXPECT_TRUE(emu::OpenFilesMayMove());
    ASSERT_TRUE(emu::SetOpenFilesMayMove(false));
    EXPECT_FALSE(std::filesystem::exists(setting));
    EXPECT_FALSE(emu::OpenFilesMayMove());
}

}  // namespace

namespace {

class FileRulesTest : public ::testing::Test {
protected:
    testenv::TempDeviceRoot m_root;
};

// The phone's rules across processes: a file open in another process is not deleted (5),
// however it shares, and no move replaces an existing name (183).
TEST_F(FileRulesTest, DeleteOfAFileOpenElsewhereAndMoveOntoANameAreRefused) {
    WriteHost(m_root.Host("widgets/photo/config.ini"), "settings");
    WriteHost(m_root.Host("widgets/photo/other.ini"), "other");
    for (DWORD share : {DWORD{0}, FILE_SHARE_READ, kShareBoth}) {
        SCOPED_TRACE(share);
        testenv::ProbeProcess holder({"hold", "\\widgets\\photo\\config.ini",
                                      std::to_string(GENERIC_READ), std::to_string(share),
                                      std::to_string(OPEN_EXISTING)});
        ASSERT_EQ(holder.ReadLine(), "0");
        EXPECT_FALSE(DeleteFileW(u"\\widgets\\photo\\config.ini"));
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
        EXPECT_FALSE(MoveFileW(u"\\widgets\\photo\\other.ini", u"\\widgets\\photo\\CONFIG.INI"));
        EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
        holder.Kill();  // its handle goes with it
    }
    EXPECT_TRUE(DeleteFileW(u"\\widgets\\photo\\config.ini"));
    EXPECT_EQ(ReadHost(m_root.Path() / "widgets/photo/other.ini"), "other");
}

// Every device service refuses a name that is no regular file, without blocking, and a
// path that leaves the root: a link out of it (to a file or a folder), '..', a host path.
TEST_F(FileRulesTest, HostilePathsAndSpecialFilesAreRefused) {
    testenv::TempDeviceRoot outside;
    WriteHost(outside.Host("secret/passwd"), "secret");
    emu::SetDeviceRoot(m_root.Path().string());
    const std::filesystem::path photo = m_root.Host("widgets/photo/x");
    std::filesystem::remove(photo);
    const std::filesystem::path dir = photo.parent_path();
    std::filesystem::create_symlink(outside.Path() / "secret/passwd", dir / "linkfile.ini");
    std::filesystem::create_symlink(outside.Path() / "secret", dir / "linkdir");
    WriteHost(dir / "inside.ini", "inside");
    std::filesystem::create_symlink(dir / "inside.ini", dir / "linkinside.ini");
    ASSERT_EQ(mkfifo((dir / "fifo.ini").c_str(), 0644), 0);
    std::filesystem::create_directory(dir / "folder.ini");
    int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    const std::string sockPath = (dir / "socket.ini").string();
    ASSERT_LT(sockPath.size(), sizeof addr.sun_path);
    std::strcpy(addr.sun_path, sockPath.c_str());
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    const bool haveNode = mknod((dir / "node.ini").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;

    std::vector<std::u16string> refused = {
        u"\\widgets\\photo\\linkfile.ini", u"\\widgets\\photo\\linkdir\\passwd",
        u"\\widgets\\photo\\linkinside.ini", u"\\widgets\\photo\\fifo.ini",
        u"\\widgets\\photo\\folder.ini", u"\\widgets\\photo\\socket.ini",
        u"/etc/passwd", u"\\widgets\\..\\..\\etc\\passwd"};
    if (haveNode) refused.push_back(u"\\widgets\\photo\\node.ini");
    for (const auto& path : refused) {
        SCOPED_TRACE(emu::ToUtf8Lossy(path));
        for (DWORD disp : {OPEN_EXISTING, OPEN_ALWAYS, CREATE_ALWAYS, TRUNCATE_EXISTING}) {
            HANDLE h = Open(path.c_str(), kRW, kShareBoth, disp);
            EXPECT_EQ(h, INVALID_HANDLE_VALUE);
            if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
        }
        errno = 0;
        int fd = emu::OpenDeviceFileForRead(path);
        EXPECT_EQ(fd, -1);
        if (fd >= 0) close(fd);
        EXPECT_EQ(LoadLibraryW(path.c_str()), nullptr);
        PROCESS_INFORMATION pi = {};
        EXPECT_FALSE(CreateProcessW(path.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr,
                                    nullptr, nullptr, &pi));
    }
    // Nothing was written or created outside, nor through a link.
    EXPECT_EQ(ReadHost(outside.Path() / "secret/passwd"), "secret");
    EXPECT_EQ(ReadHost(dir / "inside.ini"), "inside");
    EXPECT_FALSE(CreateDirectoryW(u"\\widgets\\photo\\linkdir\\made", nullptr));
    EXPECT_FALSE(std::filesystem::exists(outside.Path() / "secret/made"));
    EXPECT_EQ(GetFileAttributesW(u"\\widgets\\photo\\linkdir\\passwd"), INVALID_FILE_ATTRIBUTES);
    // '/' is a device separator like '\': "/etc/passwd" names <root>/etc/passwd.
    WriteHost(m_root.Host("etc/passwd"), "device");
    HANDLE h = Open(u"/etc/passwd", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    char buf[16] = {};
    DWORD done = 0;
    ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &done, nullptr));
    EXPECT_EQ(std::string(buf, done), "device");
    CloseHandle(h);
    // Links and special files go as names when deleted; their targets stay.
    for (const char16_t* name : {u"\\widgets\\photo\\linkfile.ini", u"\\widgets\\photo\\fifo.ini",
                                 u"\\widgets\\photo\\socket.ini"})
        EXPECT_TRUE(DeleteFileW(name));
    EXPECT_FALSE(DeleteFileW(u"\\widgets\\photo\\folder.ini"));
    EXPECT_EQ(ReadHost(outside.Path() / "secret/passwd"), "secret");
    // A link is never moved into a name either.
    EXPECT_FALSE(MoveFileW(u"\\widgets\\photo\\linkdir", u"\\widgets\\photo\\moveddir"));
    close(sock);
}

}  // namespace
