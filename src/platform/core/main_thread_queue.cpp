/*
 * Gathers calls under a lock and runs them outside it.
 */
#include "platform/core/main_thread_queue.h"

namespace Engine {

void MainThreadQueue::Post(std::function<void()> call) {
    std::lock_guard lock(m_mutex);
    m_posted.push_back(std::move(call));
}

void MainThreadQueue::Run() {
    std::vector<std::function<void()>> due;
    {
        // Held only for the swap, so a running call can post without deadlock.
        std::lock_guard lock(m_mutex);
        due.swap(m_posted);
    }
    for (auto& call : due) {
        call();
    }
}

} // namespace Engine
