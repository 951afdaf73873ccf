#include "emulator/device/exit_record.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "emulator/device/device_root.h"

namespace emu {
namespace {

// Where this process writes its own code: set once at load, read at exit.
char g_record[4096];

void WriteRecord(int status, void*) {
    int fd = open(g_record, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    char text[16];
    const int n = std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(status));
    if (n > 0 && write(fd, text, static_cast<size_t>(n)) != n) {
        // Nothing to do at exit: the starter falls back to the host's status.
    }
    close(fd);
}

// Takes the record's name out of the environment, so that what this process starts gets
// a record of its own.
[[maybe_unused]] const bool g_registered = [] {
    const char* record = std::getenv(kExitRecordVariable);
    if (!record || !*record || std::snprintf(g_record, sizeof g_record, "%s", record) >=
                                   static_cast<int>(sizeof g_record))
        return false;
    unsetenv(kExitRecordVariable);
    return on_exit(WriteRecord, nullptr) == 0;
}();

}  // namespace

std::string NewExitRecord() {
    static std::atomic<unsigned> count{0};
    std::optional<std::string> state = EmulatorStateDir();
    if (!state) return {};
    const std::string dir = *state + "/exit";
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
    return dir + "/" + std::to_string(getpid()) + "-" + std::to_string(++count);
}

std::optional<DWORD> TakeExitRecord(const std::string& record, int hostStatus) {
    if (record.empty()) return std::nullopt;
    std::optional<DWORD> code;
    int fd = open(record.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0) {
        char text[16] = {};
        const ssize_t n = read(fd, text, sizeof text - 1);
        close(fd);
        char* end = nullptr;
        const unsigned long value = n > 0 ? std::strtoul(text, &end, 10) : 0;
        if (n > 0 && end && *end == 0 && (value & 0xFF) == static_cast<unsigned>(hostStatus))
            code = static_cast<DWORD>(value);
    }
    unlink(record.c_str());
    return code;
}

}  // namespace emu
