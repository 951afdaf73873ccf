// A started process of the device, behind its process and thread handles.
#pragma once

#include <sys/types.h>

#include <memory>
#include <mutex>
#include <string>

#include "emulator/device/waitable_object.h"

namespace emu {

// What the process and thread handles of one started process share.
class ChildProcess {
public:
    // `exitRecord`: where the process writes its whole exit code (exit_record.h), or empty.
    ChildProcess(pid_t pid, std::string exitRecord);
    ~ChildProcess();  // reaps the child in the background when it still runs
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t Pid() const { return m_pid; }
    DWORD Wait(DWORD milliseconds);
    // False while it runs; else the exit code (128 + the signal when one ended it).
    bool ExitCode(DWORD* code);

private:
    bool Reap(bool block);

    pid_t m_pid;
    std::string m_exitRecord;
    int m_pidfd;  // -1 where the kernel has none: waits then poll
    std::mutex m_lock;
    bool m_exited = false;
    DWORD m_code = 0;
};

class ProcessObject : public WaitableObject {
public:
    explicit ProcessObject(std::shared_ptr<ChildProcess> child) : m_child(std::move(child)) {}
    DWORD Wait(DWORD milliseconds) override { return m_child->Wait(milliseconds); }
    ChildProcess& Child() { return *m_child; }

private:
    std::shared_ptr<ChildProcess> m_child;
};

// The platform's thread handle: a program of the device has one thread that matters,
// so it ends with its process.
class ThreadObject : public WaitableObject {
public:
    explicit ThreadObject(std::shared_ptr<ChildProcess> child) : m_child(std::move(child)) {}
    DWORD Wait(DWORD milliseconds) override { return m_child->Wait(milliseconds); }

private:
    std::shared_ptr<ChildProcess> m_child;
};

}  // namespace emu
