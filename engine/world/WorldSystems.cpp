/*
 * Keeps one WorldSystems object that moves the agents and then looks for new trigger overlaps on
 * each fixed step. Agents join through Add, which creates the object when needed, and are held as
 * handles, so a destroyed one resolves to null instead of dangling. touching_ carries the
 * overlapping pairs from one step to the next, which is how an enter is told from a continued
 * touch.
 */
#include "engine/world/WorldSystems.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/world/Colliders.h"
#include "engine/world/NavMeshAgent.h"

namespace {
Ref<WorldSystems>& Instance() {
    static Ref<WorldSystems> instance;
    return instance;
}
// Packs generation above index: generation 2, index 5 becomes 2 * 2^32 + 5. A reused index with a
// new generation therefore gets a different key.
std::uint64_t Key(ObjectHandle h) { return (static_cast<std::uint64_t>(h.generation) << 32) | h.index; }
}  // namespace

WorldSystems& WorldSystems::Ensure() {
    if (WorldSystems* w = Instance().Get()) return *w;
    GameObject* go = GameObject::Create("WorldSystems");
    Object::DontDestroyOnLoad(go);
    WorldSystems* w = go->AddComponent<WorldSystems>();
    Instance() = w;
    return *w;
}

void WorldSystems::Awake() {
    if (Engine* e = Engine::Current()) stepper_ = e->AddFixedStepper([this](float dt) { Step(dt); });
}

void WorldSystems::OnDestroy() {
    // The stepper's callback captures this, so the subscription must end with the object.
    stepper_.Reset();
    if (Instance().Get() == this) Instance().Reset();
}

void WorldSystems::Add(NavMeshAgent& agent) {
    WorldSystems& w = Ensure();
    if (std::find(w.agents_.begin(), w.agents_.end(), agent.handle()) == w.agents_.end())
        w.agents_.push_back(agent.handle());
}

void WorldSystems::Remove(NavMeshAgent& agent) {
    // Looks the instance up without Ensure, so disabling an agent never creates the object.
    if (WorldSystems* w = Instance().Get())
        w->agents_.erase(std::remove(w->agents_.begin(), w->agents_.end(), agent.handle()), w->agents_.end());
}

void WorldSystems::Step(float dt) {
    // A copy: an agent's step cannot add or remove agents, but stale handles are dropped.
    std::size_t live = 0;
    // Compacts in place and keeps the order: [A, dead, C] becomes [A, C] with live = 2. live never
    // passes i, so no unread handle is overwritten.
    for (std::size_t i = 0; i < agents_.size(); ++i) {
        auto* a = static_cast<NavMeshAgent*>(Object::Resolve(agents_[i]));
        if (!a) continue;
        agents_[live++] = agents_[i];
        if (a->isActiveAndEnabled()) a->Step(dt);
    }
    agents_.resize(live);
    StepTriggers();
}

void WorldSystems::StepTriggers() {
    struct Entry {
        Collider* c;
        ObjectHandle h;
        WorldBounds b;
    };
    // Steps never nest: one list serves every step without allocating.
    static std::vector<Entry> all;
    all.clear();
    bool anyTrigger = false;
    for (Collider* c : Colliders::All()) {
        if (!c->enabled || !c->gameObject().activeInHierarchy()) continue;
        Entry e{c, c->handle(), {}};
        if (!Colliders::BoundsOf(*c, e.b)) continue;
        anyTrigger = anyTrigger || c->isTrigger;
        all.push_back(e);
    }
    std::set<std::pair<std::uint64_t, std::uint64_t>> now;
    // Without a trigger no pair can count. The old pairs are forgotten, so an overlap that still
    // exists when a trigger returns is reported as a new enter.
    if (!anyTrigger) {
        touching_.clear();
        return;
    }
    std::vector<std::pair<ObjectHandle, ObjectHandle>> entered;
    for (std::size_t i = 0; i < all.size(); ++i) {
        for (std::size_t j = i + 1; j < all.size(); ++j) {
            const Entry& a = all[i];
            const Entry& b = all[j];
            if (!a.c->isTrigger && !b.c->isTrigger) continue;
            if (&a.c->gameObject() == &b.c->gameObject()) continue;
            if (!a.b.Overlaps(b.b)) continue;
            const std::uint64_t ka = Key(a.h), kb = Key(b.h);
            // The smaller key goes first, so a pair matches last step's entry whichever collider
            // is listed first.
            const auto key = ka < kb ? std::make_pair(ka, kb) : std::make_pair(kb, ka);
            now.insert(key);
            // A pair overlapping in steps 1 to 3, apart in 4 and overlapping again in 5 is
            // reported in steps 1 and 5.
            if (!touching_.count(key)) entered.emplace_back(a.h, b.h);
        }
    }
    touching_ = std::move(now);
    // Sent after the pass, and re-resolved, since a handler may destroy or disable anything.
    for (auto [ha, hb] : entered) {
        auto* a = static_cast<Collider*>(Object::Resolve(ha));
        auto* b = static_cast<Collider*>(Object::Resolve(hb));
        if (!a || !b) continue;
        if (a->gameObject().activeInHierarchy()) a->gameObject().SendTriggerEnter(*b);
        // The first handler may have destroyed either collider, so both are looked up again before
        // the other side is told.
        a = static_cast<Collider*>(Object::Resolve(ha));
        b = static_cast<Collider*>(Object::Resolve(hb));
        if (a && b && b->gameObject().activeInHierarchy()) b->gameObject().SendTriggerEnter(*a);
    }
}
