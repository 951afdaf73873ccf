// The running process: its ID, module handle and command line.
#include <unistd.h>

#include "platform/os/process.h"

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

HMODULE GetModuleHandleW(LPCWSTR moduleName) {
    // Only the program's own module is asked for; any non-null value stands for it.
    static char self;
    if (moduleName) return nullptr;
    return reinterpret_cast<HMODULE>(&self);
}

LPWSTR GetCommandLineW() {
    // Programs of the device start without a command line.
    static char16_t empty[1] = {0};
    return empty;
}
