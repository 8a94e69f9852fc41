#pragma once
// Timed routines as C++20 coroutines. A routine is started by a behaviour, runs its first step
// inside the start call, and then resumes at the points the frame order gives its waits:
//   co_await NextFrame()         - after the every-frame hooks of a later frame
//   co_await WaitForSeconds(s)   - same place, once `s` seconds of scaled time have passed
//   co_await wait (a WaitUntil)  - same place, in the first frame in which its condition holds
//   co_await EndOfFrame()        - after rendering of the current frame
// Routines end with their behaviour's object (destroyed or deactivated), or when stopped.

#include <coroutine>
#include <cstdint>
#include <functional>
#include <utility>

namespace Engine {

enum class WaitKind { None, NextFrame, Seconds, Until, EndOfFrame };

struct RoutineWait {
    WaitKind kind = WaitKind::None;
    double until = 0.0;              // scaled time, for Seconds
    std::function<bool()> predicate; // for Until
    std::int64_t frame = 0;          // frame in which the routine suspended
};

class Routine {
public:
    struct promise_type {
        RoutineWait wait;
        bool failed = false;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle handle) : m_handle(handle) {}
    Routine(Routine&& other) noexcept : m_handle(std::exchange(other.m_handle, {})) {}
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    // Hands the coroutine over to the scheduler.
    Handle Release() { return std::exchange(m_handle, {}); }

private:
    Handle m_handle;
};

// Awaitables. Each records its wait in the promise of the routine that awaits it.
struct WaitForSeconds {
    explicit WaitForSeconds(float seconds) : seconds(seconds) {}
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle handle) const;
    void await_resume() const noexcept {}
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle handle) const;
    void await_resume() const noexcept {}
};

struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle handle) const;
    void await_resume() const noexcept {}
};

// Waits for a condition. Name it before awaiting:
//     Engine::WaitUntil loaded([request] { return request->IsDone(); });
//     co_await loaded;
// g++ 12 destroys the temporaries of a co_await expression twice, which frees what a lambda
// captured twice; awaiting an unnamed WaitUntil therefore does not compile.
class WaitUntil {
public:
    explicit WaitUntil(std::function<bool()> predicate) : m_predicate(std::move(predicate)) {}

    struct Awaiter {
        WaitUntil& wait;
        bool await_ready() const { return wait.m_predicate(); }
        void await_suspend(Routine::Handle handle) const;
        void await_resume() const noexcept {}
    };
    Awaiter operator co_await() & { return {*this}; }
    void operator co_await() && = delete;

private:
    std::function<bool()> m_predicate;
};

// Names a started routine so it can be stopped. Empty handles stop nothing.
struct RoutineHandle {
    std::uint64_t id = 0;
    bool operator==(const RoutineHandle&) const = default;
    explicit operator bool() const { return id != 0; }
};

} // namespace Engine
