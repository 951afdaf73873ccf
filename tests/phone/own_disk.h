// A disk of its own for a test: a child process in its own mount namespace (a user
// namespace too when not root) sees a host folder as a read-only bind mount of itself or
// as a small tmpfs, runs the test's work there and reports on a pipe.
#pragma once

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

namespace screentest {

// Runs `work` in a child with `root` read-only (`bytes` 0) or on a tmpfs of `bytes`; `work`
// writes its report to the stream it is given, and may remount the tmpfs. The report, with
// a line about the child's status when it did not end with 0; nullopt when the child can
// have no disk of its own (no mount namespace).
inline std::optional<std::string> OnOwnDisk(const std::filesystem::path& root, size_t bytes,
                                            const std::function<void(FILE* report)>& work) {
    int out[2];
    if (pipe(out) != 0) return std::nullopt;
    pid_t pid = fork();
    if (pid == 0) {
        close(out[0]);
        FILE* report = fdopen(out[1], "w");
        uid_t uid = getuid();
        gid_t gid = getgid();
        if (unshare(CLONE_NEWNS) != 0) {
            if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) _exit(3);
            std::ofstream("/proc/self/setgroups") << "deny";
            std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
            std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
        }
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(3);
        if (bytes == 0) {
            if (mount(root.c_str(), root.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
                mount(nullptr, root.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
                _exit(3);
        } else if (mount("tmpfs", root.c_str(), "tmpfs", 0, ("size=" + std::to_string(bytes)).c_str()) != 0) {
            _exit(3);
        }
        work(report);
        std::fclose(report);
        _exit(0);
    }
    close(out[1]);
    std::string text;
    char buf[512];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
    close(out[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    if (WIFEXITED(st) && WEXITSTATUS(st) == 3) return std::nullopt;
    if (!WIFEXITED(st) || WEXITSTATUS(st) != 0)
        text += "\nthe process on its own disk ended with status " + std::to_string(st) + "\n";
    return text;
}

// Fills the disk that `file` is on to its last byte; the file's size.
inline size_t FillDisk(const std::filesystem::path& file) {
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) return 0;
    std::setvbuf(f, nullptr, _IONBF, 0);
    static const char block[1 << 16] = {};
    size_t total = 0;
    for (size_t chunk = sizeof block; chunk > 0; chunk /= 2)
        while (std::fwrite(block, 1, chunk, f) == chunk) total += chunk;
    std::fclose(f);
    return total;
}

// What a file is on the disk: a rewrite, a repaint or a copy changes it; "missing" when absent.
inline std::string Identity(const std::filesystem::path& file) {
    struct stat st {};
    if (lstat(file.c_str(), &st) != 0) return "missing";
    return std::to_string(st.st_ino) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec) + ":" + std::to_string(st.st_size);
}

}  // namespace screentest
