// A helper program for the device tests: does one thing through the device services in
// a process of its own and reports the outcome.
//   open PATH ACCESS SHARE DISP   exit code 0 when the open succeeded, else the last error
//   hold PATH ACCESS SHARE DISP   open, print the last error, keep it until stdin closes
//   move FROM TO                  exit code 0 when MoveFileW succeeded, else the last error
//   mutex NAME                    create it owned, print the last error, hold until EOF
//   lock 0|1                      set the shell's lock state
//   waitfile PATH                 end once the device file PATH exists (20 s at most)
//   fds                           exit code: how many descriptors above 2 it was given
//   (no arguments)                write \probe-report.txt with the root it was given, exit 17
//   race PATH N                   N exclusive opens of PATH; exit code: how many times
//                                 another opener was found inside at the same time
//   exit N                        end with exit code N
//   root                          print LUMENFRAME_DEVICE_ROOT
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <cstring>
#include <string>

#include "emulator/device/device_controls.h"
#include "emulator/device/time_scale.h"
#include "emulator/device/utf_text.h"
#include "platform/os/error.h"
#include "platform/os/file.h"
#include "platform/os/sync.h"

namespace {

DWORD Number(const char* text) { return static_cast<DWORD>(std::strtoul(text, nullptr, 0)); }

void WaitForEof() {
    char buf[64];
    while (fread(buf, 1, sizeof buf, stdin) > 0) {
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        const char* root = std::getenv("LUMENFRAME_DEVICE_ROOT");
        std::string text = root ? root : "(none)";
        HANDLE h = CreateFileW(u"\\probe-report.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD done = 0;
        if (h == INVALID_HANDLE_VALUE ||
            !WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &done, nullptr))
            return 101;
        CloseHandle(h);
        return 17;
    }
    std::string cmd = argv[1];
    if (cmd == "waitfile" && argc == 3) {
        std::u16string path = emu::ToUtf16(argv[2]);
        for (uint64_t i = 0, rounds = emu::ScaledMs(20000) / 10; i < rounds; ++i) {
            if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return 0;
            usleep(10000);
        }
        return 1;
    }
    if (cmd == "fds") {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            std::error_code ec;
            std::string target = std::filesystem::read_symlink(entry.path(), ec).string();
            // The listing's own descriptor is not inherited.
            if (std::stoi(entry.path().filename().string()) > 2 && target.rfind("/proc/", 0) != 0)
                ++count;
        }
        return count;
    }
    if ((cmd == "open" || cmd == "hold") && argc == 6) {
        std::u16string path = emu::ToUtf16(argv[2]);
        HANDLE h = CreateFileW(path.c_str(), Number(argv[3]), Number(argv[4]), nullptr,
                               Number(argv[5]), FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD err = h == INVALID_HANDLE_VALUE ? GetLastError() : 0;
        if (cmd == "open") return static_cast<int>(err);
        std::printf("%u\n", err);
        std::fflush(stdout);
        WaitForEof();
        return 0;
    }
    if (cmd == "move" && argc == 4) {
        std::u16string from = emu::ToUtf16(argv[2]), to = emu::ToUtf16(argv[3]);
        return MoveFileW(from.c_str(), to.c_str()) ? 0 : static_cast<int>(GetLastError());
    }
    if (cmd == "mutex" && argc == 3) {
        std::u16string name = emu::ToUtf16(argv[2]);
        SetLastError(ERROR_SUCCESS);
        HANDLE h = CreateMutexW(nullptr, TRUE, name.c_str());
        DWORD err = GetLastError();
        std::printf("%u\n", h ? err : 9999u);
        std::fflush(stdout);
        WaitForEof();
        return 0;
    }
    if (cmd == "lock" && argc == 3) return emu::SetShellLocked(Number(argv[2]) != 0) ? 0 : 1;
    if (cmd == "race" && argc == 4) {
        std::u16string path = emu::ToUtf16(argv[2]);
        int overlaps = 0;
        for (DWORD i = 0, n = Number(argv[3]); i < n; ++i) {
            HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                   OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (h == INVALID_HANDLE_VALUE) continue;
            // Inside: nobody else may be here now.
            HANDLE marker = CreateFileW(u"\\inside.marker", GENERIC_WRITE, 0, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (marker == INVALID_HANDLE_VALUE) {
                ++overlaps;
            } else {
                CloseHandle(marker);
                DeleteFileW(u"\\inside.marker");
            }
            CloseHandle(h);
        }
        return overlaps;
    }
    if (cmd == "exit" && argc == 3) return static_cast<int>(Number(argv[2]));
    if (cmd == "root") {
        const char* root = std::getenv("LUMENFRAME_DEVICE_ROOT");
        std::printf("%s\n", root ? root : "");
        return 0;
    }
    return 100;
}
