#include "emulator/device/device_root.h"

#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "emulator/device/device_path.h"

namespace emu {
namespace {

constexpr const char* kRootVariable = "LUMENFRAME_DEVICE_ROOT";

}  // namespace

std::optional<std::string> DeviceRoot() {
    const char* env = std::getenv(kRootVariable);
    if (!env || !*env) return std::nullopt;
    std::string root = env;
    if (root[0] != '/') {
        std::error_code ec;
        root = std::filesystem::absolute(root, ec).string();
        if (ec) return std::nullopt;
    }
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    return root;
}

void SetDeviceRoot(const std::string& hostFolder) {
    setenv(kRootVariable, hostFolder.c_str(), 1);
}

std::optional<std::string> HostPathOf(std::u16string_view devicePath) {
    int err = 0;
    std::optional<DevicePath> p = DevicePath::Resolve(devicePath, DevicePath::Lock::kNone, &err);
    if (!p) return std::nullopt;
    struct stat st;
    if (p->Stat(&st) == 0 && S_ISLNK(st.st_mode)) return std::nullopt;
    return p->HostPath();
}

namespace {

// A link on the way is refused like a file that is not regular.
int RefusalOf(int err) { return err == ELOOP ? EACCES : err; }

}  // namespace

int OpenDeviceFileForRead(std::u16string_view devicePath, std::string* hostPath) {
    int err = 0;
    std::optional<DevicePath> p = DevicePath::Resolve(devicePath, DevicePath::Lock::kNone, &err);
    if (!p) {
        errno = RefusalOf(err);
        return -1;
    }
    int fd = p->OpenRegular(O_RDONLY);
    if (fd >= 0 && hostPath) *hostPath = p->HostPath();
    return fd;
}

std::optional<std::string> EmulatorStateDir() {
    std::optional<std::string> root = DeviceRoot();
    if (!root) return std::nullopt;
    std::string dir = *root + "/.emulator";
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
    return dir;
}

}  // namespace emu
