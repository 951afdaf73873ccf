// Waits that block a thread the way the platform prescribes (a wait for a started process
// to end, Sleep). The toolkit hears of each so that the phone's automation can count an
// app blocked there as idle while no input is queued for it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace emu {

struct BlockingWait {
    pid_t pid = 0;      // the process waited for; 0 for a plain sleep
    uint32_t ms = 0;    // the limit, 0xFFFFFFFF for none
    std::string what;   // for people: "waiting for process 123 to end"
};

// begin is true before the wait, false after it. Called on the waiting thread; the hook
// must not wait itself. Null: none (the default).
using BlockingWaitHook = void (*)(bool begin, const BlockingWait& wait);
void SetBlockingWaitHook(BlockingWaitHook hook);

// Tells the hook of a wait for as long as it lives.
class BlockingWaitScope {
public:
    explicit BlockingWaitScope(BlockingWait wait);
    ~BlockingWaitScope();
    BlockingWaitScope(const BlockingWaitScope&) = delete;
    BlockingWaitScope& operator=(const BlockingWaitScope&) = delete;

private:
    BlockingWait m_wait;
    BlockingWaitHook m_hook;
};

}  // namespace emu
