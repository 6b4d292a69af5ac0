#pragma once
// Resumable routines on C++20 coroutines.
//
//   Routine Blink() {                        // a member of a Behaviour
//       co_await WaitForSeconds(2);          // game time, follows Time::timeScale
//       co_await WaitUntil([this] { return ready; });
//       co_await NextFrame();
//       co_await LoadPicture(url);           // another Routine: runs to its end first
//   }
//   Coroutine c = StartCoroutine(Blink());
//
// Implemented: WaitForSeconds, WaitForSecondsRealtime, WaitUntil, WaitWhile, NextFrame,
// EndOfFrame, awaiting a Routine (nested) or a started Coroutine, exceptions (logged; a
// nested routine's exception reaches the routine that awaited it).
// Missing: return values from routines (write into a member instead).
//
// A started routine belongs to the behaviour that started it. It ends, its frame freed and
// never resumed again, when that behaviour is disabled or destroyed or its object leaves
// the active hierarchy, or on StopCoroutine. Routines started on one behaviour may be
// member functions of another object: the starter decides the lifetime, so such an object
// must outlive the routine (long-lived managers do).
//
// Coroutine parameters are copied into the frame only when taken by value: take them by
// value (a reference parameter would dangle after the first suspension).
//
// Waits read the engine's clocks, which advance once per frame (Engine::Tick); a wait is
// never satisfied in the frame it starts, so every wait takes at least one frame.

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

class Routine;

namespace routine_detail {
enum class WaitKind : std::uint8_t { None, NextFrame, GameSeconds, RealSeconds, Until, EndOfFrame, Coroutine };
struct Wait {
    WaitKind kind = WaitKind::None;
    double until = 0;        // GameSeconds / RealSeconds
    std::int64_t frame = 0;  // frame the wait began (EndOfFrame: frame it may resume in)
    std::function<bool()> predicate;
    bool expect = true;  // WaitUntil: true, WaitWhile: false
    std::uint64_t coroutineId = 0;
};
struct RootState {
    Wait wait;
    std::coroutine_handle<> leaf;  // innermost running routine, resumed by the scheduler
};
bool IsCoroutineRunning(std::uint64_t id);
}  // namespace routine_detail

struct WaitForSeconds {
    explicit WaitForSeconds(float s) : seconds(s) {}
    float seconds;
};
struct WaitForSecondsRealtime {
    explicit WaitForSecondsRealtime(float s) : seconds(s) {}
    float seconds;
};
// g++ 12 destroys a temporary closure written inside a co_await expression twice when it
// is converted to the std::function these waits hold: a lambda that captures a shared_ptr
// or a string by value then frees memory still in use. Closures passed as temporaries must
// therefore capture only what needs no destructor (this, pointers, references, numbers);
// name a closure first when it must own something:
//     auto ready = [call] { return call->done; };
//     co_await WaitUntil(ready);
namespace routine_detail {
template <typename F>
inline constexpr bool kSafeWaitPredicate =
    std::is_lvalue_reference_v<F> || std::is_trivially_destructible_v<std::remove_cvref_t<F>>;
}  // namespace routine_detail
struct WaitUntil {
    template <typename F>
    explicit WaitUntil(F&& p) : predicate(std::forward<F>(p)) {
        static_assert(routine_detail::kSafeWaitPredicate<F>,
                      "a temporary closure given to WaitUntil must capture only trivially destructible values "
                      "(see the note above WaitUntil)");
    }
    std::function<bool()> predicate;
};
struct WaitWhile {
    template <typename F>
    explicit WaitWhile(F&& p) : predicate(std::forward<F>(p)) {
        static_assert(routine_detail::kSafeWaitPredicate<F>,
                      "a temporary closure given to WaitWhile must capture only trivially destructible values "
                      "(see the note above WaitUntil)");
    }
    std::function<bool()> predicate;
};
struct NextFrame {};
struct EndOfFrame {};

// The handle StartCoroutine returns; it names a started routine for StopCoroutine.
class Coroutine {
public:
    Coroutine() = default;
    explicit Coroutine(std::uint64_t id) : id_(id) {}
    std::uint64_t id() const { return id_; }
    bool IsRunning() const { return id_ != 0 && routine_detail::IsCoroutineRunning(id_); }
    explicit operator bool() const { return id_ != 0; }
    friend bool operator==(Coroutine a, Coroutine b) = default;

private:
    std::uint64_t id_ = 0;
};

class [[nodiscard]] Routine {
public:
    struct promise_type;
    using handle_type = std::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        std::coroutine_handle<> await_suspend(handle_type h) noexcept;
        void await_resume() const noexcept {}
    };

    struct WaitAwaiter {
        promise_type* promise;
        routine_detail::Wait wait;
        bool await_ready();
        void await_suspend(handle_type) noexcept;
        void await_resume() const noexcept {}
    };

    struct ChildAwaiter;  // holds a Routine, so defined below the class

    struct promise_type {
        routine_detail::RootState ownState;  // used when this routine is the started one
        routine_detail::RootState* root = nullptr;
        handle_type continuation;  // the routine awaiting this one
        std::exception_ptr exception;

        Routine get_return_object() { return Routine(handle_type::from_promise(*this)); }
        std::suspend_always initial_suspend() const noexcept { return {}; }
        FinalAwaiter final_suspend() const noexcept { return {}; }
        void return_void() const noexcept {}
        void unhandled_exception() noexcept { exception = std::current_exception(); }

        WaitAwaiter await_transform(WaitForSeconds w);
        WaitAwaiter await_transform(WaitForSecondsRealtime w);
        WaitAwaiter await_transform(WaitUntil w);
        WaitAwaiter await_transform(WaitWhile w);
        WaitAwaiter await_transform(NextFrame);
        WaitAwaiter await_transform(EndOfFrame);
        WaitAwaiter await_transform(Coroutine c);
        ChildAwaiter await_transform(Routine&& r);
    };

    Routine() = default;
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            h_ = std::exchange(o.h_, nullptr);
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    bool valid() const { return static_cast<bool>(h_); }
    bool done() const { return !h_ || h_.done(); }
    // Frees the frame (and, through it, any nested routine it is waiting on).
    void Reset() {
        if (h_) std::exchange(h_, nullptr).destroy();
    }
    handle_type handle() const { return h_; }

private:
    explicit Routine(handle_type h) : h_(h) {}
    handle_type h_;
};

struct Routine::ChildAwaiter {
    Routine child;
    bool await_ready() const noexcept { return !child.h_ || child.h_.done(); }
    std::coroutine_handle<> await_suspend(handle_type parent) noexcept;
    void await_resume();
};

inline Routine::ChildAwaiter Routine::promise_type::await_transform(Routine&& r) { return ChildAwaiter{std::move(r)}; }
