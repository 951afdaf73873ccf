// Processes of the device: started from a device path as host processes.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "emulator/device/device_root.h"
#include "emulator/device/exec_wrapper.h"
#include "emulator/device/exit_record.h"
#include "emulator/device/process_object.h"
#include "emulator/device/sys_error.h"
#include "emulator/device/utf_text.h"
#include "platform/os/error.h"
#include "platform/os/process.h"

extern char** environ;

namespace {

constexpr const char* kRootVariable = "LUMENFRAME_DEVICE_ROOT=";

// The environment passed on: this process's own, with the device root set to the one
// in force here (the emulator's LUMENFRAME_* settings travel with it).
std::vector<std::string> ChildEnvironment(const std::string& root) {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e)
        if (std::strncmp(*e, kRootVariable, std::strlen(kRootVariable)) != 0) env.emplace_back(*e);
    env.push_back(kRootVariable + root);
    return env;
}

std::vector<std::string> SplitCommandLine(LPCWSTR commandLine) {
    std::vector<std::string> words;
    std::string text = emu::ToUtf8(emu::TextOf(commandLine)).value_or("");
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        size_t end = i;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t') ++end;
        if (end > i) words.push_back(text.substr(i, end - i));
        i = end;
    }
    return words;
}

// Checks the file before starting it, so that a missing or non-executable program
// gives the platform's error rather than a child that fails.
DWORD ProgramError(const std::string& host) {
    struct stat st;
    if (stat(host.c_str(), &st) != 0) return emu::PathErrorFromErrno(errno, host);
    if (!S_ISREG(st.st_mode)) return ERROR_ACCESS_DENIED;
    // The phone runs only programs of its own format, whatever the file's mode (its file
    // system has no execute bit). Checked here, not left to the spawn: under an exec
    // wrapper the spawn would succeed and the wrapper fail in the child.
    if (!emu::IsElfFile(host)) return ERROR_BAD_EXE_FORMAT;
    if (access(host.c_str(), X_OK) != 0) return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
}

}  // namespace

BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, void* processAttributes,
                    void* threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                    void* environment, LPCWSTR currentDirectory, void* startupInfo,
                    PROCESS_INFORMATION* processInformation) {
    // The phone takes no security attributes, inherited handles, environment, current
    // folder or start-up record; none of the creation flags is emulated either.
    const bool unsupported = processAttributes || threadAttributes || inheritHandles ||
                             creationFlags || environment || currentDirectory || startupInfo;
    if (!applicationName || !processInformation || unsupported) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::optional<std::string> root = emu::DeviceRoot();
    int err = 0;
    std::optional<std::string> host =
        root ? emu::HostPathOfRegularFile(emu::TextOf(applicationName), &err) : std::nullopt;
    if (!root || !host) {
        SetLastError(!root           ? ERROR_PATH_NOT_FOUND
                     : err == EINVAL ? ERROR_BAD_PATHNAME
                     : err == ENOTDIR ? ERROR_PATH_NOT_FOUND
                                     : emu::ErrorFromErrno(err));
        return FALSE;
    }
    if (DWORD err = ProgramError(*host)) {
        SetLastError(err);
        return FALSE;
    }

    std::vector<std::string> args = {*host};
    for (std::string& w : SplitCommandLine(commandLine)) args.push_back(std::move(w));
    args = emu::WrappedCommand(std::move(args));
    std::vector<std::string> env = ChildEnvironment(*root);
    const std::string exitRecord = emu::NewExitRecord();
    if (!exitRecord.empty()) env.push_back(std::string(emu::kExitRecordVariable) + "=" + exitRecord);
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    // The child starts with no signal blocked and default handlers, whatever the
    // emulator's own threads arranged.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, argv[0], nullptr, &attr, argv.data(), envp.data());
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        emu::SetLastErrorFromErrno(rc);
        return FALSE;
    }
    auto child = std::make_shared<emu::ChildProcess>(pid, exitRecord);
    processInformation->hProcess = emu::InsertHandle(std::make_unique<emu::ProcessObject>(child));
    processInformation->hThread = emu::InsertHandle(std::make_unique<emu::ThreadObject>(child));
    processInformation->dwProcessId = static_cast<DWORD>(pid);
    processInformation->dwThreadId = static_cast<DWORD>(pid);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL GetExitCodeProcess(HANDLE process, DWORD* exitCode) {
    auto* object = emu::LookupHandleAs<emu::ProcessObject>(process);
    if (!object || !exitCode) {
        SetLastError(object ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!object->Child().ExitCode(exitCode)) *exitCode = STILL_ACTIVE;
    return TRUE;
}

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
