#include "emulator/device/blocking_wait.h"

#include <atomic>

namespace emu {
namespace {
std::atomic<BlockingWaitHook> g_hook{nullptr};
}  // namespace

void SetBlockingWaitHook(BlockingWaitHook hook) { g_hook.store(hook); }

BlockingWaitScope::BlockingWaitScope(BlockingWait wait)
    : m_wait(std::move(wait)), m_hook(g_hook.load()) {
    if (m_hook) m_hook(true, m_wait);
}

BlockingWaitScope::~BlockingWaitScope() {
    if (m_hook) m_hook(false, m_wait);
}

}  // namespace emu
