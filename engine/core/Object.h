#pragma once
// Identity of engine objects and handles that can tell when their target is gone.
//
// Every `GameObject` and `Component` is an `Object` with a slot in one process-wide table.
// An `ObjectHandle` is (slot, generation); when the object is deleted its slot's
// generation moves on, so every handle to it resolves to null from then on, even if the
// slot is reused. `Ref<T>` is the typed form to keep in fields: keep a `Ref`, never a raw
// pointer, across frames.
//
// `Destroy` only marks; the engine deletes marked objects after the frame, so objects may
// be destroyed while lists of them are being walked. Until then the object still resolves.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <vector>

class GameObject;
class Transform;

struct ObjectHandle {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;  // 0 never names a live object
    bool IsNull() const { return generation == 0; }
    friend bool operator==(ObjectHandle a, ObjectHandle b) = default;
};

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    ObjectHandle handle() const { return handle_; }
    // Unique for the life of the process (never reused, unlike handle slots).
    std::int64_t GetInstanceID() const { return instanceId_; }

    // Marks the object (a GameObject with its children, or one component) for deletion
    // after the current frame, or once `delay` game seconds have passed.
    static void Destroy(Object* obj, float delay = 0.0f);
    static void Destroy(Object& obj, float delay = 0.0f) { Destroy(&obj, delay); }
    // Tears the object down and deletes it now. Meant for tools and tests; inside a frame,
    // prefer Destroy.
    static void DestroyImmediate(Object* obj);
    // Clones a GameObject (a prefab template or a scene object) with its children and the
    // reflected fields of its components; references inside the copied tree point at the
    // copies. The clone is named after the original with "(Clone)" appended.
    static GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr);
    static GameObject* Instantiate(const GameObject* original, Transform* parent, bool worldPositionStays);
    // Keeps the object's root alive across scene loads.
    static void DontDestroyOnLoad(Object* obj);

    bool IsDestroyMarked() const { return destroyMarked_; }

    // An entry of the process's handle table (kept by Object.cpp, never destroyed).
    struct Slot {
        Object* ptr = nullptr;
        std::uint32_t generation = 1;
    };
    // Resolves a handle; null when the object is gone. Inline: every Ref read and every
    // frame hook goes through it.
    static Object* Resolve(ObjectHandle h) {
        if (h.generation == 0 || !slots_ || h.index >= slots_->size()) return nullptr;
        const Slot& s = (*slots_)[h.index];
        return s.generation == h.generation ? s.ptr : nullptr;
    }

private:
    friend class EngineWorld;
    inline static const std::vector<Slot>* slots_ = nullptr;
    ObjectHandle handle_;
    std::int64_t instanceId_;
    bool destroyMarked_ = false;
};

// A typed handle. Reads as a pointer (`ref->SetActive(false)`, `if (ref)`) but resolves
// through the handle table, so it is null once the target is deleted.
template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : h_(p ? static_cast<const Object*>(p)->handle() : ObjectHandle{}) {}
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.Get())) {}

    T* Get() const {
        Object* o = Object::Resolve(h_);
        return o ? static_cast<T*>(o) : nullptr;
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    // True when the handle once named an object that has been deleted since.
    bool IsStale() const { return !h_.IsNull() && Get() == nullptr; }
    ObjectHandle handle() const { return h_; }
    void Reset() { h_ = {}; }

    friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.Get() == nullptr; }

private:
    ObjectHandle h_;
};
