// A mutex of the device, shared by name between its processes through a lock file
// <root>/.emulator/mutex/<hash of the name>. Every process that holds a handle to the
// name holds a shared lock on the file's existence byte, so the name exists exactly while
// some live process holds a handle; the kernel drops the lock when that process ends,
// however it ends. Ownership is an exclusive lock on another byte of the same file, taken
// by the owning thread. All the handles a process has to one name share one open of the
// file and one owner: a thread that owns the mutex through one handle owns it through
// every other, as on Windows.
#pragma once

#include <memory>
#include <mutex>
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

    // The mutex as this process sees it, whichever of its handles is used.
    struct State {
        explicit State(int lockFd) : fd(lockFd) {}
        ~State();
        std::mutex lock;
        const int fd;  // -1 for an unnamed mutex
        std::thread::id owner;
        int depth = 0;
    };

private:
    explicit NamedMutex(std::shared_ptr<State> state) : m_state(std::move(state)) {}
    // Takes ownership for the calling thread (once more when it owns it); false when
    // another thread or process owns it.
    static bool Take(State& state);

    std::shared_ptr<State> m_state;
};

}  // namespace emu
