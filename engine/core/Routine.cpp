/*
 * Connects co_await in a Routine to waiting and to nested routines. Each await_transform turns a
 * wait object into a Wait record, and suspending stores that record on the root promise, however
 * deep the awaiting routine is. Awaiting a child makes it the root's `leaf`, and finishing hands
 * `leaf` back to the parent, so the root always tells which frame to resume and what it waits for.
 */
#include "engine/core/Routine.h"

#include "engine/core/EngineWorld.h"
#include "engine/core/Time.h"

namespace routine_detail {
// An id that is no longer found counts as finished, as does any id when there is no current world.
bool IsCoroutineRunning(std::uint64_t id) {
    EngineWorld* w = EngineWorld::current;
    if (!w) return false;
    RoutineEntry* e = w->FindRoutine(id);
    return e && !e->finished;
}
}  // namespace routine_detail

using routine_detail::Wait;
using routine_detail::WaitKind;

std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(handle_type h) noexcept {
    promise_type& p = h.promise();
    if (p.continuation) {
        // `leaf` is set before the parent runs, because the parent may suspend again at once and
        // must then be the frame to resume. A routine without a continuation returns control to
        // its resumer.
        p.root->leaf = p.continuation;
        return p.continuation;
    }
    return std::noop_coroutine();
}

// A condition that already holds, or a coroutine already finished, continues without suspending.
// Timed and frame waits always suspend, even for zero seconds.
bool Routine::WaitAwaiter::await_ready() {
    if (wait.kind == WaitKind::Until) return wait.predicate() == wait.expect;
    if (wait.kind == WaitKind::Coroutine) return !routine_detail::IsCoroutineRunning(wait.coroutineId);
    return false;
}

void Routine::WaitAwaiter::await_suspend(handle_type) noexcept {
    Wait& w = promise->root->wait;
    // The record is moved in first because `until` still holds a duration: 2 seconds awaited at
    // time 10.5 becomes the deadline 12.5.
    w = std::move(wait);
    w.frame = Time::frameCount;
    switch (w.kind) {
        case WaitKind::GameSeconds:
            w.until += Time::timeAsDouble;
            break;
        case WaitKind::RealSeconds:
            w.until += Time::realtimeSinceStartupAsDouble;
            break;
        case WaitKind::EndOfFrame:
            // Waiting for the end of the frame from inside the end-of-frame step means the next one.
            if (EngineWorld::current && EngineWorld::current->phase == FramePhase::EndOfFrame) w.frame += 1;
            break;
        default:
            break;
    }
}

std::coroutine_handle<> Routine::ChildAwaiter::await_suspend(handle_type parent) noexcept {
    promise_type& cp = child.h_.promise();
    cp.continuation = parent;
    // The child takes the parent's root, not the parent itself, so deeper levels share one wait
    // record.
    cp.root = parent.promise().root;
    cp.root->leaf = child.h_;
    return child.h_;
}

void Routine::ChildAwaiter::await_resume() {
    // Rethrows the child's failure in the parent, at the co_await.
    if (child.h_ && child.h_.promise().exception) std::rethrow_exception(child.h_.promise().exception);
}

namespace {
Wait MakeSeconds(WaitKind kind, float s) {
    Wait w;
    w.kind = kind;
    w.until = s;
    return w;
}
}  // namespace

Routine::WaitAwaiter Routine::promise_type::await_transform(WaitForSeconds w) {
    return {this, MakeSeconds(WaitKind::GameSeconds, w.seconds)};
}
Routine::WaitAwaiter Routine::promise_type::await_transform(WaitForSecondsRealtime w) {
    return {this, MakeSeconds(WaitKind::RealSeconds, w.seconds)};
}
Routine::WaitAwaiter Routine::promise_type::await_transform(WaitUntil w) {
    Wait x;
    x.kind = WaitKind::Until;
    x.predicate = std::move(w.predicate);
    x.expect = true;
    // Calling an empty std::function would throw, so a missing predicate waits one frame instead.
    if (!x.predicate) x.kind = WaitKind::NextFrame;
    return {this, std::move(x)};
}
Routine::WaitAwaiter Routine::promise_type::await_transform(WaitWhile w) {
    Wait x;
    x.kind = WaitKind::Until;
    x.predicate = std::move(w.predicate);
    x.expect = false;
    if (!x.predicate) x.kind = WaitKind::NextFrame;
    return {this, std::move(x)};
}
Routine::WaitAwaiter Routine::promise_type::await_transform(NextFrame) {
    Wait x;
    x.kind = WaitKind::NextFrame;
    return {this, std::move(x)};
}
Routine::WaitAwaiter Routine::promise_type::await_transform(EndOfFrame) {
    Wait x;
    x.kind = WaitKind::EndOfFrame;
    return {this, std::move(x)};
}
Routine::WaitAwaiter Routine::promise_type::await_transform(Coroutine c) {
    Wait x;
    x.kind = WaitKind::Coroutine;
    x.coroutineId = c.id();
    return {this, std::move(x)};
}
