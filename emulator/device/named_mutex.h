// A mutex of the device, shared by name between its processes through a lock file
// <root>/.emulator/mutex/<hash of the name>. Every handle holds a shared lock on the
// file's existence byte for as long as it is open, so the name exists exactly while
// some live process holds a handle; the kernel drops the lock when that process ends,
// however it ends. Ownership is an exclusive lock on another byte of the same file, held
// per handle: a thread that owns the mutex through one handle waits like any other
// through a second handle (only the device's existence test is ever used by its apps).
#pragma once

#include <memory>
#include <string>
#include <thread>

#include "emulator/device/waitable_object.h"

namespace emu {

class NamedMutex : public WaitableObject {
public:
    // Null with the last error set on failure. *existed tells whether the name was
    // already held by another handle (of this process or another one). A null name
    // gives a mutex of this process alone.
    static std::unique_ptr<NamedMutex> Create(const char16_t* name, bool initialOwner,
                                              bool* existed);
    ~NamedMutex() override;

    DWORD Wait(DWORD milliseconds) override;
    // False with ERROR_NOT_OWNER when the calling thread does not own it.
    bool Release();

private:
    explicit NamedMutex(int fd) : m_fd(fd) {}
    bool TryTake();

    int m_fd;  // -1 for an unnamed mutex
    std::thread::id m_owner;
    int m_depth = 0;
};

}  // namespace emu
