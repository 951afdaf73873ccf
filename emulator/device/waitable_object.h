// A kernel object that WaitForSingleObject can wait on (processes, mutexes).
#pragma once

#include "emulator/device/handle_table.h"
#include "platform/types.h"

namespace emu {

class WaitableObject : public KernelObject {
public:
    // WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED (last error set); INFINITE has no limit.
    // Waits run on the host's real time: what is waited for is a real process or lock.
    virtual DWORD Wait(DWORD milliseconds) = 0;
};

}  // namespace emu
