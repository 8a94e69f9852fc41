#pragma once
// Calls handed to the main thread from any thread (an SDK's callbacks), run there in posting
// order when the owner's frame hook runs them. A call posted while they run waits for the next
// run, so a handler that posts again cannot keep a frame from ending.

#include <functional>
#include <mutex>
#include <vector>

namespace Engine {

class MainThreadQueue {
public:
    // Safe from any thread.
    void Post(std::function<void()> call);
    // On the main thread: runs every call posted before this one started.
    void Run();

private:
    std::mutex m_mutex;
    std::vector<std::function<void()>> m_posted;
};

} // namespace Engine
