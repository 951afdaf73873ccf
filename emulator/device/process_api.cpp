// Processes of the device: started from a device path as host processes.
//
// The program is opened once, beneath the root and through no link, then checked and
// started through that descriptor (execveat), so that what runs is what was checked even
// when its name changes meanwhile. Under an exec wrapper the wrapper is handed the
// descriptor as /proc/self/fd/N, left open across the exec for it.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

// Whether this process may run the file, as the exec would judge by its mode bits.
bool MayExecute(const struct stat& st) {
    const uid_t uid = geteuid();
    if (uid == 0) return (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
    if (st.st_uid == uid) return (st.st_mode & S_IXUSR) != 0;
    bool inGroup = st.st_gid == getegid();
    if (!inGroup) {
        int n = getgroups(0, nullptr);
        std::vector<gid_t> groups(n > 0 ? size_t(n) : 0);
        if (n > 0 && getgroups(n, groups.data()) == n)
            for (gid_t g : groups) inGroup |= g == st.st_gid;
    }
    return (st.st_mode & (inGroup ? S_IXGRP : S_IXOTH)) != 0;
}

// Checks the open program before starting it, so that a non-executable program gives the
// platform's error rather than a child that fails.
DWORD ProgramError(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0) return emu::ErrorFromErrno(errno);
    if (!S_ISREG(st.st_mode)) return ERROR_ACCESS_DENIED;
    // The phone runs only programs of its own format, whatever the file's mode (its file
    // system has no execute bit). Checked here, not left to the start: under an exec
    // wrapper the start would succeed and the wrapper fail in the child.
    if (!emu::IsElfFile(fd)) return ERROR_BAD_EXE_FORMAT;
    if (!MayExecute(st)) return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
}

// The file execvp would run for a command word: a word with a slash as it is, else the
// first executable file of that name in PATH. Empty when there is none.
std::string FindInPath(const std::string& word) {
    if (word.find('/') != std::string::npos) return word;
    const char* path = std::getenv("PATH");
    std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    for (size_t start = 0; start <= dirs.size();) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + word;
        struct stat st;
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

// Everything the child needs, made before the fork: after it, the child of a threaded
// process may only make calls that are safe in a signal handler.
struct Launch {
    int program = -1;          // the checked program, close-on-exec
    std::string wrapper;       // the wrapper's file, or empty to run the program itself
    std::vector<char*> argv, envp;
    int report = -1;           // a close-on-exec pipe: the errno of a failed exec
};

[[noreturn]] void RunChild(const Launch& l) {
    // No signal blocked and default handlers, whatever the emulator's own threads arranged.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    for (int s = 1; s < NSIG; ++s) sigaction(s, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (l.wrapper.empty()) {
        execveat(l.program, "", l.argv.data(), l.envp.data(), AT_EMPTY_PATH);
    } else if (fcntl(l.program, F_SETFD, 0) == 0) {
        execve(l.wrapper.c_str(), l.argv.data(), l.envp.data());
    }
    int err = errno;
    ssize_t n = write(l.report, &err, sizeof err);
    (void)n;
    _exit(127);
}

// Starts the launch; the child's pid, or -1 with errno set (the exec's own error when the
// child could not start the program).
pid_t Start(Launch& l) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
    l.report = pipeFds[1];
    // Signals stay blocked until the child has its default handlers: none of this
    // process's handlers may run in it.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    pid_t pid = fork();
    if (pid == 0) RunChild(l);
    int forkErr = errno;
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    close(pipeFds[1]);
    if (pid < 0) {
        close(pipeFds[0]);
        errno = forkErr;
        return -1;
    }
    int childErr = 0;
    ssize_t n;
    do {
        n = read(pipeFds[0], &childErr, sizeof childErr);
    } while (n < 0 && errno == EINTR);
    close(pipeFds[0]);
    if (n == sizeof childErr) {
        int st;
        while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {}
        errno = childErr;
        return -1;
    }
    return pid;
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
    std::string host;
    const int fd = root ? emu::OpenDeviceFileForRead(emu::TextOf(applicationName), &host) : -1;
    if (fd < 0) {
        const int err = errno;
        SetLastError(!root           ? ERROR_PATH_NOT_FOUND
                     : err == EINVAL ? ERROR_BAD_PATHNAME
                     : err == ENOTDIR ? ERROR_PATH_NOT_FOUND
                                     : emu::ErrorFromErrno(err));
        return FALSE;
    }
    Launch launch;
    launch.program = fd;
    if (DWORD err = ProgramError(fd)) {
        close(fd);
        SetLastError(err);
        return FALSE;
    }

    // argv[0] is the program's host name, as when it is started by name.
    std::vector<std::string> args = {host};
    for (std::string& w : SplitCommandLine(commandLine)) args.push_back(std::move(w));
    if (std::vector<std::string> wrapper = emu::ExecWrapper(); !wrapper.empty()) {
        launch.wrapper = FindInPath(wrapper[0]);
        if (launch.wrapper.empty()) {
            close(fd);
            SetLastError(ERROR_FILE_NOT_FOUND);
            return FALSE;
        }
        args[0] = "/proc/self/fd/" + std::to_string(fd);
        args.insert(args.begin(), wrapper.begin(), wrapper.end());
    }
    std::vector<std::string> env = ChildEnvironment(*root);
    const std::string exitRecord = emu::NewExitRecord();
    if (!exitRecord.empty()) env.push_back(std::string(emu::kExitRecordVariable) + "=" + exitRecord);
    for (std::string& a : args) launch.argv.push_back(a.data());
    launch.argv.push_back(nullptr);
    for (std::string& e : env) launch.envp.push_back(e.data());
    launch.envp.push_back(nullptr);

    pid_t pid = Start(launch);
    const int startErr = errno;
    close(fd);
    if (pid < 0) {
        emu::SetLastErrorFromErrno(startErr);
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
