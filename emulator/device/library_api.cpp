// Dynamic libraries of the device: shared objects loaded by device path.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <string>

#include "emulator/device/device_library.h"
#include "emulator/device/device_root.h"
#include "emulator/device/utf_text.h"
#include "platform/os/error.h"
#include "platform/os/library.h"

namespace emu {
namespace {

struct Loaded {
    int fd = -1;   // the file it was loaded from, named /proc/self/fd/fd
    int loads = 0;
};

std::mutex& LibraryLock() {
    static auto* lock = new std::mutex;
    return *lock;
}

// Modules by the loader's handle. Never destroyed: libraries outlive every static.
std::map<void*, Loaded>& Libraries() {
    static auto* modules = new std::map<void*, Loaded>;
    return *modules;
}

std::string FdPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

}  // namespace

void* LoadDeviceLibrary(std::u16string_view devicePath, int* openErr) {
    *openErr = 0;
    // Only a regular file beneath the root, reached through no link: the loader itself
    // would follow links and block on a FIFO.
    const int fd = OpenDeviceFileForRead(devicePath);
    if (fd < 0) {
        *openErr = errno;
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(LibraryLock());
    // The loader hands back the module already loaded from the same file, with its
    // global state; RTLD_LOCAL keeps each library's symbols its own.
    void* module = dlopen(FdPath(fd).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        close(fd);
        return nullptr;
    }
    Loaded& entry = Libraries()[module];
    if (entry.fd < 0) {
        entry.fd = fd;
    } else {
        close(fd);  // loaded before, under its first descriptor's name
    }
    ++entry.loads;
    return module;
}

bool FreeDeviceLibrary(void* handle) {
    std::lock_guard<std::mutex> lock(LibraryLock());
    auto it = Libraries().find(handle);
    if (it == Libraries().end() || it->second.loads == 0 || dlclose(handle) != 0) return false;
    if (--it->second.loads > 0) return true;
    // Gone from the process, its name may be given again; a module that stays (one the
    // loader keeps for good) keeps its descriptor, and so its name.
    if (void* still = dlopen(FdPath(it->second.fd).c_str(), RTLD_LAZY | RTLD_NOLOAD)) {
        dlclose(still);
        return true;
    }
    close(it->second.fd);
    Libraries().erase(it);
    return true;
}

}  // namespace emu

HMODULE LoadLibraryW(LPCWSTR fileName) {
    if (!fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    int openErr = 0;
    void* module = emu::LoadDeviceLibrary(emu::TextOf(fileName), &openErr);
    if (!module) {
        SetLastError(openErr ? ERROR_MOD_NOT_FOUND : ERROR_BAD_EXE_FORMAT);
        return nullptr;
    }
    return static_cast<HMODULE>(module);
}

FARPROC GetProcAddressW(HMODULE module, LPCWSTR procName) {
    if (!module || !procName) {
        SetLastError(module ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // An ordinal in place of a name (the phone's loader takes them) is not kept here:
    // refused rather than read as text.
    if (reinterpret_cast<uintptr_t>(procName) < 0x10000) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    std::optional<std::string> name = emu::ToUtf8(procName);
    if (!name) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    dlerror();
    void* symbol = dlsym(module, name->c_str());
    if (!symbol) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(symbol);
}

BOOL FreeLibrary(HMODULE module) {
    if (!module || !emu::FreeDeviceLibrary(module)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
