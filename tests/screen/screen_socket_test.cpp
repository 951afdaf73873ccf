// The screen socket's place and trust: a private folder, one server per root, a socket
// left by a killed phone replaced, deep roots reached, servers of another user refused.
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "emulator/protocol/socket_address.h"
#include "tests/common/test_env.h"

namespace {

using emu::ScreenSocket;
namespace fs = std::filesystem;

// A client connected through Connect is the one the listener accepts.
void ExpectServes(int listenFd, const std::string& root) {
    std::string error;
    int client = ScreenSocket::Connect(root, &error);
    ASSERT_GE(client, 0) << error;
    int served = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(served, 0);
    ASSERT_EQ(write(client, "x", 1), 1);
    char c = 0;
    EXPECT_EQ(read(served, &c, 1), 1);
    EXPECT_EQ(c, 'x');
    close(client);
    close(served);
}

TEST(ScreenSocket, LivesInThePrivateFolderOneServerPerRoot) {
    testenv::TempDeviceRoot root;
    fs::create_directories(root.Path() / ".emulator");
    chmod((root.Path() / ".emulator").c_str(), 0755);  // as an older phone left it
    ScreenSocket first;
    std::string error;
    int fd = first.Listen(root.Path().string(), &error);
    ASSERT_GE(fd, 0) << error;
    struct stat st {};
    ASSERT_EQ(lstat((root.Path() / ".emulator").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(lstat((root.Path() / ".emulator/screen.sock").c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    ExpectServes(fd, root.Path().string());

    ScreenSocket second;
    EXPECT_LT(second.Listen(root.Path().string(), &error), 0);
    EXPECT_NE(error.find("already runs"), std::string::npos) << error;
    ExpectServes(fd, root.Path().string());  // the first is undisturbed

    first.Close();
    EXPECT_FALSE(fs::exists(root.Path() / ".emulator/screen.sock"));
    EXPECT_LT(ScreenSocket::Connect(root.Path().string(), &error), 0);
}

TEST(ScreenSocket, ASocketLeftByAKilledPhoneDoesNotStopTheNext) {
    testenv::TempDeviceRoot root;
    pid_t pid = fork();
    if (pid == 0) {
        ScreenSocket s;
        std::string error;
        _exit(s.Listen(root.Path().string(), &error) >= 0 ? 0 : 1);  // no Close: killed
    }
    int st = 0;
    waitpid(pid, &st, 0);
    ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    ASSERT_TRUE(fs::exists(root.Path() / ".emulator/screen.sock"));
    std::string error;
    EXPECT_LT(ScreenSocket::Connect(root.Path().string(), &error), 0);  // nobody behind it
    ScreenSocket next;
    int fd = next.Listen(root.Path().string(), &error);
    ASSERT_GE(fd, 0) << error;
    ExpectServes(fd, root.Path().string());
}

TEST(ScreenSocket, ADeepRootStillWorks) {
    testenv::TempDeviceRoot base;
    fs::path deep = base.Path();
    while (deep.string().size() < 300) deep /= "a-rather-long-folder-name";
    fs::create_directories(deep);
    ASSERT_GT((deep / ".emulator/screen.sock").string().size(), sizeof(sockaddr_un{}.sun_path));
    ScreenSocket s;
    std::string error;
    int fd = s.Listen(deep.string(), &error);
    ASSERT_GE(fd, 0) << error;
    EXPECT_TRUE(fs::exists(deep / ".emulator/screen.sock"));
    ExpectServes(fd, deep.string());
}

TEST(ScreenSocket, ClientsTalkOnlyToTheirOwnUsersServer) {
    testenv::TempDeviceRoot root;
    std::string error;
    // A folder open to others is not trusted, whatever listens in it.
    fs::create_directories(root.Path() / ".emulator");
    chmod((root.Path() / ".emulator").c_str(), 0777);
    EXPECT_LT(ScreenSocket::Connect(root.Path().string(), &error), 0);
    EXPECT_NE(error.find("open to other users"), std::string::npos) << error;
    chmod((root.Path() / ".emulator").c_str(), 0700);

    if (geteuid() != 0) GTEST_SKIP() << "needs root to run a server as another user";
    // A server of another user at the right place (it got there only through our own
    // mistake: we bound the socket it listens on) is still refused by its credentials.
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string path = (root.Path() / ".emulator/screen.sock").string();
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    pid_t pid = fork();
    if (pid == 0) {
        // The credentials a client sees are those of whoever called listen().
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(10);
        if (listen(listener, 4) != 0) _exit(11);
        char go = 1;
        if (write(pair[1], &go, 1) != 1) _exit(12);
        int c = accept(listener, nullptr, nullptr);
        if (c >= 0) {
            char buf[16];
            (void)!read(c, buf, sizeof buf);  // until the client leaves
        }
        _exit(0);
    }
    char go = 0;
    ASSERT_EQ(read(pair[0], &go, 1), 1);
    bool refused = false;
    int fd = ScreenSocket::Connect(root.Path().string(), &error, &refused);
    EXPECT_LT(fd, 0);
    EXPECT_TRUE(refused);
    EXPECT_NE(error.find("another user"), std::string::npos) << error;
    if (fd >= 0) close(fd);
    kill(pid, SIGKILL);
    int st;
    waitpid(pid, &st, 0);
    close(listener);
    close(pair[0]);
    close(pair[1]);
}

}  // namespace
