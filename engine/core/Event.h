#pragma once
// Multicast events with scoped subscriptions.
//
//   Event<long> OnCoinsChange;
//   Subscription sub = OnCoinsChange.Subscribe([](long c) { ... });
//   OnCoinsChange.Invoke(120);         // handlers run in the order they subscribed
//
// A `Subscription` unsubscribes when it is destroyed or reset, so a component that keeps its
// subscriptions as members is never called back after it dies. Handlers may subscribe or
// unsubscribe (themselves or others) while an event is being raised: a handler removed
// during a raise is not called afterwards, one added during a raise is first called on the
// next raise. An event that dies first leaves its subscriptions harmlessly inert.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            Reset();
            cancel_ = std::exchange(other.cancel_, nullptr);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { Reset(); }

    // Unsubscribes now; safe to call more than once.
    void Reset() {
        if (cancel_) std::exchange(cancel_, nullptr)();
    }
    bool Active() const { return static_cast<bool>(cancel_); }

private:
    std::function<void()> cancel_;
};

template <typename... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event() : state_(std::make_shared<State>()) {}
    // An event is tied to its owner: copying or moving it would silently share or drop
    // handlers, so owners that hold events live behind a pointer.
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    Event(Event&&) = delete;
    Event& operator=(Event&&) = delete;

    [[nodiscard]] Subscription Subscribe(Handler handler) {
        const std::uint64_t id = ++state_->nextId;
        state_->slots.push_back(Slot{id, std::make_shared<Handler>(std::move(handler))});
        std::weak_ptr<State> weak = state_;
        return Subscription([weak, id] {
            if (auto s = weak.lock()) s->Remove(id);
        });
    }

    // Calls every handler that is subscribed when the call starts and still subscribed when
    // its turn comes.
    void Invoke(Args... args) const {
        auto state = state_;  // keeps the slot list alive if a handler destroys the event's owner
        std::vector<Slot> snapshot = state->slots;
        for (const Slot& slot : snapshot) {
            if (state->Contains(slot.id)) (*slot.handler)(args...);
        }
    }

    bool HasSubscribers() const { return !state_->slots.empty(); }
    std::size_t SubscriberCount() const { return state_->slots.size(); }
    void Clear() { state_->slots.clear(); }

private:
    struct Slot {
        std::uint64_t id;
        std::shared_ptr<Handler> handler;
    };
    struct State {
        std::vector<Slot> slots;
        std::uint64_t nextId = 0;
        void Remove(std::uint64_t id) {
            for (auto it = slots.begin(); it != slots.end(); ++it)
                if (it->id == id) {
                    slots.erase(it);
                    return;
                }
        }
        bool Contains(std::uint64_t id) const {
            for (const Slot& s : slots)
                if (s.id == id) return true;
            return false;
        }
    };
    std::shared_ptr<State> state_;
};
