// Dynamic libraries of the device: shared objects loaded by device path.
#include <dlfcn.h>

#include "emulator/device/device_root.h"
#include "emulator/device/utf_text.h"
#include "platform/os/error.h"
#include "platform/os/library.h"

HMODULE LoadLibraryW(LPCWSTR fileName) {
    if (!fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Only a regular file beneath the root, reached through no link: the loader itself
    // would follow links and block on a FIFO.
    int err = 0;
    std::optional<std::string> host = emu::HostPathOfRegularFile(emu::TextOf(fileName), &err);
    if (!host) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // The loader itself hands back the module already loaded from the same file, with
    // its global state; RTLD_LOCAL keeps each library's symbols its own.
    void* module = dlopen(host->c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        SetLastError(ERROR_BAD_EXE_FORMAT);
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
    if (!module || dlclose(module) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
