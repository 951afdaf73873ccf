// A library that stands for one of the host's, outside any device root: loading it leaves
// a mark (a file named by LUMENFRAME_TEST_HOST_MARKER), so a test sees that it was loaded.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace {

__attribute__((constructor)) void LeaveMark() {
    if (const char* path = std::getenv("LUMENFRAME_TEST_HOST_MARKER")) {
        int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd >= 0) close(fd);
    }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int LfTestHost() { return 1; }
