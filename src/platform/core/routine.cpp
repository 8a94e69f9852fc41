/*
 * Each await writes its wait into the routine's promise and leaves the coroutine suspended, so
 * that the scheduler can read from that record when to resume it.
 */
#include "platform/core/routine.h"

#include "platform/core/log.h"
#include "platform/core/time.h"

namespace Engine {

void Routine::promise_type::unhandled_exception() {
    failed = true;
    Log::Error("A routine stopped on an unhandled exception");
}

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        if (m_handle) {
            m_handle.destroy();
        }
        // Emptying the source leaves one owner, so the frame is destroyed once.
        m_handle = std::exchange(other.m_handle, {});
    }
    return *this;
}

Routine::~Routine() {
    if (m_handle) {
        m_handle.destroy();
    }
}

namespace {
void Suspend(Routine::Handle handle, WaitKind kind) {
    RoutineWait& wait = handle.promise().wait;
    // Clears the previous wait, predicate included, so callers set until or predicate after this
    // call.
    wait = RoutineWait{};
    wait.kind = kind;
    wait.frame = Time::frameCount();
}
} // namespace

void WaitForSeconds::await_suspend(Routine::Handle handle) const {
    Suspend(handle, WaitKind::Seconds);
    // At time 3.0 a wait of 2 seconds is due at 5.0.
    handle.promise().wait.until = Time::time() + static_cast<double>(seconds);
}

void NextFrame::await_suspend(Routine::Handle handle) const {
    Suspend(handle, WaitKind::NextFrame);
}

void EndOfFrame::await_suspend(Routine::Handle handle) const {
    Suspend(handle, WaitKind::EndOfFrame);
}

void WaitUntil::Awaiter::await_suspend(Routine::Handle handle) const {
    Suspend(handle, WaitKind::Until);
    handle.promise().wait.predicate = wait.m_predicate;
}

} // namespace Engine
