#pragma once
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace sb {

// What a suspended routine waits for. The engine resumes NextFrame, Seconds and
// Until routines after the frame's updates, and EndOfFrame routines after rendering.
enum class RoutineWait : uint8_t { None, NextFrame, EndOfFrame, Seconds, Until };

// A resumable routine on C++20 coroutines. Write it as a function returning Routine that uses
// co_await on the awaitables below; start it with Component::StartRoutine.
//
// Contract of a routine's body, between two waits: it runs as part of its owner's frame and may
// do what a component hook may (Component.h): create, destroy, activate or deactivate anything,
// subscribe, start tweens and other routines (a routine started from a routine runs to its first
// wait at once, and is resumed from the next pass). It may stop itself or its owner's routines,
// or switch its owner off: it then runs on to its next co_await and is never resumed. A routine
// captured by reference must not outlive what it refers to: it is stopped with its owner
// (disabled, deactivated or destroyed), never with anything else. Exceptions are not caught.
class Routine {
public:
    struct promise_type {
        RoutineWait wait = RoutineWait::None;
        uint64_t notBeforeFrame = 0; // the wait is never over before this frame
        double until = 0;            // game or real time at which a timed wait is over
        std::function<bool()> predicate;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        // The loop does not catch failures of the code it runs; they reach the frame's caller.
        void unhandled_exception() { throw; }

        // Routine frames come and go with delays and effects; a small pool keeps that off the heap.
        static void* operator new(std::size_t size);
        static void operator delete(void* p, std::size_t size) noexcept;
        // Makes `count` frames of every small size class wait in the pool (those already waiting
        // count), so that many routines can start at once without touching the heap.
        static void ReserveFrames(size_t count);
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy();
    }

    Handle Release() { return std::exchange(handle_, {}); }

private:
    Handle handle_;
};

struct RoutineHandle {
    uint32_t id = 0;
    explicit operator bool() const { return id != 0; }
    friend bool operator==(RoutineHandle, RoutineHandle) = default;
};

namespace routine_detail {
uint64_t CurrentFrame();
double CurrentGameTime();
} // namespace routine_detail

// Resume in the next frame, after its updates.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const {
        auto& p = h.promise();
        p.wait = RoutineWait::NextFrame;
        p.notBeforeFrame = routine_detail::CurrentFrame() + 1;
    }
    void await_resume() const noexcept {}
};

// Resume after this frame has been rendered (or the next frame's, when already past that point).
struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// Resume once this many seconds of game (scaled) time have passed; never in the current frame.
struct WaitSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const {
        auto& p = h.promise();
        p.wait = RoutineWait::Seconds;
        p.notBeforeFrame = routine_detail::CurrentFrame() + 1;
        p.until = routine_detail::CurrentGameTime() + seconds;
    }
    void await_resume() const noexcept {}
};

// Resume in the first later frame in which the predicate holds (checked after the updates).
struct WaitUntil {
    std::function<bool()> predicate;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) {
        auto& p = h.promise();
        p.wait = RoutineWait::Until;
        p.notBeforeFrame = routine_detail::CurrentFrame() + 1;
        p.predicate = std::move(predicate);
    }
    void await_resume() const noexcept {}
};

} // namespace sb
