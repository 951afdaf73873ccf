// Processes of the device.
#pragma once

#include "platform/types.h"

#ifdef _WIN32
// The SDK's declarations, with char16_t forms of the texts the system passes. CE takes no
// start-up record (the system passes null), which Windows requires: an empty one stands in.
template <platform_port::Utf16Unit C>
inline BOOL CreateProcessW(const C* applicationName, char16_t* commandLine,
                           LPSECURITY_ATTRIBUTES processAttributes,
                           LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles,
                           DWORD creationFlags, LPVOID environment,
                           const char16_t* currentDirectory, LPSTARTUPINFOW startupInfo,
                           LPPROCESS_INFORMATION processInformation) {
    STARTUPINFOW empty = {};
    empty.cb = sizeof empty;
    return ::CreateProcessW(PlatformText(applicationName), PlatformText(commandLine),
                            processAttributes, threadAttributes, inheritHandles, creationFlags,
                            environment, PlatformText(currentDirectory),
                            startupInfo ? startupInfo : &empty, processInformation);
}
template <platform_port::Utf16Unit C>
inline HMODULE GetModuleHandleW(const C* moduleName) {
    return ::GetModuleHandleW(PlatformText(moduleName));
}
#else

struct PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
};

// Starts the program at the device path applicationName as a new process. commandLine
// may be null (no command line). Non-zero on success; the caller closes both handles.
// A missing or non-executable file fails.
BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, void* processAttributes,
                    void* threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                    void* environment, LPCWSTR currentDirectory, void* startupInfo,
                    PROCESS_INFORMATION* processInformation);

constexpr DWORD STILL_ACTIVE = 259;
// The exit code, or STILL_ACTIVE while the process runs. Non-zero on success.
BOOL GetExitCodeProcess(HANDLE process, DWORD* exitCode);
DWORD GetCurrentProcessId();

// The running program's module handle (moduleName null) and its command line.
HMODULE GetModuleHandleW(LPCWSTR moduleName);
LPWSTR GetCommandLineW();

#endif  // _WIN32
