#include "emulator/device/device_root.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "emulator/device/utf_text.h"

namespace emu {
namespace {

constexpr const char* kRootVariable = "LUMENFRAME_DEVICE_ROOT";

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool EqualsIgnoringAsciiCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    return true;
}

// The entry of `folder` that matches `name` without regard to ASCII case: the exact
// spelling when it exists, else the first match in byte order, else `name` itself.
std::string MatchComponent(const std::string& folder, const std::string& name) {
    struct stat st;
    std::string exact = folder + "/" + name;
    if (lstat(exact.c_str(), &st) == 0) return name;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return name;
    std::vector<std::string> matches;
    while (dirent* entry = readdir(dir)) {
        std::string candidate = entry->d_name;
        if (EqualsIgnoringAsciiCase(candidate, name)) matches.push_back(candidate);
    }
    closedir(dir);
    if (matches.empty()) return name;
    return *std::min_element(matches.begin(), matches.end());
}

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
    std::optional<std::string> root = DeviceRoot();
    if (!root) return std::nullopt;
    if (devicePath.empty() || !IsSeparator(devicePath[0])) return std::nullopt;
    std::string host = *root == "/" ? "" : *root;
    size_t i = 0;
    while (i < devicePath.size()) {
        while (i < devicePath.size() && IsSeparator(devicePath[i])) ++i;
        size_t end = i;
        while (end < devicePath.size() && !IsSeparator(devicePath[end])) ++end;
        if (end == i) break;
        std::u16string_view unit = devicePath.substr(i, end - i);
        i = end;
        if (unit.find(u'\0') != std::u16string_view::npos) return std::nullopt;
        if (unit == u".") continue;
        if (unit == u"..") return std::nullopt;
        std::optional<std::string> name = ToUtf8(unit);
        if (!name) return std::nullopt;
        std::string folder = host.empty() ? std::string("/") : host;
        host += "/" + MatchComponent(folder, *name);
    }
    return host.empty() ? std::string("/") : host;
}

int OpenDeviceFileForRead(std::u16string_view devicePath) {
    std::optional<std::string> host = HostPathOf(devicePath);
    if (!host) {
        errno = EINVAL;
        return -1;
    }
    // O_NONBLOCK: a FIFO or a device node must not stall the opener before it is refused.
    int fd = open(host->c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        errno = EACCES;
        return -1;
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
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
